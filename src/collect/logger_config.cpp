/*
 * Decodes the logger's configuration registers, converts its clock words and raw samples, and
 * plans which memory blocks to read. ParseLoggerConfig comes first: its result supplies the state
 * for LoggerStateResult, the channels and firmware for scaling, the word counts for the block plan
 * and the values FillRecordFromConfig copies into the record. The functions share no state, and
 * out-of-range dates are clamped, not refused.
 */
#include "collect/logger_config.h"

#include <algorithm>
#include <cstdio>

#include "base/ole_datetime.h"
#include "devices/device_reads.h"

namespace ostrevia {
namespace {

uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
// The cast comes before the shift so that the shift is done on 32 unsigned bits. Join(1, 2) is
// 65538.
uint32_t Join(uint16_t high, uint16_t low) { return static_cast<uint32_t>(high) << 16 | low; }

// Thermocouples show tenths only on firmware 2.02 and later, except 2.10.
bool TenthsFirmware(uint16_t firmware) { return firmware >= 202 && firmware != 210; }

}  // namespace

int LoggerConfig::EnabledCount() const {
  return static_cast<int>(std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.enabled; }));
}

// A short span is padded with zeros and a long one cut, so the fixed indexes below stay within r.
// A register not given therefore reads as 0.
LoggerConfig ParseLoggerConfig(std::span<const uint16_t> given) {
  std::array<uint16_t, kConfigWords> r{};
  std::copy_n(given.begin(), std::min(given.size(), r.size()), r.begin());
  LoggerConfig c;
  c.state = r[9] & 3;
  c.firmware = r[199];
  char serial[16];
  // Each half is padded to at least four digits: 12 and 345 give "00120345". The largest values
  // need ten characters, which fit the buffer.
  std::snprintf(serial, sizeof serial, "%04d%04d", r[197], r[198]);
  c.serialNumber = serial;
  c.mode = (r[25] >> 3) & 3;
  for (int k = 0; k < kLoggerChannels; ++k) {
    auto& ch = c.channels[k];
    // One register packs three settings: 0xA3 means enabled, Fahrenheit, input type 3.
    const uint16_t reg = r[17 + k];
    ch.enabled = (reg & 0x80) != 0;
    ch.fahrenheit = (reg & 0x20) != 0;
    ch.inputType = reg & 0x1F;
    ch.multiplier = r[52 + k];
    // Limits lie in lower/upper pairs, channel 1 in registers 62 and 63, and are signed: 0xFFF6 is
    // -10.
    ch.lowerLimit = static_cast<int16_t>(r[60 + 2 * k]);
    ch.upperLimit = static_cast<int16_t>(r[61 + 2 * k]);
    ch.tag = TextFromWords(&r[84 + 4 * k], 8);
    ch.unit = TextFromWords(&r[116 + 4 * k], 8);
    // Two bits per channel, so channel 2 uses bits 4 and 5; decimalPoint below takes one bit per
    // channel.
    ch.rangeDecimals = static_cast<uint8_t>((r[152] >> (2 * k)) & 3);
    ch.decimalPoint = ((r[154] >> k) & 1) != 0;
  }
  c.title = TextFromWords(&r[76], 16);
  c.hours = Low(r[51]);
  c.minutes = High(r[51]);
  c.seconds = Low(r[50]);
  c.tenths = High(r[50]);
  c.start = {r[174], r[175], r[176]};
  c.memorySize = Join(r[180], r[196]);
  c.wordsInUse = Join(r[182], r[195]);
  c.decodeWords = Join(r[183], r[184]);
  c.oldest = {r[189], r[190], r[191]};
  // Registers 192 and 193 serve both this position and c.end. Which reading applies depends on
  // Ring(), so check that before using either.
  c.oldestPosition = Join(r[192], r[193]);
  c.end = {r[192], r[193], r[194]};
  return c;
}

int LoggerStateResult(uint8_t state) {
  switch (state & 3) {
    case 1: return kCollectMemoryMissing;
    case 2: return kCollectClockMissing;
    case 3: return kCollectClockAndMemoryMissing;
    default: return kCollectDone;
  }
}

// Must branch as ScaleSample does, or a value is shown with the wrong number of decimals. Type 18
// with rangeDecimals 2 gives 2 here, and there turns 1234 into 12.34.
uint8_t ChannelDecimals(const LoggerChannelConfig& channel, uint16_t firmware) {
  const uint8_t t = channel.inputType;
  if (t <= 7) return TenthsFirmware(firmware) && channel.decimalPoint ? 1 : 0;
  if (t == 8 || t == 17) return 1;
  if (t == 18 || t == 19) return channel.rangeDecimals;
  return 0;
}

float ScaleSample(const LoggerChannelConfig& channel, uint16_t firmware, uint16_t word) {
  static constexpr double kPowers[] = {1, 10, 100, 1000};
  const double raw = static_cast<int16_t>(word);
  const uint8_t t = channel.inputType;
  // With decimalPoint set, raw 253 becomes 25.3 on firmware 202 but stays 253 on 210.
  if (t <= 7) return static_cast<float>(TenthsFirmware(firmware) && channel.decimalPoint ? raw * 0.1 : raw);
  if (t == 8 || t == 17) return static_cast<float>(raw * 0.1);
  if (t == 18 || t == 19) return static_cast<float>(raw / kPowers[channel.rangeDecimals & 3]);
  return static_cast<float>(raw);
}

double LoggerDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  DateTimeFields f;
  f.year = std::clamp(year, 1, 9999);
  f.month = std::clamp(month, 1, 12);
  // Needs the year and month already clamped, since they set the month's length: day 31 in
  // February 2001 becomes 28.
  f.day = std::clamp(day, 1, DaysInMonth(f.year, f.month));
  f.hour = std::clamp(hour, 0, 23);
  f.minute = std::clamp(minute, 0, 59);
  f.second = std::clamp(second, 0, 59);
  f.millisecond = std::clamp(millisecond, 0, 999);
  return EncodeDateTime(f).value_or(0.0);
}

double LoggerClockTime(const LoggerClock& c) {
  // Words 0x1E05, 0x0C0F, 0x0603 give minute 5, second 30, hour 12, day 15, month 6 and year 1998
  // + 3: 15 June 2001, 12:05:30.
  return LoggerDateTime(1998 + Low(c[2]), High(c[2]), Low(c[1]), High(c[1]), Low(c[0]), High(c[0]));
}

double RunHeaderTime(uint16_t w1, uint16_t w2, uint16_t w3, double now) {
  const DateTimeFields today = DecodeDateTime(now);
  const int month = std::max<int>(Low(w3), 1);
  // The header words carry no year. A month later than the current one is taken from last year:
  // read in March 2004, month 12 is December 2003 and month 2 is February 2004.
  const int year = today.month < month ? today.year - 1 : today.year;
  return LoggerDateTime(year, month, High(w3), Low(w2), High(w2), Low(w1), High(w1) * 100);
}

void FillRecordFromConfig(const LoggerConfig& c, Device& record) {
  record.FirmwareVersion = c.firmware;
  record.SerialNumber = c.serialNumber;
  record.ChannelCount = static_cast<uint8_t>(c.EnabledCount());
  record.Title = c.title;
  // Disabled channels are filled too, so the index remains the channel number although
  // ChannelCount counts just the enabled ones.
  for (int k = 0; k < kLoggerChannels; ++k) {
    const auto& ch = c.channels[k];
    record.InputType[k] = ch.inputType;
    record.Fahrenheit[k] = ch.fahrenheit ? 1 : 0;
    record.LowerLimit[k] = ch.lowerLimit;
    record.UpperLimit[k] = ch.upperLimit;
    record.Tag[k] = ch.tag;
    record.Unit[k] = ch.unit;
    record.DecimalPoint[k] = ch.decimalPoint ? 1 : 0;
    record.Decimals[k] = ChannelDecimals(ch, c.firmware);
    record.Multiplier[k] = static_cast<int16_t>(ch.multiplier);
  }
  record.Interval = c.IntervalDays();
  // A time that does not apply is left as the record had it: FirstTime in mode 2 without a ring,
  // LastTime with one, where the registers behind c.end also form oldestPosition.
  if (c.mode != 2 || c.Ring()) record.FirstTime = LoggerClockTime(c.start);
  if (!c.Ring()) record.LastTime = LoggerClockTime(c.end);
}

std::vector<MemoryBlock> PlanMemoryBlocks(uint32_t wordsInUse, uint32_t memorySize) {
  // Summed in 64 bits, because adding the margin to a count near the 32-bit limit would wrap to a
  // tiny total. The total never exceeds memorySize, and a size of 0 gives no blocks.
  const uint64_t wanted = static_cast<uint64_t>(wordsInUse) + kMemoryMargin;
  const uint64_t total = wanted < memorySize ? wanted : memorySize;
  std::vector<MemoryBlock> blocks;
  blocks.reserve(static_cast<size_t>((total + kMemoryBlockWords - 1) / kMemoryBlockWords));
  // The last block takes what remains: with blocks of 100 words, a total of 250 would give 100,
  // 100 and 50.
  for (uint64_t at = 0; at < total; at += kMemoryBlockWords)
    blocks.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(std::min<uint64_t>(kMemoryBlockWords, total - at))});
  return blocks;
}

}  // namespace ostrevia
