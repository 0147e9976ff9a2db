#pragma once
// Byte layout of history files, current (20 slots, begins with a version text) and legacy (16 slots).
// Every field is read and written one by one, little-endian; texts are Windows-1252 on disk, zero
// terminated inside their field, UTF-8 in memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrevia::history {

inline constexpr size_t kCurrentHeaderSize = 84;
inline constexpr size_t kLegacyHeaderSize = 70;
inline constexpr size_t kPenRecordSize = 98;
inline constexpr int kCurrentSlots = 20;
inline constexpr int kLegacySlots = 16;
inline constexpr size_t kCurrentSampleSize = 8 + 4 * kCurrentSlots;  // 88
inline constexpr size_t kLegacySampleSize = 8 + 4 * kLegacySlots;    // 72
// An embedded header block: a header and its pen records inside the samples of a file.
inline constexpr size_t kCurrentBlockSize = kCurrentHeaderSize + kCurrentSlots * kPenRecordSize;  // 2044
inline constexpr size_t kLegacyBlockSize = kLegacyHeaderSize + kLegacySlots * kPenRecordSize;     // 1638

// The version text the recorder writes, in UTF-8; its first 9 characters mark the current format.
inline constexpr std::string_view kVersionText = "Versão - 1.60";
// "Versão - " in Windows-1252.
inline constexpr std::string_view kVersionMark = "Vers\xE3o - ";

// Text field sizes (bytes, terminating zero included).
inline constexpr size_t kTypeTextSize = 20, kTitleSize = 20, kSerialSize = 20, kVersionSize = 14;
inline constexpr size_t kLabelSize = 20, kParameterSize = 20, kTagSize = 10, kUnitSize = 10;

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline double GetF64(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutF64(uint8_t* p, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The text of a field of `size` bytes: its bytes up to the first zero (the whole field when it has
// none), converted to UTF-8.
std::string GetText(const uint8_t* field, size_t size);
// Writes `text` (UTF-8) as Windows-1252, cut to size - 1 bytes, zero filled to the field's end.
void PutText(uint8_t* field, size_t size, std::string_view text);

// One pen record (98 bytes, the same layout in both formats).
struct PenRecord {
  uint8_t Used = 0;
  std::string TypeText, DeviceLabel, ParameterName, Tag, Unit;
  uint8_t Decimals = 0;
  uint16_t InputType = 0;
  int16_t LowerLimit = 0, UpperLimit = 0, Multiplier = 0;
};
PenRecord DecodePenRecord(const uint8_t* p);
void EncodePenRecord(uint8_t* p, const PenRecord& pen);  // p: kPenRecordSize bytes, all written

// The header fields common to both formats (the current one has the version text before them).
struct HeaderFields {
  std::string TypeText, Title, SerialNumber;
  int16_t FirmwareVersion = 0;
  uint16_t Hours = 0, Minutes = 0, Seconds = 0, Milliseconds = 0;
};
// p points at the device type text: offset 14 of a current header, 0 of a legacy one.
HeaderFields DecodeHeaderFields(const uint8_t* p);
void EncodeHeaderFields(uint8_t* p, const HeaderFields& header);  // writes 70 bytes
// A current header: version text, then the common fields (84 bytes written).
void EncodeCurrentHeader(uint8_t* p, const HeaderFields& header);

// True when the interval fields form a time of day.
bool IsValidInterval(const HeaderFields& header);

// A sample value is stored as a signed 16-bit count (value x 10^decimals). A whole count outside
// -32768..32767 cannot be stored: it is written as no value, never as the number its low 16 bits make.
inline bool CountFits(double whole) { return whole >= -32768.0 && whole <= 32767.0; }

// A pen whose values did not fit its file as counts, for the one message the user gets about it.
struct CountOverflow {
  int Slot = 0;          // 0-based
  std::string Pen;       // the pen's tag, or its parameter name; may be empty
  double FirstTime = 0;  // the time stamp of the first sample written without its value
};
// "Valores fora do que o arquivo histórico "F" comporta: pena N (NOME) desde dd/mm/yyyy hh:nn:ss; ..."
std::string CountOverflowMessage(const std::string& fileName, const CountOverflow& overflow);

}  // namespace ostrevia::history
