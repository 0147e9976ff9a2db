// The monitoring window's rules without widgets: the pen menu and the keys' pens, the status texts,
// the alarm-limit lines, what follows the single-pen dialog, and its edit filled and written back.
#include "monitor/graph_rules.h"

#include <gtest/gtest.h>

#include "base/ole_datetime.h"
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

}  // namespace
}  // namespace ostrevia
