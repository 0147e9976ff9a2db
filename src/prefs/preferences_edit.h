#pragma once
// What the preferences dialog edits and what its OK does, without the dialog: the controls' values
// loaded from the main window's preference state, the rule that a dotted alarm line needs width 1, and
// the communication mode's effect on the play and stop buttons and on polling. The dialog shows and
// edits a PreferencesEdit; the main window applies it to its state, its windows and the store.
#include <cstdint>

#include "base/preferences.h"

namespace ostrevia {

// The dialog's controls; the dialog keeps nothing of its own between showings.
struct PreferencesEdit {
  uint32_t ChartColor = 0;      // ShapeColor
  uint32_t GridColor = 0;       // ShapeColorGrid
  double WindowSize = 0;        // WindowSize picker, a date-time span
  int ScaleIndex = 0;           // rgEscala: 0 manual, 1 automatic
  uint32_t AlarmColor = 0;      // ShapeAlarm
  int32_t AlarmWidth = 1;       // csAlarmWidth, 1 .. 10
  bool AlarmDotted = false;     // CheckAlarmDot
  int CommIndex = 0;            // rgComm: 0 manual, 1 automatic
  int LanguageIndex = 0;        // rgIdioma: 0 automatic (the locale), 1 Portuguese, 2 English
};

inline constexpr int32_t kAlarmWidthMin = 1, kAlarmWidthMax = 10;

PreferencesEdit EditFromState(const PreferenceState& state);
// A dotted line exists only at width 1: the check box is enabled only below width 2.
constexpr bool DottedCheckEnabled(int32_t alarmWidth) { return alarmWidth < 2; }

// The play and stop buttons and the poll after OK: shown when communication is manual; with monitoring
// windows open, the button that makes sense is enabled (stop while polling, else play). Automatic
// communication hides both and starts a stopped poll when windows are open.
struct CommunicationButtons {
  bool shown = false;
  bool changeEnabled = false;  // whether playEnabled/stopEnabled apply; without windows both stay as they are
  bool playEnabled = false, stopEnabled = false;
  bool startPolling = false;
};
CommunicationButtons CommunicationAfterOk(bool automatic, int monitorWindowCount, bool pollEnabled);

// Steps 1 to 3 of OK: the edit into the state (the chart windows and the store follow from the state).
void ApplyEdit(const PreferencesEdit& edit, PreferenceState& state);

}  // namespace ostrevia
