#pragma once
// The logger's acquisition memory turned into a history record: per enabled channel one point per base
// interval (its scaled sample, or the no-value marker between the samples of a channel stored less
// often), and in mode 2 the runs, each restarting the time at its header, with a point of value 0 for
// every channel at each run boundary. Pure: the words come from the download or from a test.
#include <cstddef>
#include <cstdint>
#include <span>

#include "collect/logger_config.h"
#include "devices/device.h"

namespace ostrevia {

struct DecodeSummary {
  size_t points = 0;     // per enabled channel
  size_t intervals = 0;  // base intervals decoded
  size_t runs = 0;       // mode 2: run headers met
  bool truncated = false;  // the points would have passed the limit: the decode stopped there
};

// Channels stored very seldom (a damaged multiplier of 65535) make a point per interval out of few
// words; the decode stops at this many points of all channels together (about 800 MB of arrays).
inline constexpr size_t kMaxDecodedCells = size_t{1} << 26;

// Which words hold acquisitions, from the pointers of `config` (as read just before the memory):
// a firmware below 200 gives its word count; a ring that has not wrapped its words in use; a wrapped
// ring the words from the oldest acquisition's position round to the write position. Never more words
// than `memory` holds.
std::vector<uint16_t> AcquisitionWords(const LoggerConfig& config, std::span<const uint16_t> memory);

// Decodes the acquisitions of `memory` (the words read from address 0) into the record's arrays:
// storage for 16 channel slots, the enabled channels' slots filled, the others empty; Times and
// Values filled, no alarm states. Sets LastTime to the time after the last interval decoded, and
// FirstTime to the oldest acquisition of a wrapped ring (or, in mode 2 below firmware 200, to the first
// run's start). `now` gives the year of the run headers. The record's description is filled before
// (FillRecordFromConfig).
DecodeSummary DecodeAcquisitions(const LoggerConfig& config, std::span<const uint16_t> memory, double now,
                                 Device& record, size_t maxCells = kMaxDecodedCells);

}  // namespace ostrevia
