#pragma once
// What the two history-format fuzz targets check once their reader has run: the record obeys its
// invariants, and the report and the legacy raw counts of it are formed without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "history/history_file.h"
#include "history/history_reader.h"
#include "history/history_report.h"
#include "history/legacy_writer.h"

namespace ostrevia::fuzz {

inline void CheckRecord(const Device& record, const HistoryReadResult& result, int slots) {
  if ((record.LastError == 1) != (result.outcome == HistoryReadResult::kRejected)) std::abort();
  int first = -1;
  for (int k = 0; k < kDeviceChannels; ++k) {
    const bool used = k < slots && result.used[k] && result.outcome != HistoryReadResult::kRejected;
    if (!used) {
      if (record.SampleCount[k] != 0 || HasValueArray(record, k)) std::abort();
      continue;
    }
    if (first < 0) first = k;
    const uint32_t n = record.SampleCount[first];
    if (record.SampleCount[k] != n || record.Values[k].size() != n || record.Times[k].size() != n) std::abort();
    if (record.Times[k] != record.Times[first]) std::abort();
  }
  if (first >= 0 && record.SampleCount[first] > 0 &&
      (record.FirstTime != record.Times[first].front() || record.LastTime != record.Times[first].back()))
    std::abort();
}

// `bytes` are what the reader read; `slots` how many pens its format has.
inline void CheckHistoryRead(const Device& record, const HistoryReadResult& result, int slots,
                             std::span<const uint8_t> bytes) {
  CheckRecord(record, result, slots);
  IsLegacyHistory(bytes);
  ReportOptions options;
  options.sixteenPens = SixteenPanels(record, slots == 16 ? HistoryKind::Legacy : HistoryKind::Current);
  options.decimalComma = bytes.size() % 2 == 1;
  HistoryReportText(record, "fuzz.txt", options);
  options.spanStart = record.FirstTime;
  options.spanEnd = record.LastTime;
  HistoryReportText(record, "fuzz.txt", options);
  for (int k = 0; k < 16; ++k) {
    if (k >= static_cast<int>(record.Values.size())) break;
    for (float v : record.Values[k]) LegacyRawValue(v, record.Decimals[k]);
  }
}

}  // namespace ostrevia::fuzz
