#pragma once
// What a history chart window (TFormFile, TFormFileOld) takes from the program around it: the
// preferences, the count of open history chart windows (HistoryChartCount), the main window's pen menu
// and the readings lists that follow the active chart, the one progress window and the colour dialog.
// The main window is the host; window tests give a small one. Message boxes go through
// ui/message_boxes.h.
#include <array>
#include <optional>
#include <string>

#include "base/colour.h"
#include "base/preferences.h"
#include "collect/progress.h"
#include "monitor/monitor_host.h"  // PenMenuItem

namespace ostrevia {

class HistoryChartForm;

class HistoryHost {
 public:
  virtual ~HistoryHost() = default;

  virtual const PreferenceState& Preferences() const = 0;

  // HistoryChartCount: read for an untitled collection's caption; raised once by every window when its
  // opening ends (also when it fails).
  virtual int HistoryChartCount() const = 0;
  virtual void HistoryChartOpened() = 0;
  // The window closes: HistoryChartCount -= 1 when above 0; a readings list drops the window's sheet;
  // when no other history chart window remains the pen menu is hidden. The window is destroyed after.
  virtual void HistoryChartClosed(HistoryChartForm& window) = 0;

  // Activation: the items "Pena 1" ... "Pena 16" as given (caption, enabled and shown) and "&Penas"
  // enabled; the readings list of the window's kind (TFormList or TFormListOld) links to `caption`.
  virtual void ShowHistoryPenMenu(const std::array<PenMenuItem, 16>& items) = 0;
  virtual void LinkReadingsList(HistoryChartForm& window, const std::string& caption) = 0;

  // The one progress window (TFormProgress).
  virtual Progress& ProgressWindow() = 0;
  // The colour dialog preset to `initial`; the colour the user confirmed, none on a cancel.
  virtual std::optional<TColor> ChooseColour(TColor initial) = 0;
};

}  // namespace ostrevia
