#pragma once
// The data logger's configuration block (holding registers 0..200) as the memory download reads it:
// what each register means, how it fills a history record, how the memory is read in blocks, and how
// raw samples and the logger's clock turn into values and date-times. Pure functions, no traffic.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devices/device.h"

namespace ostrevia {

inline constexpr int kLoggerChannels = 8;
inline constexpr size_t kConfigWords = 201;  // registers 0..200
inline constexpr uint16_t kConfigPart1Start = 0, kConfigPart1Words = 125;
inline constexpr uint16_t kConfigPart2Start = 125, kConfigPart2Words = 76;
// The memory pointers read again just before the memory: registers 182..195.
inline constexpr uint16_t kPointerRegister = 182, kPointerWords = 14;
// Firmware below 200: the number of words to decode, registers 183 (high) and 184 (low).
inline constexpr uint16_t kDecodeCountRegister = 183, kDecodeCountWords = 2;
inline constexpr uint32_t kMemoryBlockWords = 2048;
// Words read past the words in use, for acquisitions stored while the download runs.
inline constexpr uint32_t kMemoryMargin = 100;
inline constexpr uint16_t kRunMarker = 0x8888;
inline constexpr uint16_t kEraseRegister = 153, kEraseStartValue = 15, kEraseEndValue = 0;
inline constexpr uint16_t kFirstRingFirmware = 200;  // from this version on the memory is a ring

// Result codes of the download.
enum CollectResult : int {
  kCollectDone = 0,
  kCollectConfigPart1Failed = 1,
  kCollectConfigPart2Failed = 2,
  kCollectBlockFailed = 3,
  kCollectNoAcquisitions = 4,
  kCollectPointersFailed = 5,  // the memory pointers, or a firmware-below-200 word count, not read
  kCollectClockMissing = 7,    // logger state 2
  kCollectMemoryMissing = 8,   // logger state 1
  kCollectClockAndMemoryMissing = 9,  // logger state 3
};

// A time as the logger's registers lay it out (174..176, 192..194):
// [0] high = second, low = minute; [1] high = hour, low = day; [2] high = month, low = year - 1998.
// Registers 189..191 hold the three words of a run header instead (RunHeaderTime).
using LoggerClock = std::array<uint16_t, 3>;

struct LoggerChannelConfig {
  bool enabled = false;
  bool fahrenheit = false;
  uint8_t inputType = 0;        // 0..31
  uint16_t multiplier = 0;      // as stored; a countdown reloads with at least 1
  int16_t lowerLimit = 0, upperLimit = 0;
  std::string tag, unit;        // UTF-8
  bool decimalPoint = false;    // register 154
  uint8_t rangeDecimals = 0;    // register 152, used by input types 18 and 19
};

struct LoggerConfig {
  uint8_t state = 0;  // register 9, bits 0..1
  uint16_t firmware = 0;
  std::string serialNumber;  // "%04d%04d" of registers 197, 198
  int mode = 0;              // register 25, bits 3..4
  std::array<LoggerChannelConfig, kLoggerChannels> channels{};
  std::string title;
  uint8_t hours = 0, minutes = 0, seconds = 0, tenths = 0;  // base interval
  LoggerClock start{};       // 174..176
  uint32_t memorySize = 0;   // 180 / 196
  uint32_t wordsInUse = 0;   // 182 / 195; above memorySize once a ring has wrapped
  uint32_t decodeWords = 0;  // 183 / 184 (firmware below 200)
  std::array<uint16_t, 3> oldest{};  // 189..191 (a ring that wrapped): a run header's time words, no year
  uint32_t oldestPosition = 0;  // 192 / 193 (a ring that wrapped)
  LoggerClock end{};         // 192..194 (firmware below 200)

  bool Ring() const { return firmware >= kFirstRingFirmware; }
  bool Wrapped() const { return Ring() && wordsInUse > memorySize; }
  int EnabledCount() const;
  uint32_t IntervalTenths() const { return ((hours * 60u + minutes) * 60u + seconds) * 10u + tenths; }
  double IntervalDays() const { return IntervalTenths() / 864000.0; }
};

// Registers 0..200, in order; registers beyond the words given read 0.
LoggerConfig ParseLoggerConfig(std::span<const uint16_t> registers);

// 0 for logger state 0, else the result code that stops the download: 1 -> 8, 2 -> 7, 3 -> 9.
int LoggerStateResult(uint8_t state);

// Decimal places of a channel, by its input type: thermocouples (0..7) 1 when the firmware is 202 or
// more, not 210, and the decimal point is set, else 0; Pt100 (8, 17) 1; linear (18, 19) from register
// 152; anything else 0.
uint8_t ChannelDecimals(const LoggerChannelConfig& channel, uint16_t firmware);
// A stored word (a signed 16-bit count) as the value the record keeps.
float ScaleSample(const LoggerChannelConfig& channel, uint16_t firmware, uint16_t word);

// A calendar time as a date-time. A month or day of 0 counts as 1; fields beyond their range (a
// damaged clock) are held at the nearest valid value, so that no register content fails.
double LoggerDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
// A time in the register layout, to whole seconds.
double LoggerClockTime(const LoggerClock& clock);
// The three words after a run marker: [0] low = second, high = tenths; [1] low = hour, high = minute;
// [2] low = month, high = day. They carry no year: the year is that of `now`, or the one before when
// now's month is lower than the run's.
double RunHeaderTime(uint16_t w1, uint16_t w2, uint16_t w3, double now);

// Fills the record's description from the configuration: firmware, serial number, ChannelCount (the
// enabled channels), per channel input type, Fahrenheit, limits, tag, unit, decimal point, decimals and
// multiplier, the title and the interval; FirstTime from the start of acquisition unless the mode is 2
// with a firmware below 200; with a firmware below 200 LastTime from the end of acquisition.
void FillRecordFromConfig(const LoggerConfig& config, Device& record);

struct MemoryBlock {
  uint32_t start = 0;  // word address: block number x 2048
  uint32_t count = 0;  // 1..2048
  friend bool operator==(const MemoryBlock&, const MemoryBlock&) = default;
};
// The code-114 reads of the memory: the words in use and a margin of 100 when they stay below the
// memory size, else the whole memory; in blocks of 2048 words, the last one holding the rest.
std::vector<MemoryBlock> PlanMemoryBlocks(uint32_t wordsInUse, uint32_t memorySize);

}  // namespace ostrevia
