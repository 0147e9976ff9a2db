/*
 * Turns register reads into channel values and logger information. Each read ends in ReadBlock,
 * which passes the request through the shared CmdPar. ReadDeviceValues asks the driver for the
 * read code, the first register and the offsets, then chooses by type name how to fetch and spread
 * the words. The information reads use fixed register numbers and go through ReadLoggerRegisters.
 * Channel values change only once their block has answered or its attempts are used up.
 */
#include "devices/device_reads.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/comm_status.h"
#include "base/ole_datetime.h"
#include "base/text_codec.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"

namespace ostrevia {
namespace {

// Code 3 reads at most 125 registers.
constexpr int kMaxBlockWords = 125;

// Up to three attempts of one read into words (room for count words).
bool ReadBlock(uint8_t address, int function, uint32_t start, int count, uint16_t* words) {
  // The request is filled in again for each attempt, and Dest is cleared after each, so the shared
  // CmdPar keeps no pointer to the caller's buffer once this returns.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    CmdPar.Address = address;
    CmdPar.Function = static_cast<uint16_t>(function);
    CmdPar.Start = start;
    CmdPar.Count = static_cast<uint32_t>(count);
    CmdPar.Dest = words;
    const int failed = ReadWords();
    CmdPar.Dest = nullptr;
    if (failed == 0) return true;
  }
  return false;
}

bool NoDriver() {
  CommStatus = kStatusNoDriver;
  return false;
}

// Going through int16_t restores the sign: 0xFFF6 becomes -10, not 65526.
float Signed16(uint16_t word) { return static_cast<float>(static_cast<int16_t>(word)); }

// ExactReading is cleared with the value, so an old counter cannot outlive its reading. Times is
// left alone. Channels first to n - 1 must have an element 0.
void MarkFrom(Device& device, int first, int n) {
  for (int k = first; k < n; ++k) {
    device.Values[k][0] = kNoValue;
    device.ExactReading[k].reset();
  }
}

void SetReading(Device& device, int k, float value, double time) {
  device.Values[k][0] = value;
  device.ExactReading[k].reset();
  device.Times[k][0] = time;
}

bool IsQcWord(int m) { return m >= 0 && m <= 3; }
// Each counter takes two words, so the one at 10 also uses word 11.
bool IsQcCounter(int m) { return m == 10 || m == 12 || m == 14 || m == 16; }

}  // namespace

bool ReadLoggerRegisters(const Device& device, uint32_t start, int count, uint16_t* words) {
  const int function = DriverCommandType(device.TypeName);
  if (function < 0) return NoDriver();
  return ReadBlock(device.SlaveAddress, function, start, count, words);
}

double TimeOfReading() {
  // With its milliseconds: two polls within one second are two readings, told apart by their times.
  return Now();
}

std::string TextFromWords(const uint16_t* words, int characters) {
  std::string bytes;
  for (int i = 0; i < characters; ++i) {
    const uint16_t word = words[i / 2];
    // Even positions take the high byte: the word 0x4142 gives "A", then "B".
    const char c = static_cast<char>(i % 2 == 0 ? word >> 8 : word & 0xFF);
    if (c == '\0') break;
    bytes.push_back(c);
  }
  return Cp1252ToUtf8(bytes);
}

int ReadDeviceValues(Device& device) {
  const std::string& type = device.TypeName;
  const int function = DriverCommandType(type);
  const int first = DriverInitReg(type);
  // Bounded by the storage the device has: one element per channel.
  int n = std::min(DriverChannelCount(type), static_cast<int>(device.ChannelCount));
  n = std::min(n, static_cast<int>(std::min(device.Values.size(), device.Times.size())));
  for (int k = 0; k < n; ++k) {
    // Cuts n at the first channel without an element, which also ends the loop. From here on,
    // element 0 of Values and Times exists for every k below n.
    if (device.Values[k].empty() || device.Times[k].empty()) n = k;
  }
  if (function < 0 || first < 0 || n <= 0) {
    NoDriver();
    return 1;
  }

  // Parameter names and their offsets, asked once per read.
  std::vector<int> offsets(n);
  for (int k = 0; k < n; ++k) {
    const auto name = DriverParamText(type, k + 1);
    // -1 marks a channel whose name or register the driver does not give; the branches below test
    // for it before using the offset as an index.
    offsets[k] = name ? DriverOffsetReg(type, *name) : -1;
  }

  if (type == "K740") {
    for (int k = 0; k < n; ++k) {
      // The sum is made in 64 bits, so a large offset cannot overflow before the range check.
      const int64_t reg = int64_t{first} + offsets[k];
      if (offsets[k] < 0 || reg > 0xFFFF) {  // a name the driver has no register for
        device.Values[k][0] = kNoValue;
        device.ExactReading[k].reset();
        continue;
      }
      uint16_t word = 0;
      if (!ReadBlock(device.SlaveAddress, function, static_cast<uint32_t>(reg), 1, &word)) {
        MarkFrom(device, k, n);
        return 1;
      }
      // Each channel is a request of its own here, so each gets its own time.
      SetReading(device, k, Signed16(word), TimeOfReading());
    }
    device.HasData = 1;
    return 0;
  }

  if (type == "K740_HUM") {
    const int half = n / 2;
    // A single channel makes half 0, and the block must still ask for at least one word.
    const int countA = std::max(half, 1);
    const int countB = std::min(n, kMaxBlockWords);
    std::vector<uint16_t> a(countA), b(countB);
    if (!ReadBlock(device.SlaveAddress, function, static_cast<uint32_t>(first), countA, a.data()) ||
        !ReadBlock(device.SlaveAddress, function, static_cast<uint32_t>(half + 1), countB, b.data())) {
      MarkFrom(device, 0, n);
      return 1;
    }
    // Slots whose word was not read keep the marker. With n = 3, block A has one word, so
    // values[1] stays kNoValue while values[2] comes from block B.
    std::array<float, 4> values{kNoValue, kNoValue, kNoValue, kNoValue};
    for (int i = 0; i < 2; ++i) {
      if (i < countA) values[i] = Signed16(a[i]);
      if (i < countB) values[2 + i] = Signed16(b[i]);
    }
    const double time = TimeOfReading();
    for (int k = 0; k < n; ++k) SetReading(device, k, k < 4 ? values[k] : kNoValue, time);
    device.HasData = 1;
    return 0;
  }

  const bool qc = type == "Vextrano_QC";
  int count = n;
  if (qc) {
    // The block must reach every word the offsets name, the counters' low words included.
    for (const int m : offsets) {
      // With n = 8 and a counter at offset 16, count grows to 18, so words[16] and words[17] both
      // exist when the values are taken out below.
      if (IsQcWord(m)) count = std::max(count, m + 1);
      if (IsQcCounter(m)) count = std::max(count, m + 2);
    }
  }
  count = std::min(count, kMaxBlockWords);
  std::vector<uint16_t> words(count);
  if (!ReadBlock(device.SlaveAddress, function, static_cast<uint32_t>(first), count, words.data())) {
    MarkFrom(device, 0, n);
    return 1;
  }
  const double time = TimeOfReading();
  for (int k = 0; k < n; ++k) {
    const int m = offsets[k];
    if (qc) {
      device.Times[k][0] = time;
      if (IsQcWord(m)) {
        device.Values[k][0] = Signed16(words[m]);
        device.ExactReading[k].reset();
      } else if (IsQcCounter(m)) {
        // A float rounds a count past 2^24; the count itself goes beside it.
        const uint32_t count = (uint32_t{words[m]} << 16) | words[m + 1];
        // The words 0x0100 and 0x0001 make 16777217; the float holds 16777216, while ExactReading
        // keeps the whole number.
        device.Values[k][0] = static_cast<float>(count);
        device.ExactReading[k] = count;
      }
    } else {
      // The bounds test must come before the index: it catches both the -1 of a missing offset and
      // an offset past the block.
      SetReading(device, k, m >= 0 && m < count ? Signed16(words[m]) : kNoValue, time);
    }
  }
  device.HasData = 1;
  return 0;
}

int ReadFirmwareVersion(const Device& device, std::string& version) {
  version.clear();
  uint16_t word = 0;
  if (!ReadLoggerRegisters(device, 199, 1, &word)) return 1;
  char text[8];
  // Pads to three digits, so 95 becomes "095". The largest word, 65535, needs six bytes with its
  // terminator and fits the buffer.
  std::snprintf(text, sizeof text, "%03d", word);
  version = text;
  return 0;
}

int ReadChannelEnables(const Device& device, std::array<bool, 8>& enabled) {
  // Cleared before the read, so a failure cannot leave the caller's earlier flags standing.
  enabled.fill(false);
  std::array<uint16_t, 8> words{};
  if (!ReadLoggerRegisters(device, 17, 8, words.data())) return 0;
  for (int k = 0; k < 8; ++k) enabled[k] = (words[k] & 0x80) != 0;
  return 1;
}

int ReadChannelInputType(const Device& device, int index, int& code) {
  code = 0;
  // A bad index is refused before any traffic, so CommStatus keeps its earlier value.
  if (index < 0 || index > 7) return 1;
  std::array<uint16_t, 8> words{};
  if (!ReadLoggerRegisters(device, 17, 8, words.data())) return 1;
  // The same word also carries the enable flag in bit 7, which the mask drops: 0x85 gives code 5.
  code = words[index] & 0x1F;
  return 0;
}

int ReadDeviceTag(const Device& device, std::string& tag) {
  tag.clear();
  std::array<uint16_t, 16> words{};
  if (!ReadLoggerRegisters(device, 76, 16, words.data())) return 1;
  tag = TextFromWords(words.data(), 16);
  return 0;
}

int ReadChannelTagUnit(const Device& device, int b, std::string& tag, std::string& unit, int& decimals) {
  tag.clear();
  unit.clear();
  decimals = 0;
  if (b < 0 || b > 7) return 1;
  std::array<uint16_t, 8> channels{};
  if (!ReadLoggerRegisters(device, 17, 8, channels.data())) return 1;
  std::array<uint16_t, 70> words{};
  if (!ReadLoggerRegisters(device, 84, 70, words.data())) return 1;
  // Tags and units take four words per channel, with the units starting 32 words in. For b = 2 the
  // tag is words 8 to 11 (registers 92 to 95) and the unit words 40 to 43 (registers 124 to 127).
  tag = TextFromWords(&words[4 * b], 8);
  unit = TextFromWords(&words[32 + 4 * b], 8);
  // Two bits per channel: for b = 2 the shift is 4, so 0x0030 gives 3 decimals.
  decimals = (words[68] >> (2 * b)) & 3;
  return 0;
}

std::string CommErrorText(int status) { return CommErrorPrefix() + std::to_string(status); }
// Builds on the shorter form, so both share one prefix.
std::string CommErrorText(int status, std::string_view device) {
  return CommErrorText(status) + " (" + std::string(device) + ")";
}

}  // namespace ostrevia
