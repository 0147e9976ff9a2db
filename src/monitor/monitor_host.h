#pragma once
// What a monitoring window (TFormGraph) takes from the program around it: the shared monitoring
// environment (devices, recorders, constant lines, the poll), the preferences, the program's one pen
// set-up dialog, single-pen dialog and constants dialog, and the main window's menus, buttons and
// counters that follow the monitoring windows. The main window is the host; window tests give a small one.
#include <array>
#include <optional>
#include <string>

#include "base/preferences.h"
#include "monitor/monitor_model.h"
#include "monitor/pen_edit.h"

namespace ostrevia {

class PenSetupTarget;
class TFormConfConst;
class TFormGraph;

// The pen set-up dialog (TFormConfMonitor) as a monitoring window drives it. There is one for the
// program; it is not modal and edits the window last set.
class PenSetupEditor {
 public:
  virtual ~PenSetupEditor() = default;
  // EditedWindow := window (none: nullptr); the caption becomes "Configuração de Penas" + " - " + the
  // window's caption.
  virtual void SetEditedWindow(PenSetupTarget* window) = 0;
  virtual PenSetupTarget* EditedWindow() const = 0;
  // The rows, the title and the history group from the edited window (its activation).
  virtual void FillFromEditedWindow() = 0;
  virtual void SetContinueHistory(bool on) = 0;
  // Shown, not modally, and given the focus; hidden.
  virtual void ShowEditor() = 0;
  virtual void HideEditor() = 0;
};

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

  virtual PenSetupEditor& PenSetup() = 0;
  // The single-pen dialog, modal, loaded with `edit`: the edit as OK left it (checked), none otherwise.
  virtual std::optional<PenEdit> EditPen(const PenEdit& edit) = 0;
  virtual TFormConfConst& ConstantsDialog() = 0;

  // Activation: items "Pena 1" ... "Pena 8" as given, 9 ... 16 hidden and disabled; "&Monitoração" and
  // "&Penas" enabled.
  virtual void ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>& items) = 0;
  // The window closed (its question answered Yes, its use counts released): one monitoring window
  // fewer; after the last one the play and stop buttons are disabled and the poll is cleared;
  // "&Monitoração" is disabled when no other monitoring window remains and the pen menu hidden when no
  // chart window remains at all. The window is destroyed after this call.
  virtual void MonitorWindowClosed(TFormGraph& window) = 0;
  // The alarm beep: the desktop's bell.
  virtual void Beep() = 0;
  // Every chart update of a window, after the model took it (the program publishes the pens from it).
  virtual void MonitorWindowUpdated(const MonitorWindow& /*window*/, const WindowUpdate& /*update*/) {}
};

}  // namespace ostrevia
