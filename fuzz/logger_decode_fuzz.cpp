// Random logger contents into the download's decode: the first 402 bytes are the configuration
// registers 0..200 (big-endian, as on the line; missing ones read 0), the rest the memory words.
// Whatever they hold, every enabled channel ends with equal value and time arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "collect/logger_config.h"
#include "collect/logger_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrevia;
  std::vector<uint16_t> registers(kConfigWords), memory;
  size_t at = 0;
  for (size_t r = 0; r < kConfigWords && at + 1 < size; ++r, at += 2) registers[r] = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
  for (; at + 1 < size; at += 2) memory.push_back(static_cast<uint16_t>(data[at] << 8 | data[at + 1]));

  const LoggerConfig config = ParseLoggerConfig(registers);
  Device record;
  FillRecordFromConfig(config, record);
  if (config.memorySize <= (1u << 20)) {
    for (const MemoryBlock& b : PlanMemoryBlocks(config.wordsInUse, config.memorySize))
      if (b.count == 0 || b.count > kMemoryBlockWords || b.start % kMemoryBlockWords != 0) std::abort();
  }
  const DecodeSummary summary = DecodeAcquisitions(config, memory, 45000.25, record, size_t{1} << 16);
  for (int k = 0; k < kLoggerChannels; ++k) {
    const size_t expected = config.channels[k].enabled ? summary.points : 0;
    if (record.Values[k].size() != expected || record.Times[k].size() != expected || record.SampleCount[k] != expected)
      std::abort();
  }
  return 0;
}
