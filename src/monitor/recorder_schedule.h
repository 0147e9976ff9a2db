#pragma once
// The monitoring recorder's schedule. Record number n falls due at the first recorder step at which
// the time since StartClock reaches n x the rate in force; a record that falls due before the window
// has delivered data is skipped, and its number is not used again.
#include <cstdint>

namespace ostrevia {

struct RecorderSchedule {
  int64_t StartClock = 0;  // ms of the process clock; 0 = not started
  int32_t NextIndex = 1;
  uint16_t ActiveRateSeconds = 0;  // 0 until the schedule starts, which takes up the rate then
};

enum class RecordTurn {
  NotDue,
  Skipped,  // due, but no data yet: the number advanced without a record
  Write,    // due: write one record now (the rate in force has been taken up)
};

// One recorder step at `clock` ms. The first step starts the schedule 2 s ahead with the rate given,
// so record 1 falls due one rate after StartClock. A rate changed later comes into force at the next
// record written; the numbering goes on from NextIndex with it. Steps that did not run for a while
// leave no backlog: the record due then is written once and the numbers of the ones missed are used
// up. The 64-bit clock keeps the schedule right however long the program runs.
RecordTurn AdvanceSchedule(RecorderSchedule& schedule, int64_t clock, uint16_t rateSeconds, bool dataSeen);

// Milliseconds since the process started (a steady clock).
int64_t ProcessClockMs();

}  // namespace ostrevia
