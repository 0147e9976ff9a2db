/*
 * Lays a record out in one byte buffer and writes it to a stream in large pieces. The header and
 * the pen records go to fixed offsets at the front; the samples are appended behind them, each
 * with a time from one slot and a value and an alarm state for all slots. WriteCurrentHistoryFile
 * runs the same writer on a replacement file and commits it last.
 */
#include "history/current_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/file_replacement.h"
#include "base/ole_datetime.h"
#include "history/history_format.h"
#include "history/legacy_writer.h"

namespace ostrevia {

using namespace history;

namespace {

int16_t AlarmState(const Device& record, int k, size_t i) {
  if (!HasAlarmAt(record, k, i)) return kNoValueRaw;
  const float state = record.Alarms[k][i];
  // Tested before the conversion, since lrint has no usable result for NaN or infinity and a
  // larger state would not fit 16 bits.
  if (!std::isfinite(state) || std::fabs(state) > 32767.0f) return kNoValueRaw;
  return static_cast<int16_t>(std::lrint(state));
}

}  // namespace

bool WriteCurrentHistory(const Device& record, HistoryStream& out, std::string* error) {
  constexpr size_t kFlushAt = 1 << 20;
  std::vector<uint8_t> bytes(kCurrentBlockSize);
  // The size is checked after a sample is added, so the buffer can pass the flush size by one
  // sample; this reserve spares the loop any reallocation.
  bytes.reserve(kFlushAt + kCurrentSampleSize + bytes.size());
  const bool fromFile = record.FilePens.format != HistoryFilePens::Format::None;
  const std::string& typeText = SavedTypeText(record);
  EncodeCurrentHeader(bytes.data(), SavedHeader(record));
  for (int k = 0; k < kCurrentSlots; ++k) {
    const bool hasSamples = record.SampleCount[k] != 0;
    PenRecord pen;
    // A pen of the file stays in use even when the file held no samples for it.
    pen.Used = (fromFile && record.FilePens.Used[k] == 1) || hasSamples ? 1 : 0;
    // A record read from a file keeps the pen's own type text, even an empty one. Otherwise the
    // record's common text goes to the pens that have samples.
    pen.TypeText = fromFile ? record.FilePens.TypeTexts[k] : hasSamples ? typeText : std::string();
    pen.DeviceLabel = record.FilePens.DeviceLabels[k];
    pen.ParameterName = record.FilePens.ParameterNames[k];
    pen.Tag = record.Tag[k];
    pen.Unit = record.Unit[k];
    pen.Decimals = record.Decimals[k];
    pen.InputType = record.InputType[k];
    pen.LowerLimit = record.LowerLimit[k];
    pen.UpperLimit = record.UpperLimit[k];
    pen.Multiplier = record.Multiplier[k];
    EncodePenRecord(bytes.data() + kCurrentHeaderSize + k * kPenRecordSize, pen);
  }

  // The slot with the most samples gives the time stamps; every slot gives its sample number i.
  const auto [driving, samples] = SavedSampleCount(record, kCurrentSlots);

  for (size_t i = 0; i < samples; ++i) {
    const size_t at = bytes.size();
    bytes.resize(at + kCurrentSampleSize);
    // Taken after the resize, which could move the buffer.
    uint8_t* sample = bytes.data() + at;
    PutF64(sample, record.Times[driving][i]);
    for (int k = 0; k < kCurrentSlots; ++k) {
      // The values are the counts read or recorded, held as count / 10^decimals: written back as counts.
      const bool has = HasValueAt(record, k, i);
      // Eight bytes of time come first, then four per slot: slot 2 has its value at offset 16 and
      // its alarm state at 18.
      PutI16(sample + 8 + 4 * k, has ? LegacyRawValue(record.Values[k][i], record.Decimals[k]) : kNoValueRaw);
      PutI16(sample + 10 + 4 * k, has ? AlarmState(record, k, i) : kNoValueRaw);
    }
    if (bytes.size() >= kFlushAt) {
      if (!out.Write(bytes.data(), bytes.size(), error)) return false;
      bytes.clear();
      out.StartWriteBack();
    }
  }
  // Writes the remainder; with no samples that is the header and the pen records alone.
  return out.Write(bytes.data(), bytes.size(), error);
}

bool WriteCurrentHistoryFile(const std::string& fileName, const Device& record, std::string* error) {
  FileReplacement replacement;
  // The chain stops at the first failure, so Commit is not reached after an incomplete write.
  return replacement.Begin(fileName, error) && WriteCurrentHistory(record, replacement.Stream(), error) &&
         replacement.Commit(error);
}

}  // namespace ostrevia
