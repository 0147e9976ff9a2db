/*
 * Translates pen records and header fields between their fixed byte layout and structs, and words
 * the message about values that did not fit. Each decoder and its encoder share the same offset
 * constants, so a changed offset moves reading and writing together. Texts go through GetText and
 * PutText, which also convert the character set. No length is passed for a record or header: the
 * caller must supply the whole of it.
 */
#include "history/history_format.h"

#include <algorithm>

#include "base/ole_datetime.h"
#include "base/text_codec.h"

namespace ostrevia::history {

std::string GetText(const uint8_t* field, size_t size) {
  const auto* begin = reinterpret_cast<const char*>(field);
  const auto* end = static_cast<const char*>(std::memchr(begin, 0, size));
  return Cp1252ToUtf8(std::string_view(begin, end ? static_cast<size_t>(end - begin) : size));
}

void PutText(uint8_t* field, size_t size, std::string_view text) {
  std::memset(field, 0, size);
  // With size 0, size - 1 below would wrap to the largest size_t and the copy would run past the
  // field.
  if (size == 0) return;
  const std::string bytes = Utf8ToCp1252(text);
  // The cut is made after the conversion, on one-byte characters, so it splits none: 25 characters
  // in a 20-byte field keep 19 and a zero.
  const size_t n = std::min(bytes.size(), size - 1);
  std::memcpy(field, bytes.data(), n);
}

// Pen record offsets.
namespace {
constexpr size_t kPenUsed = 0, kPenType = 1, kPenLabel = 21, kPenParameter = 41, kPenTag = 61, kPenUnit = 71;
// Bytes 81 to 87 and byte 89 belong to no field here: decoding ignores them and encoding writes
// them as zero. The multiplier ends at 96 + 2 = 98, the record size.
constexpr size_t kPenDecimals = 88, kPenInputType = 90, kPenLower = 92, kPenUpper = 94, kPenMultiplier = 96;
// Header offsets from the device type text.
constexpr size_t kHdrType = 0, kHdrTitle = 20, kHdrFirmware = 40, kHdrSerial = 42;
constexpr size_t kHdrHours = 62, kHdrMinutes = 64, kHdrSeconds = 66, kHdrMilliseconds = 68;
}  // namespace

PenRecord DecodePenRecord(const uint8_t* p) {
  PenRecord pen;
  pen.Used = p[kPenUsed];
  pen.TypeText = GetText(p + kPenType, kTypeTextSize);
  pen.DeviceLabel = GetText(p + kPenLabel, kLabelSize);
  pen.ParameterName = GetText(p + kPenParameter, kParameterSize);
  pen.Tag = GetText(p + kPenTag, kTagSize);
  pen.Unit = GetText(p + kPenUnit, kUnitSize);
  pen.Decimals = p[kPenDecimals];
  pen.InputType = GetU16(p + kPenInputType);
  pen.LowerLimit = GetI16(p + kPenLower);
  pen.UpperLimit = GetI16(p + kPenUpper);
  pen.Multiplier = GetI16(p + kPenMultiplier);
  return pen;
}

void EncodePenRecord(uint8_t* p, const PenRecord& pen) {
  std::memset(p, 0, kPenRecordSize);
  p[kPenUsed] = pen.Used;
  PutText(p + kPenType, kTypeTextSize, pen.TypeText);
  PutText(p + kPenLabel, kLabelSize, pen.DeviceLabel);
  PutText(p + kPenParameter, kParameterSize, pen.ParameterName);
  PutText(p + kPenTag, kTagSize, pen.Tag);
  PutText(p + kPenUnit, kUnitSize, pen.Unit);
  p[kPenDecimals] = pen.Decimals;
  PutU16(p + kPenInputType, pen.InputType);
  PutI16(p + kPenLower, pen.LowerLimit);
  PutI16(p + kPenUpper, pen.UpperLimit);
  PutI16(p + kPenMultiplier, pen.Multiplier);
}

HeaderFields DecodeHeaderFields(const uint8_t* p) {
  HeaderFields h;
  h.TypeText = GetText(p + kHdrType, kTypeTextSize);
  h.Title = GetText(p + kHdrTitle, kTitleSize);
  h.FirmwareVersion = GetI16(p + kHdrFirmware);
  h.SerialNumber = GetText(p + kHdrSerial, kSerialSize);
  h.Hours = GetU16(p + kHdrHours);
  h.Minutes = GetU16(p + kHdrMinutes);
  h.Seconds = GetU16(p + kHdrSeconds);
  h.Milliseconds = GetU16(p + kHdrMilliseconds);
  return h;
}

void EncodeHeaderFields(uint8_t* p, const HeaderFields& h) {
  std::memset(p, 0, kLegacyHeaderSize);
  PutText(p + kHdrType, kTypeTextSize, h.TypeText);
  PutText(p + kHdrTitle, kTitleSize, h.Title);
  PutI16(p + kHdrFirmware, h.FirmwareVersion);
  PutText(p + kHdrSerial, kSerialSize, h.SerialNumber);
  PutU16(p + kHdrHours, h.Hours);
  PutU16(p + kHdrMinutes, h.Minutes);
  PutU16(p + kHdrSeconds, h.Seconds);
  PutU16(p + kHdrMilliseconds, h.Milliseconds);
}

void EncodeCurrentHeader(uint8_t* p, const HeaderFields& header) {
  PutText(p, kVersionSize, kVersionText);
  // The 13 version characters and their zero fill 14 bytes, so the common fields end at 14 + 70 =
  // 84.
  EncodeHeaderFields(p + kVersionSize, header);
}

bool IsValidInterval(const HeaderFields& h) {
  // The fields are unsigned, so upper bounds are enough; an interval of all zeros passes.
  return h.Hours < 24 && h.Minutes < 60 && h.Seconds < 60 && h.Milliseconds < 1000;
}

std::string CountOverflowMessage(const std::string& fileName, const CountOverflow& o) {
  // The message counts pens from 1: slot 0 is shown as "pena 1".
  std::string pen = "pena " + std::to_string(o.Slot + 1);
  if (!o.Pen.empty()) pen += " (" + o.Pen + ")";
  return "Valores fora do que o arquivo histórico \"" + fileName + "\" comporta: " + pen + " desde " +
         DateToText(o.FirstTime) + " " + TimeToText(o.FirstTime) + "; foram gravados sem valor.";
}

}  // namespace ostrevia::history
