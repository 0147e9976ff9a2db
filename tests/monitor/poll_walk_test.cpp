// The poll step's walk: five reads a step, the cycle rules, and the hand-over of position and count.
#include "monitor/poll_walk.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrevia {
namespace {

// Devices numbered from 1, as the scenarios count them.
std::vector<bool> PolledExcept(int count, std::vector<int> notPolled) {
  std::vector<bool> polled(static_cast<size_t>(count), true);
  for (int d : notPolled) polled[static_cast<size_t>(d - 1)] = false;
  return polled;
}

std::vector<int32_t> Numbers(std::vector<int32_t> indexes) {
  for (auto& i : indexes) ++i;
  return indexes;
}

struct WalkCase {
  std::string name;
  std::vector<bool> polled;
  std::vector<std::vector<int32_t>> steps;  // device numbers read by consecutive steps
};

TEST(PollWalk, StepsReadAtMostFiveAndRestartTheCycle) {
  const std::vector<WalkCase> cases = {
      {"five polled devices", PolledExcept(5, {}), {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}},
      {"twelve polled devices", PolledExcept(12, {}), {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12}, {1, 2, 3, 4, 5}}},
      // After five reads the count is a multiple of five: each unpolled device met next ends a step.
      {"ten devices, 6 and 7 not polled", PolledExcept(10, {6, 7}),
       {{1, 2, 3, 4, 5}, {}, {}, {8, 9, 10}, {1, 2, 3, 4, 5}}},
      {"eleven polled among fifteen", PolledExcept(15, {2, 5, 9, 13}),
       {{1, 3, 4, 6, 7}, {8, 10, 11, 12, 14}, {15}, {1, 3, 4, 6, 7}}},
      {"ten polled: the count equals the active number", PolledExcept(10, {}),
       {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}}},
      {"nothing polled", PolledExcept(3, {1, 2, 3}), {{}, {}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    PollCursor cursor;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(s + 1));
      EXPECT_EQ(Numbers(PollStepOver(cursor, c.polled)), c.steps[s]);
    }
  }
}

TEST(PollWalk, ThePositionCarriesOverAndTheEndOfTheListResetsIt) {
  PollCursor cursor;
  PollStepOver(cursor, PolledExcept(15, {2, 5, 9, 13}));
  EXPECT_EQ(cursor.PollIndex, 7);
  EXPECT_EQ(cursor.PolledCount, 5);
  PollStepOver(cursor, PolledExcept(15, {2, 5, 9, 13}));
  PollStepOver(cursor, PolledExcept(15, {2, 5, 9, 13}));
  EXPECT_EQ(cursor.PollIndex, 0);
  EXPECT_EQ(cursor.PolledCount, 0);
}

TEST(PollWalk, AMissingDeviceRestartsAtTheFirstAndEndsTheStep) {
  PollCursor cursor{2, 1};
  std::vector<int32_t> seen;
  const bool ok = PollWalk(cursor, 6, 6, [&](int32_t i) {
    seen.push_back(i);
    return i == 3 ? PollVisit::Missing : PollVisit::Read;
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(cursor.PollIndex, 0);
  EXPECT_EQ(cursor.PolledCount, 2);  // the count is not reset: the next cycle goes on counting
}

TEST(PollWalk, DevicesThatStopBeingPolledDuringTheWalkAreSkipped) {
  // active is counted when the step begins; a device whose Polling the walk clears is skipped.
  PollCursor cursor;
  std::vector<int32_t> read;
  PollWalk(cursor, 6, 6, [&](int32_t i) {
    if (i == 1) return PollVisit::Skipped;
    read.push_back(i);
    return PollVisit::Read;
  });
  EXPECT_EQ(read, (std::vector<int32_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(cursor.PollIndex, 6);  // five read, but not the six that were active: no reset yet
  EXPECT_EQ(cursor.PolledCount, 5);
}

}  // namespace
}  // namespace ostrevia
