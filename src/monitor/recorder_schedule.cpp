#include "monitor/recorder_schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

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
  const bool write = dataSeen;
  if (write) s.ActiveRateSeconds = rateSeconds;
  // The numbers of records whose time passed while no step ran (the network held by a long poll step),
  // or that a lowered rate has put in the past, are used up: this record stands for them, and the next
  // one falls at the next multiple of the rate in force, never at the next step.
  const int64_t rateMs = int64_t{s.ActiveRateSeconds} * 1000;
  const int64_t next = rateMs > 0 ? elapsed / rateMs + 1 : 0;
  s.NextIndex = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(int64_t{s.NextIndex} + 1, next), INT32_MAX));
  return write ? RecordTurn::Write : RecordTurn::Skipped;
}

int64_t ProcessClockMs() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace ostrevia
