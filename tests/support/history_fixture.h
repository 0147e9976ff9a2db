#pragma once
// Test fixtures for history files, built byte by byte from the file layout (independently of the
// program's own writers): a header, the pen records and samples, in the current or the legacy format.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace ostrevia::fixture {

// Texts are given as the bytes that go on disk (Windows-1252), e.g. "Medi\xE7\xE3o".
struct FixturePen {
  uint8_t used = 1;
  std::string type, label, parameter, tag, unit;
  uint8_t decimals = 0;
  uint16_t inputType = 0;
  int16_t lower = 0, upper = 0, multiplier = 0;
};

class HistoryFixture {
 public:
  enum Format { kCurrent, kLegacy };
  explicit HistoryFixture(Format format = kCurrent) : format_(format) {}

  int Slots() const { return format_ == kCurrent ? 20 : 16; }
  size_t HeaderSize() const { return format_ == kCurrent ? 84 : 70; }
  size_t SampleSize() const { return 8 + 4 * static_cast<size_t>(Slots()); }
  size_t PrefixSize() const { return HeaderSize() + 98 * static_cast<size_t>(Slots()); }

  HistoryFixture& Version(std::string text) { version_ = std::move(text); return *this; }
  HistoryFixture& Type(std::string text) { type_ = std::move(text); return *this; }
  HistoryFixture& Title(std::string text) { title_ = std::move(text); return *this; }
  HistoryFixture& Serial(std::string text) { serial_ = std::move(text); return *this; }
  HistoryFixture& Firmware(int16_t version) { firmware_ = version; return *this; }
  HistoryFixture& Interval(uint16_t h, uint16_t m, uint16_t s, uint16_t ms = 0) {
    interval_ = {h, m, s, ms};
    return *this;
  }
  // slot is 1-based; slots not given are written as records of zeros.
  HistoryFixture& Pen(int slot, FixturePen pen);
  // One sample: raw values of slots 1.. in order (slots not given: 0), alarm states likewise (current
  // format only; slots not given: 0).
  HistoryFixture& Sample(double time, std::initializer_list<int16_t> raws, std::initializer_list<int16_t> alarms = {});
  // A sample whose time stamp is given as its 8 bytes.
  HistoryFixture& SampleBits(uint64_t timeBits, std::initializer_list<int16_t> raws);
  // An embedded header block: this fixture's header and pen records, again, among the samples.
  HistoryFixture& EmbeddedHeader();
  // Any bytes after what came before (a cut sample, garbage).
  HistoryFixture& Raw(std::vector<uint8_t> bytes);

  // Header and pen records, then everything added, in order.
  std::vector<uint8_t> Bytes() const;
  std::vector<uint8_t> Prefix() const;  // header and pen records only
  void WriteTo(const std::string& path) const;

 private:
  Format format_;
  std::string version_ = "Vers\xE3o - 1.60";
  std::string type_, title_, serial_;
  int16_t firmware_ = 0;
  std::array<uint16_t, 4> interval_{0, 0, 5, 0};
  std::array<FixturePen, 20> pens_{};
  std::array<bool, 20> given_{};
  std::vector<std::vector<uint8_t>> body_;  // samples and blocks, in order; an empty entry is a header block
};

// Empty when the two are equal; otherwise their sizes and the first offset where they differ.
std::string ByteDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected);

// The OLE date of a calendar date and time, computed here from first principles.
double OleDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);

}  // namespace ostrevia::fixture
