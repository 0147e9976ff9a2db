/*
 * Replays short timelines of publisher state against PublishReport and compares the exact lines it
 * returns. A step sets the dropped count, the connection flag and the last error in one
 * PublishStats, which Play hands to Check with that step's time; after the last step, Finish gives
 * the closing lines. One report object lives through a whole timeline, so what it said earlier
 * decides what it says next, and steps must run in rising time order. Times are made up from a
 * fixed base, so no test sleeps.
 */
#include "publish/publish_report.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

using namespace std::chrono_literals;

// The publisher's state at a moment of the run (ms from its start), and what is said then.
struct Step {
  int ms;
  uint64_t dropped;
  bool connected;
  const char* error;
  std::vector<std::string> said;
};

// endDropped: the count once the publisher stopped (-1: as at the last step).
void Play(const std::vector<Step>& steps, const std::vector<std::string>& atEnd, int endDropped = -1) {
  // The timelines turn on these two spans: a burst counts as over after 2 s without a change in
  // the count, and one that goes on is told after 60 s.
  PublishReport report(2s, 60s);
  // An hour past the clock's epoch, so a step at 0 ms differs from a default-constructed time
  // point.
  const auto t0 = PublishReport::Clock::time_point{} + 1h;
  PublishStats stats;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    stats.Dropped = s.dropped;
    stats.Connected = s.connected;
    stats.LastError = s.error;
    // The whole list is compared, so a step with an empty list demands silence.
    EXPECT_EQ(report.Check(stats, t0 + std::chrono::milliseconds(s.ms)), s.said);
  }
  if (endDropped >= 0) stats.Dropped = static_cast<uint64_t>(endDropped);
  EXPECT_EQ(report.Finish(stats), atEnd);
}

// In the first case the count last changes at 2000 ms: at 3000 only 1 s has passed and nothing is
// said, at 4100 it is 2.1 s and the 12 are told. Finish adds a sum only where the drops were told
// in more than one message, as with 3 + 4 = 7; a single message has already given the total.
TEST(PublishReport, DropsAreSaidOncePerBurstWithTheirNumber) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> atEnd;
    int endDropped = -1;
  } cases[] = {
      {"one burst, said once it is over",
       {{0, 0, true, "", {}},
        {1000, 5, true, "", {}},
        {2000, 12, true, "", {}},
        {3000, 12, true, "", {}},
        {4100, 12, true, "", {"the publishing queue was full: 12 oldest messages dropped"}},
        {9000, 12, true, "", {}}},
       {}},
      {"two bursts, and the sum at the end",
       {{1000, 3, true, "", {}},
        {3500, 3, true, "", {"the publishing queue was full: 3 oldest messages dropped"}},
        {10000, 7, true, "", {}},
        {13000, 7, true, "", {"the publishing queue was full: 4 oldest messages dropped"}}},
       {"the publishing queue dropped 7 messages in all"}},
      {"a burst that lasts is said every minute, then its rest",
       {{0, 2, false, "", {}},
        {30000, 40, false, "", {}},
        {60000, 80, false, "", {"the publishing queue is full: 80 oldest messages dropped, and more as long as it "
                                "stays full"}},
        {61000, 82, false, "", {}},
        {70000, 82, false, "", {"the publishing queue was full: 2 oldest messages dropped since the last report"}}},
       {"the publishing queue dropped 82 messages in all"}},
      {"a burst under way at the end is said then",
       {{0, 0, true, "", {}}, {1000, 9, true, "", {}}},
       {"the publishing queue was full: 9 oldest messages dropped"}},
      {"drops counted after the last check are said at the end",
       {{0, 0, true, "", {}}, {5000, 4, true, "", {}}, {8000, 4, true, "", {"the publishing queue was full: 4 "
                                                                           "oldest messages dropped"}}},
       {"the publishing queue was full: 6 oldest messages dropped", "the publishing queue dropped 10 messages in all"},
       10},
      // Dropped while in flight, acknowledged after all: the count goes down before it is said.
      {"messages delivered after all are not said dropped",
       {{0, 0, true, "", {}},
        {1000, 12, true, "", {}},
        {1500, 10, true, "", {}},
        {2000, 11, true, "", {}},
        {4100, 11, true, "", {"the publishing queue was full: 11 oldest messages dropped"}}},
       {}},
      {"nor when the count goes down after the last check",
       {{0, 0, true, "", {}}, {1000, 9, true, "", {}}},
       {"the publishing queue was full: 7 oldest messages dropped"},
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Play(c.steps, c.atEnd, c.endDropped);
  }
}

// Reasons are compared by their text: the same one at 200 ms is silent, a different one at 300 ms
// is said. Being disconnected with an empty error, as at 0 ms, says nothing.
TEST(PublishReport, AReasonIsSaidOnceAndTheReturnOnce) {
  Play({{0, 0, false, "", {}},
        {100, 0, false, "cannot reach the broker b:1883: Connection refused",
         {"publishing: cannot reach the broker b:1883: Connection refused"}},
        {200, 0, false, "cannot reach the broker b:1883: Connection refused", {}},
        {300, 0, false, "the broker refused the connection: not authorised",
         {"publishing: the broker refused the connection: not authorised"}},
        {400, 0, true, "", {"publishing: the broker is reached again"}},
        {500, 0, true, "", {}},
        {600, 0, false, "the connection to the broker was lost: The connection was lost.",
         {"publishing: the connection to the broker was lost: The connection was lost."}}},
       {});
}

}  // namespace
}  // namespace ostrevia
