/*
 * Saves a history record as a legacy file, converting each float value to the 16-bit count that
 * file stores. WriteLegacyHistoryFile begins a replacement, LegacySaveFile supplies the tags and
 * units, and the stream overload of WriteLegacyHistory encodes header, pen records and sample rows
 * into one buffer that it writes out in pieces. SavedSampleCount picks the slot whose times stamp
 * the rows. Only the commit after a complete write puts the new file in place.
 */
#include "history/legacy_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/ole_datetime.h"
#include "history/history_file.h"
#include "history/history_format.h"

namespace ostrevia {

using namespace history;

int16_t LegacyRawValue(float value, uint8_t decimals, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  if (value == kNoValue) return kNoValueRaw;
  const double scale = std::pow(10.0, decimals);
  const double exact = static_cast<double>(value) * scale;
  // A value that a raw count reads back as exactly is written as that count. Truncating the scaled
  // float alone would lose one count for many of them (32.767 with 3 decimals gives 32766).
  const double nearest = std::nearbyint(exact);
  // The strict bound keeps this cast within -32767..32767 and turns NaN away; -32768 takes the
  // truncating path below. 1.26 with 1 decimal has nearest 13, but 1.3 is not 1.26, so it falls
  // through and is stored as 12.
  if (std::fabs(nearest) < 32768.0 && static_cast<float>(nearest / scale) == value) {
    return static_cast<int16_t>(nearest);
  }
  const auto scaled = static_cast<float>(exact);
  const double whole = std::trunc(static_cast<double>(scaled));
  if (!CountFits(whole)) {
    // Beyond what a count holds (NaN fails the test too): no value, never the low 16 bits.
    if (outOfRange) *outOfRange = !std::isnan(scaled);
    return kNoValueRaw;
  }
  return static_cast<int16_t>(whole);
}

const std::string& SavedTypeText(const Device& record) {
  return !record.TypeName.empty() ? record.TypeName : record.DriverName;
}

HeaderFields SavedHeader(const Device& record) {
  HeaderFields header;
  header.TypeText = SavedTypeText(record);
  header.Title = record.Title;
  header.FirmwareVersion = static_cast<int16_t>(record.FirmwareVersion);
  header.SerialNumber = record.SerialNumber;
  const DateTimeFields interval = DecodeDateTime(record.Interval);
  header.Hours = static_cast<uint16_t>(interval.hour);
  header.Minutes = static_cast<uint16_t>(interval.minute);
  header.Seconds = static_cast<uint16_t>(interval.second);
  header.Milliseconds = static_cast<uint16_t>(interval.millisecond);
  return header;
}

SavedSamples SavedSampleCount(const Device& record, int slots) {
  SavedSamples saved;
  for (int k = 1; k < slots; ++k) {
    // The strict comparison keeps the lowest slot on a tie: counts 5, 8, 8 give slot 1.
    if (record.SampleCount[k] > record.SampleCount[saved.drivingSlot]) saved.drivingSlot = k;
  }
  const auto driving = static_cast<size_t>(saved.drivingSlot);
  // Rows are capped at the times really held, so indexing Times by row stays in range; without a
  // times array for the slot the count stays 0.
  if (driving < record.Times.size()) saved.count = std::min<size_t>(record.SampleCount[driving], record.Times[driving].size());
  return saved;
}

bool WriteLegacyHistory(const LegacyHistoryFile& file, const Device& record, HistoryStream& out,
                        std::string* error, std::vector<CountOverflow>* overflows) {

  constexpr size_t kFlushAt = 1 << 20;
  std::vector<uint8_t> bytes(kLegacyHeaderSize + kLegacySlots * kPenRecordSize);
  // Room for a nearly full buffer plus one more row, so no resize in the sample loop reallocates.
  bytes.reserve(kFlushAt + kLegacySampleSize + bytes.size());
  EncodeHeaderFields(bytes.data(), SavedHeader(record));
  for (int k = 0; k < kLegacySlots; ++k) {
    PenRecord pen;
    pen.Used = record.SampleCount[k] != 0 ? 1 : 0;
    pen.TypeText = SavedTypeText(record);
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
  const auto [driving, samples] = SavedSampleCount(record, kLegacySlots);

  std::array<bool, kLegacySlots> overflowed{};
  for (size_t i = 0; i < samples; ++i) {
    const size_t at = bytes.size();
    bytes.resize(at + kLegacySampleSize);
    uint8_t* sample = bytes.data() + at;
    PutF64(sample, record.Times[driving][i]);
    for (int k = 0; k < kLegacySlots; ++k) {
      bool outOfRange = false;
      // A slot with no value at row i gets count 0, not the no-value count, and is not reported as
      // an overflow.
      const int16_t raw =
          HasValueAt(record, k, i) ? LegacyRawValue(record.Values[k][i], record.Decimals[k], &outOfRange) : 0;
      if (outOfRange && !overflowed[k]) {
        overflowed[k] = true;
        if (overflows) overflows->push_back({k, record.Tag[k], record.Times[driving][i]});
      }
      // Eight bytes of time come first, then four per slot: slot 2 has its count at offset 16 and
      // a zero at 18.
      PutI16(sample + 8 + 4 * k, raw);
      PutI16(sample + 10 + 4 * k, 0);
    }
    if (bytes.size() >= kFlushAt) {
      if (!out.Write(bytes.data(), bytes.size(), error)) return false;
      bytes.clear();
    }
  }
  // Sends what the last flush left; for a record without samples this is the header and pen
  // records alone.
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
                        std::string* error, std::vector<CountOverflow>* overflows) {
  // The temporary file object lives to the end of this statement, so its texts outlast the write.
  return WriteLegacyHistory(*LegacySaveFile(fileName, record), record, replacement.Stream(), error, overflows);
}

bool WriteLegacyHistoryFile(const std::string& fileName, const Device& record, std::string* error,
                            std::vector<CountOverflow>* overflows) {
  FileReplacement replacement;
  // The order matters: a failed begin or write ends the chain before Commit is reached.
  return replacement.Begin(fileName, error) && WriteLegacyHistory(replacement, fileName, record, error, overflows) &&
         replacement.Commit(error);
}

}  // namespace ostrevia
