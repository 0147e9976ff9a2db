#include "history/legacy_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ole_datetime.h"
#include "history/history_file.h"
#include "history/history_format.h"

namespace ostrevia {

using namespace history;

int16_t LegacyRawValue(float value, uint8_t decimals) {
  if (value == kNoValue) return kNoValueRaw;
  const double scale = std::pow(10.0, decimals);
  const double exact = static_cast<double>(value) * scale;
  // A value that a raw count reads back as exactly is written as that count. Truncating the scaled
  // float alone would lose one count for many of them (32.767 with 3 decimals gives 32766).
  const double nearest = std::nearbyint(exact);
  if (std::fabs(nearest) < 32768.0 && static_cast<float>(nearest / scale) == value) {
    return static_cast<int16_t>(nearest);
  }
  const auto scaled = static_cast<float>(exact);
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18f) return kNoValueRaw;
  const auto whole = static_cast<int64_t>(scaled);  // truncates toward zero
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFF));
}

bool WriteLegacyHistory(const LegacyHistoryFile& file, const Device& record, HistoryStream& out,
                        std::string* error) {

  constexpr size_t kFlushAt = 1 << 20;
  std::vector<uint8_t> bytes(kLegacyHeaderSize + kLegacySlots * kPenRecordSize);
  bytes.reserve(kFlushAt + kLegacySampleSize + bytes.size());
  HeaderFields header;
  header.TypeText = record.TypeName;
  header.Title = record.Title;
  header.FirmwareVersion = static_cast<int16_t>(record.FirmwareVersion);
  header.SerialNumber = record.SerialNumber;
  const DateTimeFields interval = DecodeDateTime(record.Interval);
  header.Hours = static_cast<uint16_t>(interval.hour);
  header.Minutes = static_cast<uint16_t>(interval.minute);
  header.Seconds = static_cast<uint16_t>(interval.second);
  header.Milliseconds = static_cast<uint16_t>(interval.millisecond);
  EncodeHeaderFields(bytes.data(), header);
  for (int k = 0; k < kLegacySlots; ++k) {
    PenRecord pen;
    pen.Used = record.SampleCount[k] != 0 ? 1 : 0;
    pen.TypeText = record.TypeName;
    pen.DeviceLabel = file.DeviceLabels[k];
    pen.ParameterName = file.ParameterNames[k];
    pen.Tag = file.Tags[k];
    pen.Unit = file.Units[k];
    pen.Decimals = record.Decimals[k];
    pen.InputType = record.InputType[k];
    pen.LowerLimit = record.LowerLimit[k];
    pen.UpperLimit = record.UpperLimit[k];
    pen.Multiplier = record.Multiplier[k];
    EncodePenRecord(bytes.data() + kLegacyHeaderSize + k * kPenRecordSize, pen);
  }

  // The driving slot gives the time stamps; every slot gives its value number i.
  int driving = 0;
  for (int k = 1; k < kLegacySlots; ++k) {
    if (record.SampleCount[k] > record.SampleCount[driving]) driving = k;
  }
  size_t samples = record.SampleCount[driving];
  if (static_cast<size_t>(driving) >= record.Times.size()) samples = 0;
  else samples = std::min(samples, record.Times[driving].size());

  for (size_t i = 0; i < samples; ++i) {
    const size_t at = bytes.size();
    bytes.resize(at + kLegacySampleSize);
    uint8_t* sample = bytes.data() + at;
    PutF64(sample, record.Times[driving][i]);
    for (int k = 0; k < kLegacySlots; ++k) {
      const int16_t raw = HasValueAt(record, k, i) ? LegacyRawValue(record.Values[k][i], record.Decimals[k]) : 0;
      PutI16(sample + 8 + 4 * k, raw);
      PutI16(sample + 10 + 4 * k, 0);
    }
    if (bytes.size() >= kFlushAt) {
      if (!out.Write(bytes.data(), bytes.size(), error)) return false;
      bytes.clear();
    }
  }
  return out.Write(bytes.data(), bytes.size(), error);
}

std::unique_ptr<LegacyHistoryFile> LegacySaveFile(const std::string& fileName, const Device& record) {
  LegacyHistoryFileSource source;
  for (int k = 0; k < kLegacySlots; ++k) {
    if (record.SampleCount[k] != 0) {
      source.Tags[k] = record.Tag[k];
      source.Units[k] = record.Unit[k];
    }
  }
  source.FileName = fileName;
  return LegacyHistoryFile::Create(source, kOpenRead, nullptr);
}

bool WriteLegacyHistory(FileReplacement& replacement, const std::string& fileName, const Device& record,
                        std::string* error) {
  return WriteLegacyHistory(*LegacySaveFile(fileName, record), record, replacement.Stream(), error);
}

bool WriteLegacyHistoryFile(const std::string& fileName, const Device& record, std::string* error) {
  FileReplacement replacement;
  return replacement.Begin(fileName, error) && WriteLegacyHistory(replacement, fileName, record, error) &&
         replacement.Commit(error);
}

}  // namespace ostrevia
