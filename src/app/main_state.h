#pragma once
// The main window's own state and the rules it follows, kept apart from the window so that they can
// be checked without one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/preferences.h"

namespace ostrevia {

struct MainWindowState {
  bool FirstActivation = true;
  int32_t MonitorWindowCount = 0;  // open monitoring windows, at most 8
  int32_t HistoryChartCount = 0;   // open history chart windows of both kinds
  int32_t JoinCounter = 1;         // numbers the captions of joined charts
  int32_t OverlayCounter = 1;      // numbers the captions of overlaid charts
  int32_t PollIndex = 0;           // the poll cursor
  int32_t PolledCount = 0;
  std::string StartFolder;         // the current folder when the window was first shown
  PreferenceState Preferences;
  // The stored communication settings and network table, read at start-up without a command-line file;
  // the network configuration dialog starts from them.
  CommunicationSettings Communication;
  // The text of the advanced settings' "Intervalo de aquisições" field; the poll period follows it.
  std::string AcquisitionIntervalText = "1000";
};

// Counters and references back to their initial values.
void ResetCounters(MainWindowState& state);

// The eleven commands the periodic timer enables while any monitoring or history window is open.
inline constexpr std::array<std::string_view, 11> kDocumentCommands = {
    "SpeedButtonSave", "SpeedButtonExport", "SpeedButtonPrint", "ItemSave",  "ItemSaveAs", "Fechar1",
    "FecharTodos1",    "ItemExport",        "ItemExpSel",       "ItemExpXLS", "ItemPrint"};
// The configurator launcher's button and menu item.
inline constexpr std::array<std::string_view, 2> kConfiguratorCommands = {"SpeedButtonCfg", "ItemConfiguradores"};

struct TimerEnables {
  bool documentCommands;
  std::optional<bool> configurators;  // nullopt: left as they are
};
// One tick of the main timer: with a window open the document commands are enabled and the
// configurators left alone; without, the document commands are disabled and the configurators
// enabled; a running poll disables the configurators either way.
TimerEnables MainTimerEnables(int32_t monitorWindowCount, int32_t historyChartCount, bool pollEnabled);

// What the command-line argument names: a monitoring set-up (".mon" anywhere in it, in any letter
// case) and, independently, a history file (".hst", in any letter case).
struct StartupFile {
  bool monitorFile = false;
  bool historyFile = false;
};
StartupFile ClassifyStartupArgument(std::string_view argument);

// The poll period from the acquisition-interval text: its integer value, 1000 when it is not one.
int32_t PollPeriodFromText(std::string_view text);

}  // namespace ostrevia
