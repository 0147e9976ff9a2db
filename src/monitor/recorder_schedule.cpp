#include "monitor/recorder_schedule.h"

#include <chrono>

namespace ostrevia {

RecordTurn AdvanceSchedule(RecorderSchedule& s, int64_t clock, uint16_t rateSeconds, bool dataSeen) {
  if (s.StartClock == 0) {
    s.StartClock = clock + 2000;
    // The set-up's rate is in force from the start: records that fall due before the window has
    // delivered data are then skipped at that rate, not at every step.
    if (s.ActiveRateSeconds == 0) s.ActiveRateSeconds = rateSeconds;
  }
  const int64_t elapsed = clock - s.StartClock;
  if (s.NextIndex < 1) s.NextIndex = 1;
  // Division truncating toward zero, as the schedule is defined.
  if (elapsed / s.NextIndex < int64_t{s.ActiveRateSeconds} * 1000) return RecordTurn::NotDue;
  ++s.NextIndex;
  if (!dataSeen) return RecordTurn::Skipped;
  s.ActiveRateSeconds = rateSeconds;
  return RecordTurn::Write;
}

int64_t ProcessClockMs() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace ostrevia
