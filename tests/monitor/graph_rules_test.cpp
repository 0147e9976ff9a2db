// The monitoring window's rules without widgets: the pen menu and the keys' pens, the status texts,
// the alarm-limit lines, what follows the single-pen dialog, and its edit filled and written back.
#include "monitor/graph_rules.h"

#include <gtest/gtest.h>

#include "app/ole_datetime.h"
#include "monitor/monitor_test_support.h"

namespace ostrevia {
namespace {

using testing_support::MonitorRig;

TEST(GraphRules, PenMenuShowsTheTagsOfPolledPensOnly) {
  MonitorRig rig;
  Device& polled = rig.Add("A", {"T"});
  Device& idle = rig.Add("B", {"T"});
  polled.Polling = 1;
  MonitorWindow w(rig.env, "Monitoração 1");
  w.Pens[0] = {};
  w.Pens[0].PenDevice = &polled;
  w.Pens[0].TagLabel = "TT-01";
  w.Pens[1].PenDevice = &idle;
  w.Pens[1].TagLabel = "TT-02";
  w.Pens[2].TagLabel = "no device";

  const auto items = MonitorPenMenu(w);
  EXPECT_EQ(items[0].Caption, "TT-01");
  EXPECT_TRUE(items[0].Shown);
  EXPECT_EQ(items[1].Caption, "TT-02");
  EXPECT_FALSE(items[1].Shown);  // its device is not being polled
  EXPECT_FALSE(items[2].Shown);
  EXPECT_TRUE(PenIsPolled(w.Pens[0]));
  EXPECT_FALSE(PenIsPolled(w.Pens[1]));
}

TEST(GraphRules, EmptyNamesBecomeNoneAtActivation) {
  MonitorRig rig;
  MonitorWindow w(rig.env, "x");
  w.Pens[3].DeviceName.clear();
  w.Pens[4].ParameterName.clear();
  w.Pens[5].DeviceName = "A";
  NameEmptyPensNone(w);
  EXPECT_EQ(w.Pens[3].DeviceName, kNoDeviceText);
  EXPECT_EQ(w.Pens[4].ParameterName, kNoDeviceText);
  EXPECT_EQ(w.Pens[5].DeviceName, "A");
}

TEST(GraphRules, StatusTextsNameTheTimeAndTheCount) {
  const double t = *EncodeDateTime({2026, 12, 30, 9, 5, 7, 0});
  const AcquisitionTexts texts = AcquisitionStatus(t, 41, "Data", "Aquisição");
  EXPECT_EQ(texts.DateTime, "Data: 30/12/2026 09:05:07");
  EXPECT_EQ(texts.Count, "Aquisição: 41");
  EXPECT_EQ(AcquisitionStatus(t, 0, "Date", "Reading").Count, "Reading: 0");
}

TEST(GraphRules, AnAlarmLimitLineSpansThePensSeriesWhileItsAlarmIsOn) {
  const LimitLine off = AlarmLimitLine(false, 5, AxisRange{1, 2});
  EXPECT_FALSE(off.Visible);
  const LimitLine on = AlarmLimitLine(true, 12.5f, AxisRange{1, 2});
  EXPECT_TRUE(on.Visible);
  ASSERT_TRUE(on.Times);
  EXPECT_EQ(on.Times->Min, 1);
  EXPECT_EQ(on.Times->Max, 2);
  EXPECT_EQ(on.Value, 12.5);
  // An empty pen gives no time to draw at: the line is on, without points.
  const LimitLine empty = AlarmLimitLine(true, 3, std::nullopt);
  EXPECT_TRUE(empty.Visible);
  EXPECT_FALSE(empty.Times);
}

TEST(GraphRules, AfterThePenDialogTheButtonFollowsRecognizeAndAMarkWithoutAlarmsHides) {
  MonitorRig rig;
  MonitorWindow w(rig.env, "x");
  w.Pens[2].Mark = {" Hi ", true};
  w.Pens[3].Mark = {" Lo ", true};
  w.Settings[3].LoEnabled = true;
  AfterPenDialog(w, 2);
  EXPECT_FALSE(w.RecognizeButton);
  EXPECT_FALSE(w.Pens[2].Mark.Visible);  // both its alarms are off
  AfterPenDialog(w, 3);
  EXPECT_TRUE(w.Pens[3].Mark.Visible);
  w.Settings[6].Recognize = true;
  AfterPenDialog(w, 3);
  EXPECT_TRUE(w.RecognizeButton);
}

TEST(GraphRules, LimitsReadAndWriteWithTheComma) {
  struct Case {
    float limit;
    const char* text;
  };
  const Case cases[] = {{0, "0"}, {12.7f, "12,6999998092651"}, {-5, "-5"}, {1234.5f, "1234,5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LimitText(c.limit), c.text);
    EXPECT_EQ(LimitFromText(c.text), c.limit);
  }
  EXPECT_EQ(LimitFromText(""), 0.0f);
  EXPECT_EQ(LimitFromText("2.5"), 2.5f);
}

TEST(GraphRules, APensEditRoundTripsAndItsOkWritesSettingsAndSeries) {
  MonitorRig rig;
  MonitorWindow w(rig.env, "x");
  w.Pens[1].SeriesVisible = true;
  w.Settings[1].Enabled = true;
  w.Settings[1].LoEnabled = true;
  w.Settings[1].LoLimit = 12.7f;
  PenEdit e = PenEditOfWindow(w, 1);
  EXPECT_TRUE(e.SeriesVisible);
  EXPECT_TRUE(e.Enabled);
  EXPECT_EQ(e.Colour, kPenColours[1]);
  EXPECT_EQ(e.LoText, "12,6999998092651");
  EXPECT_EQ(e.HiText, "0");
  EXPECT_FALSE(e.Dotted);

  e.Colour = 0x0000FF;
  e.Width = 3;
  e.Dotted = true;  // kept although the dialog disables the box at width 3
  e.Sound = true;
  e.HiEnabled = true;
  e.HiText = "80,5";
  e.LoText = "";
  e.Recognize = true;
  ApplyPenEditToWindow(w, 1, e);
  EXPECT_EQ(w.Settings[1].Colour, 0x0000FFu);
  EXPECT_EQ(w.Pens[1].SeriesColour, 0x0000FFu);
  EXPECT_EQ(w.Pens[1].Width, 3);
  EXPECT_EQ(w.Pens[1].Style, kStyleDotted);
  EXPECT_TRUE(w.Pens[1].Sound);
  EXPECT_EQ(w.Settings[1].LoLimit, 0.0f);
  EXPECT_EQ(w.Settings[1].HiLimit, 80.5f);
  EXPECT_TRUE(w.Settings[1].Recognize);
  EXPECT_EQ(PenEditOfWindow(w, 1).HiText, "80,5");

  // Without an alarm, alarms cannot latch; an unticked pen hides its series.
  e.LoEnabled = e.HiEnabled = false;
  e.Enabled = false;
  ApplyPenEditToWindow(w, 1, e);
  EXPECT_FALSE(w.Settings[1].Recognize);
  EXPECT_FALSE(w.Pens[1].SeriesVisible);
  EXPECT_FALSE(w.Settings[1].Enabled);
}

}  // namespace
}  // namespace ostrevia
