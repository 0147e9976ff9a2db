// Alarm evaluation and acknowledgement, pen readings, respan and axis ranges of a monitoring window.
#include "monitor/pen_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/ole_datetime.h"

namespace ostrevia {
namespace {

// One update of a pen: the value charted (nullopt: an invalid reading, which is not evaluated) or an
// acknowledgement, and what the mark and the beep are afterwards.
struct Turn {
  // An entry with neither a value nor an acknowledgement calls nothing, so it checks that the mark
  // kept its state from the turn before.
  std::optional<double> value;
  std::string mark;  // " Lo ", " Hi " or "" (hidden)
  bool beep = false;
  bool acknowledge = false;
};

// The turns run in order on one pen and one mark, so each expectation depends on the state left by
// the earlier turns; reordering them changes what is tested.
struct AlarmCase {
  std::string name;
  TPenSettings pen;
  bool sound = true;
  std::vector<Turn> turns;
};

// The limits are floats while readings are doubles. Whole-number limits convert exactly, which is
// what lets a reading of 10.0 stand for "equal to the limit".
TPenSettings Pen(bool lo, float loLimit, bool hi, float hiLimit, bool recognize = false) {
  TPenSettings s;
  s.Enabled = true;
  s.LoEnabled = lo;
  s.LoLimit = loLimit;
  s.HiEnabled = hi;
  s.HiLimit = hiLimit;
  s.Recognize = recognize;
  return s;
}

// Expects the mark hidden and silent afterwards. That holds for a latching pen; the case without
// Recognize spells out its Turn because there " Lo " stays shown.
Turn Ack() { return Turn{std::nullopt, "", false, true}; }

TEST(AlarmEvaluation, FollowsTheLimitsTheLatchAndTheAcknowledgement) {
  const std::vector<AlarmCase> cases = {
      {"a value equal to the Lo limit is no alarm; below it beeps at every update",
       Pen(true, 10, false, 0),
       true,
       {{10.0, ""}, {9.9, " Lo ", true}, {9.9, " Lo ", true}, {10.0, ""}}},
      {"without sound no beep", Pen(true, 10, false, 0), false, {{9.9, " Lo ", false}}},
      {"a value equal to the Hi limit is no alarm", Pen(false, 0, true, 850), true,
       {{850.0, ""}, {850.5, " Hi ", true}, {849.0, ""}}},
      {"with Recognize an alarm that clears stays shown and beeping until acknowledged",
       Pen(true, 10, true, 90, true),
       true,
       {{95.0, " Hi ", true}, {50.0, " Hi ", false}, Ack(), {50.0, ""}}},
      {"acknowledged beyond Hi: hidden and silent; crossing to Lo shows it again",
       Pen(true, 10, true, 90, true),
       true,
       {{95.0, " Hi ", true}, Ack(), {96.0, "", false}, {97.0, "", false}, {5.0, " Lo ", true}}},
      {"acknowledged beyond Hi, back to normal: the acknowledgement ends and Hi alarms again",
       Pen(true, 10, true, 90, true),
       true,
       {{95.0, " Hi ", true}, Ack(), {50.0, ""}, {95.0, " Hi ", true}}},
      {"an invalid reading leaves the mark as it was", Pen(true, 10, true, 90), true,
       {{95.0, " Hi ", true}, {std::nullopt, " Hi "}, {50.0, ""}, {std::nullopt, ""}}},
      {"acknowledging without Recognize changes nothing", Pen(true, 10, false, 0), true,
       {{5.0, " Lo ", true}, Turn{std::nullopt, " Lo ", false, true}, {5.0, " Lo ", true}}},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Arrays of one, because AcknowledgeAlarms works on all pens and marks together while
    // EvaluateAlarm takes a single pair. Both are built afresh for each case, so no latch leaks
    // into the next.
    std::array<TPenSettings, 1> pens{c.pen};
    std::array<AlarmMark, 1> marks{};
    for (size_t i = 0; i < c.turns.size(); ++i) {
      SCOPED_TRACE("turn " + std::to_string(i + 1));
      const Turn& t = c.turns[i];
      // Stays false for acknowledgements and invalid readings, since neither path can produce a
      // beep here.
      bool beep = false;
      if (t.acknowledge) {
        AcknowledgeAlarms(pens, marks);
      } else if (t.value) {
        beep = EvaluateAlarm(pens[0], marks[0], *t.value, c.sound);
      }
      // The text counts only while the mark is visible. A hidden mark compares as empty, whatever
      // text it still holds.
      EXPECT_EQ(marks[0].Visible ? marks[0].Text : std::string(), t.mark);
      EXPECT_EQ(marks[0].Visible, !t.mark.empty());
      EXPECT_EQ(beep, t.beep);
    }
  }
}

TEST(AlarmEvaluation, AnAcknowledgedAlarmReArmsWhenTheValueJumpsStraightPastTheOtherLimit) {
  // Lo 10, Hi 90, latching: acknowledged while beyond one limit, then the next reading is already
  // beyond the other one, with no reading between the limits.
  struct Case {
    std::string name;
    double first, second;
    const char *firstMark, *secondMark;
    // AlarmSide expected after the second reading: 1 beyond Hi, -1 beyond Lo.
    int16_t side;
  };
  const std::vector<Case> cases = {
      {"from Lo straight above Hi", 5.0, 95.0, " Lo ", " Hi ", 1},
      {"from Hi straight below Lo", 95.0, 5.0, " Hi ", " Lo ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<TPenSettings, 1> pens{Pen(true, 10, true, 90, true)};
    std::array<AlarmMark, 1> marks{};
    // The alarm has to be raised first, otherwise the acknowledgement below would have nothing to
    // silence.
    EXPECT_TRUE(EvaluateAlarm(pens[0], marks[0], c.first, true));
    EXPECT_EQ(marks[0].Text, c.firstMark);
    AcknowledgeAlarms(pens, marks);
    EXPECT_FALSE(EvaluateAlarm(pens[0], marks[0], c.first, true));  // still there: silent and hidden
    EXPECT_FALSE(marks[0].Visible);
    EXPECT_TRUE(EvaluateAlarm(pens[0], marks[0], c.second, true));  // the other side: shown and beeping
    EXPECT_TRUE(marks[0].Visible);
    EXPECT_EQ(marks[0].Text, c.secondMark);
    // The alarm state lives in the pen's settings, not in the mark. For 5 acknowledged and then
    // 95, the side turns from -1 to 1 and Acknowledged is cleared, which is why the beep returns.
    EXPECT_EQ(pens[0].AlarmSide, c.side);
    EXPECT_TRUE(pens[0].InAlarm);
    EXPECT_FALSE(pens[0].Acknowledged);
    EXPECT_TRUE(EvaluateAlarm(pens[0], marks[0], c.second, true));  // and goes on beeping until acknowledged
  }
}

// Without Recognize the state follows each reading directly: 5, 95 and 50 give sides -1, 1 and 0,
// and InAlarm drops at once at 50. Sound is off, so the state is shown not to depend on the beep.
TEST(AlarmEvaluation, AlarmSideAndInAlarmTrackTheValue) {
  TPenSettings s = Pen(true, 10, true, 90);
  AlarmMark mark;
  EvaluateAlarm(s, mark, 5, false);
  EXPECT_TRUE(s.InAlarm);
  EXPECT_EQ(s.AlarmSide, -1);
  EvaluateAlarm(s, mark, 95, false);
  EXPECT_TRUE(s.InAlarm);
  EXPECT_EQ(s.AlarmSide, 1);
  EvaluateAlarm(s, mark, 50, false);
  EXPECT_FALSE(s.InAlarm);
  EXPECT_EQ(s.AlarmSide, 0);
}

TEST(PenReading, ScalesByTheDecimalsAndMarksInvalidReadings) {
  struct Case {
    double raw;
    int decimals;
    bool valid;
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1234, 2, true, 12.34, "12.34"}, {7, 0, true, 7, "7"},      {-55, 1, true, -5.5, "-5.5"},
      {1234, 3, true, 1.234, "1.234"}, {-9999, 2, false, 0, "????"}, {-9999, 0, false, 0, "????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The raw number is divided by ten to the power of the decimals, so 1234 with 2 gives 12.34.
    // The raw value -9999 means no reading, whatever the decimals.
    const PenReading r = ReadingFromRaw(c.raw, c.decimals);
    EXPECT_EQ(r.Valid, c.valid);
    // For an invalid reading only the flag and the text are checked; the 0 in the table is a
    // filler.
    if (c.valid) {
      EXPECT_DOUBLE_EQ(r.Value, c.value);
    }
    EXPECT_EQ(r.Text, c.text);
  }
  // Any decimals beyond 2 show three places.
  EXPECT_EQ(FormatPenValue(1.5, 5), "1.500");
}

TEST(PenReading, DecimalsAsTypedAreOneDigitUpToThree) {
  EXPECT_EQ(ParseDecimals(""), 0);
  EXPECT_EQ(ParseDecimals("0"), 0);
  EXPECT_EQ(ParseDecimals("3"), 3);
  // -1 reports a rejected entry. An empty text counts as 0, but a single space does not, and "12"
  // fails because more than one character was typed.
  for (const char* bad : {"4", "9", " ", "-1", "12", "a"}) EXPECT_EQ(ParseDecimals(bad), -1) << bad;
}

TEST(Respan, MaxPointsFollowTheChartIntervalAndThePollPeriod) {
  // Times are fractions of a day, so ten minutes is 10/1440, and the point counts must come out
  // whole in spite of the rounding.
  const double tenMinutes = EncodeTime(0, 10, 0, 0);
  // The initial count assumes one point per second: 600 seconds, 600 points.
  EXPECT_EQ(InitialMaxPoints(tenMinutes), 600u);
  EXPECT_EQ(RespanMaxPoints(tenMinutes, 1000), 600u);
  // The period is in milliseconds: 600 s at 500 ms each gives 1200 points.
  EXPECT_EQ(RespanMaxPoints(tenMinutes, 500), 1200u);
  // 1 h 30 min 15 s is 5415 seconds, with four polls in each.
  EXPECT_EQ(RespanMaxPoints(EncodeTime(1, 30, 15, 0), 250), 5415u * 4);
  EXPECT_EQ(RespanMaxPoints(1.0 + EncodeTime(2, 0, 0, 0), 1000), 93600u);  // a day and two hours
  EXPECT_EQ(RespanMaxPoints(tenMinutes, 0), 600000u);  // a zero period does not divide by zero
  EXPECT_EQ(PointsToDrop(1201, 1200), 1u);
  EXPECT_EQ(PointsToDrop(1200, 1200), 0u);
  // The counts are unsigned, so a plain 3 - 1200 would wrap to a huge number; fewer points than
  // the maximum must give 0.
  EXPECT_EQ(PointsToDrop(3, 1200), 0u);
}

TEST(Respan, AxesFollowTheTimeAndFrameTheValues) {
  const double span = EncodeTime(0, 10, 0, 0);
  const AxisRange time = RespanTimeAxis(45000.5, span);
  EXPECT_DOUBLE_EQ(time.Max, 45000.5);
  // Subtracting two numbers near 45000 loses low digits, so the width is compared within 1e-9 day,
  // about a tenth of a millisecond.
  EXPECT_NEAR(time.Max - time.Min, span, 1e-9);
  // A later time shifts both ends and keeps the width.
  const AxisRange moved = FollowTimeAxis(time, 45000.6);
  EXPECT_DOUBLE_EQ(moved.Max, 45000.6);
  EXPECT_NEAR(moved.Max - moved.Min, span, 1e-9);
  // A time still inside the axis moves nothing; the axis does not run backwards.
  const AxisRange kept = FollowTimeAxis(time, 45000.4);
  EXPECT_DOUBLE_EQ(kept.Max, time.Max);
  EXPECT_DOUBLE_EQ(kept.Min, time.Min);

  // A flat pen at 20: 18 .. 22.
  EXPECT_DOUBLE_EQ(ValueAxisRange(20, 20).Min, 18);
  EXPECT_DOUBLE_EQ(ValueAxisRange(20, 20).Max, 22);
  // The range is widened equally at both ends, here by 12, so the curve does not touch the frame.
  // The flat pen above still gets a margin of 2, which keeps its axis from having zero height.
  EXPECT_DOUBLE_EQ(ValueAxisRange(0, 100).Min, -12);
  EXPECT_DOUBLE_EQ(ValueAxisRange(0, 100).Max, 112);
}

}  // namespace
}  // namespace ostrevia
