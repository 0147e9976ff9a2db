/*
 * Builds history files in memory from settings, pens and samples, and offers helpers to compare
 * bytes and compute dates. Setters only store values, while each sample is encoded at once into an
 * entry of `body_`. Bytes lays out the prefix and then the entries in the order they were added,
 * and WriteTo saves that. Numbers are written low byte first, whatever the machine's own order.
 */
#include "support/history_fixture.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ostrevia::fixture {
namespace {

void U16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void I16(std::vector<uint8_t>& out, int16_t v) { U16(out, static_cast<uint16_t>(v)); }
void Bits64(std::vector<uint8_t>& out, uint64_t bits) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
// A text field of n bytes: the bytes, then zeros to the end (cut to n - 1 bytes).
void Text(std::vector<uint8_t>& out, const std::string& text, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(i < text.size() && i + 1 < n ? static_cast<uint8_t>(text[i]) : 0);
}
void Zeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

}  // namespace

HistoryFixture& HistoryFixture::Pen(int slot, FixturePen pen) {
  // `at` throws for a slot outside 1 to 20: slot 0 wraps to a huge index. In the legacy format
  // slots 17 to 20 are stored but not written, as Prefix stops at 16.
  pens_.at(static_cast<size_t>(slot - 1)) = std::move(pen);
  given_.at(static_cast<size_t>(slot - 1)) = true;
  return *this;
}

HistoryFixture& HistoryFixture::Sample(double time, std::initializer_list<int16_t> raws,
                                       std::initializer_list<int16_t> alarms) {
  uint64_t bits;
  std::memcpy(&bits, &time, 8);
  // Adds the sample with its alarms at zero; the loop below then patches them in that last entry.
  SampleBits(bits, raws);
  auto& sample = body_.back();
  size_t k = 0;
  for (int16_t alarm : alarms) {
    if (format_ == kCurrent) {
      // After the 8 bytes of time each slot takes 4, raw value then alarm. The third alarm (k = 2)
      // goes to bytes 18 and 19.
      sample[10 + 4 * k] = static_cast<uint8_t>(static_cast<uint16_t>(alarm) & 0xFF);
      sample[11 + 4 * k] = static_cast<uint8_t>(static_cast<uint16_t>(alarm) >> 8);
    }
    ++k;
  }
  return *this;
}

HistoryFixture& HistoryFixture::SampleBits(uint64_t timeBits, std::initializer_list<int16_t> raws) {
  std::vector<uint8_t> sample;
  Bits64(sample, timeBits);
  auto raw = raws.begin();
  for (int k = 0; k < Slots(); ++k) {
    // Raw values beyond the last slot are ignored.
    I16(sample, raw != raws.end() ? *raw++ : 0);
    I16(sample, 0);
  }
  body_.push_back(std::move(sample));
  return *this;
}

HistoryFixture& HistoryFixture::EmbeddedHeader() {
  body_.emplace_back();
  return *this;
}

HistoryFixture& HistoryFixture::Raw(std::vector<uint8_t> bytes) {
  // Empty bytes are dropped because an empty entry would come out of Bytes as a header block.
  if (!bytes.empty()) body_.push_back(std::move(bytes));
  return *this;
}

std::vector<uint8_t> HistoryFixture::Prefix() const {
  std::vector<uint8_t> out;
  if (format_ == kCurrent) Text(out, version_, 14);
  Text(out, type_, 20);
  Text(out, title_, 20);
  I16(out, firmware_);
  Text(out, serial_, 20);
  for (uint16_t part : interval_) U16(out, part);
  for (int k = 0; k < Slots(); ++k) {
    if (!given_[k]) {
      // The same size as a given pen's record: 1 + 3 * 20 + 2 * 10 + 7 + 1 + 1 + 2 + 3 * 2 = 98.
      Zeros(out, 98);
      continue;
    }
    const FixturePen& pen = pens_[k];
    out.push_back(pen.used);
    Text(out, pen.type, 20);
    Text(out, pen.label, 20);
    Text(out, pen.parameter, 20);
    Text(out, pen.tag, 10);
    Text(out, pen.unit, 10);
    Zeros(out, 1 + 6);
    out.push_back(pen.decimals);
    Zeros(out, 1);
    U16(out, pen.inputType);
    I16(out, pen.lower);
    I16(out, pen.upper);
    I16(out, pen.multiplier);
  }
  // Guards the layout when a field is changed: 84 + 20 * 98 = 2044 bytes for the current format,
  // 70 + 16 * 98 = 1638 for the legacy one.
  if (out.size() != PrefixSize()) throw std::logic_error("history fixture: prefix size");
  return out;
}

std::vector<uint8_t> HistoryFixture::Bytes() const {
  std::vector<uint8_t> out = Prefix();
  for (const auto& part : body_) {
    if (part.empty()) {
      // Made now and not when EmbeddedHeader was called, so settings changed after that call show
      // in the embedded block too.
      const std::vector<uint8_t> block = Prefix();
      out.insert(out.end(), block.begin(), block.end());
    } else {
      out.insert(out.end(), part.begin(), part.end());
    }
  }
  return out;
}

void HistoryFixture::WriteTo(const std::string& path) const { WriteBytes(path, Bytes()); }

std::string ByteDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected) {
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  std::string text = "got " + std::to_string(got.size()) + " bytes, expected " + std::to_string(expected.size()) +
                     "; first difference at offset " + std::to_string(at);
  // When one is the start of the other there is no byte pair to show: 3 bytes against the same 3
  // and 2 more differ at offset 3.
  if (at < got.size() && at < expected.size()) {
    text += ": got " + std::to_string(got[at]) + ", expected " + std::to_string(expected[at]);
  }
  return text;
}

double OleDate(int year, int month, int day, int hour, int minute, int second, int ms) {
  // Days since 30/12/1899 by counting whole years and months.
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  static constexpr int kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  long days = 1;  // 31/12/1899 is day 1, 01/01/1900 day 2
  for (int y = 1900; y < year; ++y) days += leap(y) ? 366 : 365;
  // The leap day counts only once February is past: 01/03/1900 is 1 + 31 + 28 + 1 = 61, as 1900 is
  // no leap year.
  for (int m = 1; m < month; ++m) days += kMonth[m - 1] + (m == 2 && leap(year) ? 1 : 0);
  days += day;
  if (year < 1900) throw std::logic_error("OleDate: years from 1900 only");
  // The time is the day's fraction: 01/01/1901 at 12:00 is 1 + 365 + 1 + 0.5 = 367.5.
  return static_cast<double>(days) + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / 86400000.0;
}

}  // namespace ostrevia::fixture
