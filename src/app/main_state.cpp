/*
 * Holds no state of its own: each function works only on what it is given, so the calls can come
 * in any order.
 */
#include "app/main_state.h"

#include <cctype>
#include <string>

#include <charconv>

namespace ostrevia {

void ResetCounters(MainWindowState& state) {
  state.MonitorWindowCount = 0;
  state.HistoryChartCount = 0;
  // Caption numbers start at 1, counts and the cursor at 0; fields not listed here, such as
  // Preferences, keep their values.
  state.JoinCounter = 1;
  state.OverlayCounter = 1;
  state.PollIndex = 0;
  state.PolledCount = 0;
}

TimerEnables MainTimerEnables(int32_t monitorWindowCount, int32_t historyChartCount, bool pollEnabled) {
  TimerEnables enables{};
  if (monitorWindowCount != 0 || historyChartCount != 0) {
    enables.documentCommands = true;
  } else {
    enables.documentCommands = false;
    enables.configurators = true;
  }
  // Comes last to override the branch above: (0, 0, true) gives configurators false, (1, 0, false)
  // leaves it nullopt.
  if (pollEnabled) enables.configurators = false;
  return enables;
}

StartupFile ClassifyStartupArgument(std::string_view argument) {
  // In any letter case, as the desktop's file types match them ("x.Hst" opens like "x.hst").
  std::string lower(argument);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&lower](std::string_view part) { return lower.find(part) != std::string::npos; };
  return {has(".mon"), has(".hst")};
}

int32_t PollPeriodFromText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars takes a minus but no plus: "+250" gives 250, "12x" gives 1000.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 1000;
  return value;
}

}  // namespace ostrevia
