#pragma once
// The round-robin walk of the poll step over DeviceList: at most five devices read per step, the
// position and the count carried from step to step.
#include <cstdint>
#include <functional>
#include <vector>

namespace ostrevia {

inline constexpr int32_t kReadsPerStep = 5;

struct PollCursor {
  int32_t PollIndex = 0;    // index of the next device the walk looks at
  int32_t PolledCount = 0;  // devices read since the current cycle began
};

enum class PollVisit {
  Read,     // the device was polled and has been read
  Skipped,  // the device is not polled
  Missing,  // the list holds no device at that index
};

// One step's walk over a list of `count` devices of which `active` were polled when the step began.
// visit(index) looks at the device at that index. Returns false when the walk met a missing device:
// PollIndex is then 0 and the caller reports "Pointer loosing ".
bool PollWalk(PollCursor& cursor, int32_t count, int32_t active, const std::function<PollVisit(int32_t)>& visit);

// The walk over fixed polled flags (index order); returns the indexes read in the step.
std::vector<int32_t> PollStepOver(PollCursor& cursor, const std::vector<bool>& polled);

}  // namespace ostrevia
