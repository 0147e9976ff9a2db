#pragma once
// A host for the history chart windows under test: it counts the windows as the main window does,
// keeps the pen menu and the readings-list links it is given, records the progress window's calls and
// answers the colour dialog from a field.
#include <optional>
#include <string>
#include <vector>

#include "viewing/history_host.h"

namespace ostrevia::viewing_test {

class RecordingProgress : public Progress {
 public:
  void Show(std::string_view caption) override {
    captions.emplace_back(caption);
    shown = true;
  }
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  void SetPosition(int percent) override { positions.push_back(percent); }
  void Hide() override { shown = false; }
  std::vector<std::string> captions, texts;
  std::vector<int> positions;
  bool shown = false;
};

class FakeHost : public HistoryHost {
 public:
  const PreferenceState& Preferences() const override { return preferences; }
  int HistoryChartCount() const override { return count; }
  void HistoryChartOpened() override { ++count; }
  void HistoryChartClosed(HistoryChartForm&) override {
    ++closed;
    if (count > 0) --count;
  }
  void ShowHistoryPenMenu(const std::array<PenMenuItem, 16>& items) override { penMenu = items; }
  void LinkReadingsList(HistoryChartForm&, const std::string& caption) override { linked.push_back(caption); }
  Progress& ProgressWindow() override { return progress; }
  std::optional<TColor> ChooseColour(TColor initial) override {
    asked.push_back(initial);
    return answer;
  }

  PreferenceState preferences;
  int count = 0, closed = 0;
  std::array<PenMenuItem, 16> penMenu{};
  std::vector<std::string> linked;
  RecordingProgress progress;
  std::vector<TColor> asked;
  std::optional<TColor> answer;
};

}  // namespace ostrevia::viewing_test
