/*
 * Walks a device list in steps of limited length, keeping in the cursor where the next step
 * resumes and how many reads the current cycle has made.
 */
#include "monitor/poll_walk.h"

namespace ostrevia {

bool PollWalk(PollCursor& c, int32_t count, int32_t active, const std::function<PollVisit(int32_t)>& visit) {
  for (;;) {
    if (c.PollIndex >= count || c.PollIndex < 0) {
      c.PollIndex = 0;
      c.PolledCount = 0;
      return true;  // the end of the list ends the cycle
    }
    const PollVisit seen = visit(c.PollIndex);
    if (seen == PollVisit::Missing) {
      c.PollIndex = 0;
      return false;
    }
    if (seen == PollVisit::Read) ++c.PolledCount;
    ++c.PollIndex;
    // Tested after every device looked at, read or skipped.
    if (c.PolledCount != 0 && c.PolledCount % kReadsPerStep == 0) {
      // With 10 devices, all polled, the second step reaches 10 reads and rewinds at once; with
      // 12, the third step reads two and rewinds at the end of the list.
      if (c.PolledCount == active) {
        c.PollIndex = 0;
        c.PolledCount = 0;
      }
      return true;
    }
  }
}

std::vector<int32_t> PollStepOver(PollCursor& cursor, const std::vector<bool>& polled) {
  std::vector<int32_t> read;
  int32_t active = 0;
  for (bool p : polled) active += p ? 1 : 0;
  PollWalk(cursor, static_cast<int32_t>(polled.size()), active, [&](int32_t i) {
    if (!polled[static_cast<size_t>(i)]) return PollVisit::Skipped;
    read.push_back(i);
    return PollVisit::Read;
  });
  return read;
}

}  // namespace ostrevia
