/*
 * Checks the step between the stored preferences and the values the dialog's controls show,
 * without opening a dialog. EditFromState turns flags into radio indexes and brings the alarm
 * width into range; ApplyEdit writes an edit back into a state and leaves foreign fields alone.
 * The last test covers the decision made after OK, from the mode, the open windows and whether a
 * poll is running.
 */
#include "prefs/preferences_edit.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

TEST(PreferencesEdit, LoadsEveryControlFromTheStateAndOkPutsItBack) {
  PreferenceState state;
  state.ChartColor = 0x00102030;
  state.GridColor = 0x00405060;
  state.AutoScale = true;
  // Window sizes are fractions of a day, so this is one hour.
  state.WindowSize = 1.0 / 24;
  state.AutoComm = false;
  state.AlarmColor = 0x000000FF;
  state.AlarmWidth = 3;
  state.AlarmDotted = true;
  const PreferencesEdit edit = EditFromState(state);
  // A flag that is true selects index 1 and one that is false index 0, for both radio groups.
  EXPECT_EQ(edit.ScaleIndex, 1);
  EXPECT_EQ(edit.CommIndex, 0);
  EXPECT_EQ(edit.AlarmWidth, 3);
  PreferenceState back;
  back.DebugEnabled = true;  // not the dialog's
  ApplyEdit(edit, back);
  EXPECT_EQ(back.ChartColor, state.ChartColor);
  EXPECT_EQ(back.GridColor, state.GridColor);
  EXPECT_TRUE(back.AutoScale);
  EXPECT_DOUBLE_EQ(back.WindowSize, state.WindowSize);
  EXPECT_FALSE(back.AutoComm);
  EXPECT_EQ(back.AlarmColor, state.AlarmColor);
  EXPECT_EQ(back.AlarmWidth, 3);
  EXPECT_TRUE(back.AlarmDotted);  // kept as it was while disabled
  EXPECT_TRUE(back.DebugEnabled);
}

TEST(PreferencesEdit, AStoredWidthOutsideTheSpinIsShownWithinIt) {
  PreferenceState state;
  // The spin runs from 1 to 10: 0 is raised to 1 and 25 lowered to 10, while both ends pass
  // unchanged.
  for (const auto& [stored, shown] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{10, 10}, std::pair{25, 10}}) {
    state.AlarmWidth = stored;
    EXPECT_EQ(EditFromState(state).AlarmWidth, shown) << stored;
  }
}

TEST(PreferencesEdit, DottedOnlyAtWidthOne) {
  EXPECT_TRUE(DottedCheckEnabled(1));
  EXPECT_FALSE(DottedCheckEnabled(2));
  EXPECT_FALSE(DottedCheckEnabled(10));
}

TEST(PreferencesEdit, CommunicationModeSetsTheButtonsAndThePoll) {
  const struct {
    const char* name;
    bool automatic;
    int windows;
    bool polling;
    // Values stand in the order of the checks below: shown, change, play, stop, start polling.
    // Polling is started just for automatic mode with a window open and no poll running, so a
    // running poll is not started twice.
    CommunicationButtons after;
  } cases[] = {
      {"automatic, windows open, poll stopped: it starts", true, 2, false, {false, false, false, false, true}},
      {"automatic, windows open, polling", true, 2, true, {false, false, false, false, false}},
      {"automatic, no window", true, 0, false, {false, false, false, false, false}},
      {"manual, polling: stop enabled", false, 1, true, {true, true, false, true, false}},
      {"manual, stopped: play enabled", false, 1, false, {true, true, true, false, false}},
      {"manual, no window: shown, neither enabled", false, 0, false, {true, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommunicationButtons b = CommunicationAfterOk(c.automatic, c.windows, c.polling);
    EXPECT_EQ(b.shown, c.after.shown);
    EXPECT_EQ(b.changeEnabled, c.after.changeEnabled);
    EXPECT_EQ(b.playEnabled, c.after.playEnabled);
    EXPECT_EQ(b.stopEnabled, c.after.stopEnabled);
    EXPECT_EQ(b.startPolling, c.after.startPolling);
  }
}

}  // namespace
}  // namespace ostrevia
