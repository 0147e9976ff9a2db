#pragma once
// What a monitoring window (TFormGraph) and the pen set-up dialog take from the program around them:
// the shared monitoring environment (devices, recorders, constant lines, the poll), the preferences,
// the one instance of each monitoring dialog, and the main window's menus, buttons and counters that
// follow the monitoring windows. The main window is the host; window tests give a small one.
#include <array>
#include <string>

#include "app/preferences.h"
#include "monitor/monitor_model.h"

namespace ostrevia {

class TFormConfConst;
class TFormConfMonitor;
class TFormGraph;
class TFormPenConf;

// One item "Pena N" of the main window's pen menu, as a monitoring window's activation sets it.
struct PenMenuItem {
  std::string Caption;  // the pen's tag
  bool Shown = false;   // enabled and visible: the pen has a device that is being polled
};

class MonitorHost {
 public:
  virtual ~MonitorHost() = default;

  virtual MonitorEnvironment& Environment() = 0;
  virtual const PreferenceState& Preferences() const = 0;

  // The program's one pen set-up dialog, single-pen dialog and constants dialog.
  virtual TFormConfMonitor& PenSetupDialog() = 0;
  virtual TFormPenConf& PenDialog() = 0;
  virtual TFormConfConst& ConstantsDialog() = 0;

  // Activation: items "Pena 1" ... "Pena 8" as given, 9 ... 16 hidden and disabled; "&Monitoração" and
  // "&Penas" enabled.
  virtual void ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>& items) = 0;
  // The window closed (its question answered Yes, its use counts released): one monitoring window fewer;
  // after the last one the play and stop buttons are disabled and the poll is cleared; "&Monitoração"
  // is disabled when no other monitoring window remains and the pen menu hidden when no chart window
  // remains at all. The window is destroyed after this call.
  virtual void MonitorWindowClosed(TFormGraph& window) = 0;
  // The alarm beep: the desktop's bell.
  virtual void Beep() = 0;
};

}  // namespace ostrevia
