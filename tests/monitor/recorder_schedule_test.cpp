// The recorder schedule: when records fall due, skipped records, rate changes.
#include "monitor/recorder_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrevia {
namespace {

// Runs recorder steps every 500 ms from `first` ms up to `last`, giving the elapsed time (ms since
// StartClock) of every record written. rateAt gives the recorder's rate at a given elapsed time.
template <typename RateAt>
std::vector<int64_t> WrittenAt(RecorderSchedule& s, int64_t first, int64_t last, RateAt rateAt,
                               int64_t dataFrom = 0) {
  std::vector<int64_t> written;
  for (int64_t clock = first; clock <= last; clock += 500) {
    const int64_t elapsed = s.StartClock == 0 ? -2000 : clock - s.StartClock;
    const bool dataSeen = clock >= dataFrom;
    if (AdvanceSchedule(s, clock, rateAt(elapsed), dataSeen) == RecordTurn::Write) written.push_back(clock - s.StartClock);
  }
  return written;
}

TEST(RecorderSchedule, RecordsFallAtMultiplesOfTheRate) {
  RecorderSchedule s;
  const auto written = WrittenAt(s, 1000, 1000 + 2000 + 30000, [](int64_t) { return uint16_t{5}; });
  EXPECT_EQ(s.StartClock, 3000);
  // Record n falls at n x 5 s after StartClock.
  EXPECT_EQ(written, (std::vector<int64_t>{5000, 10000, 15000, 20000, 25000, 30000}));
}

TEST(RecorderSchedule, ARateChangeTakesEffectAtTheNextRecordWritten) {
  RecorderSchedule s;
  // 5 s until record 100 at elapsed 500 s, when NextIndex becomes 101; then 10 s.
  const auto written =
      WrittenAt(s, 0, 2000 + 1060000, [](int64_t elapsed) { return uint16_t(elapsed <= 500000 ? 5 : 10); });
  ASSERT_EQ(written.size(), 106u);
  EXPECT_EQ(written[99], 500000);   // record 100
  EXPECT_EQ(written[100], 505000);  // record 101: still due on the 5 s schedule
  EXPECT_EQ(written[101], 1020000); // record 102: 102 x 10 s
  EXPECT_EQ(written[102], 1030000);
  EXPECT_EQ(written[103], 1040000);
}

TEST(RecorderSchedule, RecordsDueBeforeDataAreSkippedAndTheirNumbersUsedUp) {
  RecorderSchedule s;
  std::vector<RecordTurn> turns;
  for (int64_t clock : {0, 6500, 7000, 7500, 12000, 12500})
    turns.push_back(AdvanceSchedule(s, clock, 5, clock >= 12000));
  EXPECT_EQ(turns, (std::vector<RecordTurn>{RecordTurn::NotDue, RecordTurn::NotDue, RecordTurn::Skipped,
                                            RecordTurn::NotDue, RecordTurn::Write, RecordTurn::NotDue}));
  EXPECT_EQ(s.NextIndex, 3);  // the skipped record 1 and the written record 2
  // Record 3 falls at 3 x 5 s from the start.
  EXPECT_EQ(AdvanceSchedule(s, 2000 + 15000 - 1, 5, true), RecordTurn::NotDue);
  EXPECT_EQ(AdvanceSchedule(s, 2000 + 15000, 5, true), RecordTurn::Write);
}

// Steps that did not run for a while (the recorder kept waiting by a long poll step): the records whose
// time passed meanwhile are not made up one per step afterwards; the one due now is written and the
// schedule goes on at the rate. A lowered rate does not bring a burst either.
TEST(RecorderSchedule, RecordsMissedWhileStepsDidNotRunAreNotWrittenInABurst) {
  RecorderSchedule s;
  std::vector<int64_t> written;
  auto step = [&](int64_t clock, uint16_t rate) {
    if (AdvanceSchedule(s, clock, rate, true) == RecordTurn::Write) written.push_back(clock - 2000);
  };
  for (int64_t clock = 0; clock <= 2000 + 3000; clock += 500) step(clock, 1);
  // No step from 3.0 s to 7.7 s after the start; then every 500 ms again.
  for (int64_t clock = 2000 + 7700; clock <= 2000 + 11000; clock += 500) step(clock, 1);
  EXPECT_EQ(written, (std::vector<int64_t>{1000, 2000, 3000, 7700, 8200, 9200, 10200}));
  EXPECT_EQ(s.NextIndex, 11);

  // 10 s lowered to 1 s: the next record falls one second on, not at the next step and the one after.
  RecorderSchedule slow;
  written.clear();
  std::vector<int64_t> slowWritten;
  for (int64_t clock = 0; clock <= 2000 + 30000; clock += 500) {
    const uint16_t rate = clock < 2000 + 20000 ? 10 : 1;
    if (AdvanceSchedule(slow, clock, rate, true) == RecordTurn::Write) slowWritten.push_back(clock - 2000);
  }
  EXPECT_EQ(slowWritten, (std::vector<int64_t>{10000, 20000, 21000, 22000, 23000, 24000, 25000, 26000, 27000, 28000,
                                               29000, 30000}));
}

TEST(RecorderSchedule, TheHighestRateAndLongRunsStayExact) {
  RecorderSchedule s;
  ASSERT_EQ(AdvanceSchedule(s, 0, 36000, true), RecordTurn::NotDue);
  ASSERT_EQ(AdvanceSchedule(s, 2000 + 36000000 - 500, 36000, true), RecordTurn::NotDue);
  ASSERT_EQ(AdvanceSchedule(s, 2000 + 36000000, 36000, true), RecordTurn::Write);
  // Record 2 at 2 x 36 000 000 ms.
  EXPECT_EQ(AdvanceSchedule(s, 2000 + 72000000 - 500, 36000, true), RecordTurn::NotDue);
  EXPECT_EQ(AdvanceSchedule(s, 2000 + 72000000, 36000, true), RecordTurn::Write);
  // Far beyond the 2^31 ms of a 32-bit clock (about 25 days), record 100 is still due on time.
  const int64_t at100 = 2000 + int64_t{100} * 36000000;
  s.NextIndex = 100;
  EXPECT_EQ(AdvanceSchedule(s, at100 - 500, 36000, true), RecordTurn::NotDue);
  EXPECT_EQ(AdvanceSchedule(s, at100, 36000, true), RecordTurn::Write);
}

}  // namespace
}  // namespace ostrevia
