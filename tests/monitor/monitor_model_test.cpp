// A monitoring window without widgets: the chart update, the close, and a set-up saved and loaded back.
#include "monitor/monitor_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "base/network_lock.h"
#include "monitor/mon_file.h"
#include "monitor/monitor_test_support.h"
#include "monitor/pen_setup_apply.h"
#include "publish/publish_update.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using testing_support::MonitorRig;

constexpr double kSecond = 1.0 / 86400;
constexpr double kT0 = 46386.5;

class Update : public ::testing::Test {
 protected:
  Update() {
    rig.Add("A", {"Temperatura", "Setpoint"}, {1234, 7});
    rig.Add("B", {"Temperatura"}, {-9999});
    rig.poll.SetPollEnabled(true);
  }
  void Apply(MonitoringSetup s) {
    bool cont = false;
    ASSERT_TRUE(ApplyPenSetup(window, s, cont, {}).Completed);
  }
  static MonitoringSetup TwoPens() {
    MonitoringSetup s;
    s.Pens[0].DeviceName = "A";
    s.Pens[0].ParameterName = "Temperatura";
    s.Pens[0].Decimals = "2";
    s.Pens[1].DeviceName = "B";
    s.Pens[1].ParameterName = "Temperatura";
    return s;
  }
  void MarkData() {
    for (size_t i = 0; i < rig.devices.Count(); ++i) rig.devices.At(i).HasData = 1;
  }

  MonitorRig rig;
  MonitorWindow window{rig.env, "Monitoração 1"};
};

TEST_F(Update, ChartsEachPolledPenWithItsDecimalsAndLeavesInvalidReadingsAlone) {
  Apply(TwoPens());
  MarkData();
  window.Settings[0].LoEnabled = true;
  window.Settings[0].LoLimit = 20;
  window.Settings[1].HiEnabled = true;
  window.Pens[1].Mark = {" Hi ", true};  // from an earlier reading

  WindowUpdate u = UpdateMonitorWindow(window, kT0);
  ASSERT_TRUE(u.Ran);
  EXPECT_TRUE(u.HadData);
  EXPECT_EQ(u.Count, 0u);  // the first update shows 0
  EXPECT_TRUE(u.Pens[0].Charted);
  EXPECT_EQ(window.Pens[0].ValueText, "12.34");
  EXPECT_EQ(window.Pens[0].Mark.Text, " Lo ");
  EXPECT_TRUE(u.Pens[1].Charted);
  EXPECT_FALSE(u.Pens[1].Reading.Valid);
  EXPECT_EQ(window.Pens[1].ValueText, "????");
  EXPECT_EQ(window.Pens[1].Mark.Text, " Hi ");  // the invalid reading did not change it
  EXPECT_EQ(rig.env.FirstSampleTime, kT0);
  EXPECT_EQ(UpdateMonitorWindow(window, kT0 + kSecond).Count, 1u);
  EXPECT_EQ(rig.env.FirstSampleTime, kT0);

  // With the poll stopped the update does nothing.
  rig.poll.SetPollEnabled(false);
  EXPECT_FALSE(UpdateMonitorWindow(window, kT0 + 2 * kSecond).Ran);
}

TEST_F(Update, PublishedReadingsAreTimedByTheDevicesReadingAndTakeOnePerParameter) {
  // B's reading failed: its device keeps the time of its last good reading, which must not be given to
  // the invalid one (a subscriber keyed on time would lose that good reading).
  MonitoringSetup s = TwoPens();
  s.Pens[2].DeviceName = "A";  // a second pen on A's Temperatura publishes nothing more
  s.Pens[2].ParameterName = "Temperatura";
  Apply(s);
  MarkData();
  rig.devices.At(0).Times[0][0] = kT0 - 3 * kSecond;  // A was read 3 s before the update
  rig.devices.At(1).Times[0][0] = kT0 - 5 * kSecond;  // B's last good reading: the update's time is taken

  const WindowUpdate u = UpdateMonitorWindow(window, kT0);
  rig.devices.At(0).Times[0][0] = kT0;  // read again after the update: the update's reading stands
  const std::vector<PublishReading> r = PublishReadingsOf(window, u);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Device, "A");
  EXPECT_DOUBLE_EQ(r[0].Time, kT0 - 3 * kSecond);
  ASSERT_TRUE(r[0].Value.has_value());
  EXPECT_DOUBLE_EQ(*r[0].Value, 12.34);
  EXPECT_EQ(r[1].Device, "B");
  EXPECT_DOUBLE_EQ(r[1].Time, kT0);
  EXPECT_FALSE(r[1].Value.has_value());
}

// A poll step holds the network lock while it reads, for seconds when a device does not answer, and the
// update waits for it: what the step read stands at the time it was read, a failed read at the update's.
TEST_F(Update, AValueReadWhileTheUpdateWaitsForThePollStandsAtItsReadTime) {
  Apply(TwoPens());
  MarkData();
  std::atomic<double> clock{kT0};
  std::unique_lock step(NetworkLock());
  auto update =
      std::async(std::launch::async, [&] { return UpdateMonitorWindow(window, [&] { return clock.load(); }); });
  // The step reads A two seconds in and ends two seconds later.
  Device& a = *rig.devices.FindByName("A");
  a.Values[0][0] = 4321;
  a.Times[0][0] = kT0 + 2 * kSecond;
  clock = kT0 + 4 * kSecond;
  step.unlock();
  const WindowUpdate u = update.get();
  EXPECT_EQ(window.Pens[0].ValueText, "43.21");
  EXPECT_DOUBLE_EQ(u.Pens[0].Time, kT0 + 2 * kSecond);
  EXPECT_DOUBLE_EQ(u.ValuesTime, kT0 + 2 * kSecond);  // what ostrevia-cli monitor prints
  EXPECT_FALSE(u.Pens[1].Reading.Valid);
  EXPECT_DOUBLE_EQ(u.Pens[1].Time, kT0 + 4 * kSecond);
  EXPECT_DOUBLE_EQ(u.Time, kT0 + 4 * kSecond);
}

TEST_F(Update, APenWaitsForItsDevicesFirstDataWithoutHoldingUpTheOthers) {
  MonitoringSetup s = TwoPens();
  s.History = true;
  fixture::ScratchFolder folder;
  s.HistoryFileName = folder.File("w.hst");
  Apply(s);
  rig.devices.FindByName("A")->HasData = 1;

  WindowUpdate u = UpdateMonitorWindow(window, kT0);
  EXPECT_TRUE(u.Pens[0].Charted);
  EXPECT_FALSE(u.Pens[1].Charted);  // B has not been read yet
  EXPECT_TRUE(window.Recorder->GetDataSeen());
  EXPECT_FALSE(UpdateMonitorWindow(window, kT0 + 10 * kSecond).Pens[1].Charted);
  // After 11 seconds the pen is charted with whatever its device holds.
  EXPECT_TRUE(UpdateMonitorWindow(window, kT0 + 11 * kSecond).Pens[1].Charted);
  EXPECT_EQ(window.Pens[1].ValueText, "????");
}

TEST_F(Update, ADeviceNoLongerPolledIsNotCharted) {
  Apply(TwoPens());
  MarkData();
  rig.devices.FindByName("A")->Polling = 0;  // the poll found the link closed
  const WindowUpdate u = UpdateMonitorWindow(window, kT0);
  EXPECT_FALSE(u.Pens[0].Charted);
  EXPECT_TRUE(u.Pens[1].Charted);
}

TEST_F(Update, VisibleConstantLinesAreRedrawnAtEveryUpdate) {
  MonitoringSetup s = TwoPens();
  s.Constants = true;
  s.ConstantLines[0].Name = "Alta";
  s.ConstantLines[0].Value = 100;
  Apply(s);
  WindowUpdate u = UpdateMonitorWindow(window, kT0);
  EXPECT_FALSE(u.HadData);  // no data yet, but the lines are redrawn
  EXPECT_TRUE(u.Constants[0].Draw);
  EXPECT_TRUE(u.Constants[0].ClearFirst);
  EXPECT_EQ(u.Constants[0].Value, 100);
  EXPECT_FALSE(u.Constants[1].Draw);
  EXPECT_FALSE(UpdateMonitorWindow(window, kT0 + kSecond).Constants[0].ClearFirst);
}

TEST_F(Update, ClosingGivesBackTheUseCounts) {
  Apply(TwoPens());
  EXPECT_EQ(rig.devices.FindByName("A")->UseCount, 1);
  EXPECT_TRUE(ReleaseMonitorWindow(window).empty());
  EXPECT_EQ(rig.devices.FindByName("A")->UseCount, 0);
  EXPECT_EQ(rig.devices.FindByName("B")->UseCount, 0);
  EXPECT_TRUE(window.Closing);
  EXPECT_FALSE(UpdateMonitorWindow(window, kT0).Ran);

  // A device labelled like the none text is found for every pen left at "Nenhum", and cannot be released.
  MonitorRig other;
  other.Add("Nenhum", {"X"});
  MonitorWindow odd(other.env, "x");
  MonitoringSetup s;
  s.Pens[0].DeviceName = "Nenhum";
  s.Pens[0].ParameterName = "X";
  bool cont = false;
  ASSERT_TRUE(ApplyPenSetup(odd, s, cont, {}).Completed);
  EXPECT_EQ(ReleaseMonitorWindow(odd), std::vector<std::string>(8, "Error in FormGraph:FormClose"));
  EXPECT_EQ(other.devices.FindByName("Nenhum")->UseCount, 8);
}

TEST(MonitorSetups, TwoWindowsSavedAndLoadedComeBackInOrderWithTheirPens) {
  MonitorRig rig;
  rig.Add("A", {"Temperatura", "Setpoint"});
  rig.Add("B", {"Temperatura"});
  fixture::ScratchFolder folder;
  MonitoringFile file;
  {
    MonitorWindow first(rig.env, "Monitoração 1");
    MonitorWindow second(rig.env, "Monitoração 2");
    MonitoringSetup a;
    a.Title = "Um";
    a.Pens[0].DeviceName = "A";
    a.Pens[0].ParameterName = "Setpoint";
    a.Pens[0].Unit = "";
    a.Pens[0].Decimals = "1";
    a.History = true;
    a.HistoryFileName = folder.File("um");
    a.RateSeconds = 7;
    bool cont = false;
    ASSERT_TRUE(ApplyPenSetup(first, a, cont, {}).Completed);
    first.Settings[0].HiEnabled = true;
    first.Settings[0].HiLimit = 85.9f;
    first.Settings[0].Recognize = true;
    first.Pens[0].SeriesColour = 255;
    MonitoringSetup b;
    b.Title = "Dois";
    b.Pens[4].DeviceName = "B";
    b.Pens[4].ParameterName = "Temperatura";
    ASSERT_TRUE(ApplyPenSetup(second, b, cont, {}).Completed);
    file.Windows = {SetupOfWindow(first), SetupOfWindow(second)};
    std::string error;
    ASSERT_TRUE(SaveMonitoringFile(folder.File("two.mon"), file, &error)) << error;
    ReleaseMonitorWindow(first);
    ReleaseMonitorWindow(second);
  }
  MonitoringFile loaded;
  ASSERT_EQ(LoadMonitoringFile(folder.File("two.mon"), loaded).outcome, MonitoringLoadResult::kRead);
  ASSERT_EQ(loaded.Windows.size(), 2u);

  MonitorWindow w1(rig.env, "Monitoração 1");
  const PenSetupResult r = ApplyLoadedSetup(w1, loaded.Windows[0]);
  ASSERT_TRUE(r.Completed);
  EXPECT_EQ(w1.Title, "Um");
  EXPECT_EQ(w1.Pens[0].ParameterName, "Setpoint");
  EXPECT_EQ(w1.Pens[0].TagLabel, "Setpoint");
  EXPECT_EQ(w1.Pens[0].UnitLabel, "");  // an empty unit comes back empty
  EXPECT_EQ(w1.Pens[0].Decimals, 1);
  EXPECT_EQ(w1.Pens[0].SeriesColour, 255u);
  EXPECT_TRUE(w1.Settings[0].HiEnabled);
  EXPECT_EQ(w1.Settings[0].HiLimit, 85.0f);  // the limit's fraction is not stored
  EXPECT_TRUE(w1.RecognizeButton);
  ASSERT_TRUE(w1.Recorder);
  EXPECT_EQ(w1.Recorder->FileName, folder.File("um.hst"));
  EXPECT_EQ(w1.Recorder->RateSeconds, 7);
  EXPECT_TRUE(w1.Recorder->HeaderWritten == false);  // the file was empty: started anew

  MonitorWindow w2(rig.env, "Monitoração 2");
  ASSERT_TRUE(ApplyLoadedSetup(w2, loaded.Windows[1]).Completed);
  EXPECT_EQ(w2.Title, "Dois");
  EXPECT_EQ(w2.Pens[4].DeviceName, "B");
  EXPECT_FALSE(w2.Recorder);
  EXPECT_EQ(rig.devices.FindByName("A")->UseCount, 1);
  EXPECT_EQ(rig.devices.FindByName("B")->UseCount, 1);
}

}  // namespace
}  // namespace ostrevia
