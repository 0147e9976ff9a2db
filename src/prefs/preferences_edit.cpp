/*
 * Converts between the stored preference state and the dialog's control values, and works out what
 * a confirmed communication mode means for polling and its buttons.
 */
#include "prefs/preferences_edit.h"

#include <algorithm>

namespace ostrevia {

PreferencesEdit EditFromState(const PreferenceState& state) {
  PreferencesEdit e;
  e.ChartColor = state.ChartColor;
  e.GridColor = state.GridColor;
  e.WindowSize = state.WindowSize;
  e.ScaleIndex = state.AutoScale ? 1 : 0;
  e.AlarmColor = state.AlarmColor;
  // A stored width outside 1 to 10 is pulled to the nearer bound: 0 becomes 1 and 25 becomes 10.
  e.AlarmWidth = std::clamp(state.AlarmWidth, kAlarmWidthMin, kAlarmWidthMax);
  e.AlarmDotted = state.AlarmDotted;
  e.CommIndex = state.AutoComm ? 1 : 0;
  e.LanguageIndex = static_cast<int>(state.Language);
  return e;
}

CommunicationButtons CommunicationAfterOk(bool automatic, int monitorWindowCount, bool pollEnabled) {
  CommunicationButtons b;
  b.shown = !automatic;
  if (automatic) {
    // Polling starts only when a window needs it and it is not running yet. With no windows open,
    // every flag but shown stays false.
    b.startPolling = monitorWindowCount != 0 && !pollEnabled;
  } else if (monitorWindowCount != 0) {
    b.changeEnabled = true;
    b.stopEnabled = pollEnabled;
    b.playEnabled = !pollEnabled;
  }
  return b;
}

void ApplyEdit(const PreferencesEdit& edit, PreferenceState& state) {
  state.ChartColor = edit.ChartColor;
  state.AutoScale = edit.ScaleIndex != 0;
  state.AutoComm = edit.CommIndex != 0;
  state.GridColor = edit.GridColor;
  state.WindowSize = edit.WindowSize;
  state.AlarmColor = edit.AlarmColor;
  state.AlarmWidth = edit.AlarmWidth;
  state.AlarmDotted = edit.AlarmDotted;
  switch (edit.LanguageIndex) {
    case 1: state.Language = TranslationLanguage::Portuguese; break;
    case 2: state.Language = TranslationLanguage::English; break;
    // Index 0 and any unknown one mean the system's language.
    default: state.Language = TranslationLanguage::Automatic; break;
  }
}

}  // namespace ostrevia
