// Bytes as a current-format history file: the reader accepts, rejects or stops at damage without
// fault; what it keeps obeys the record's invariants, and the report and the legacy raw counts of it
// are formed without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "history/history_file.h"
#include "history/history_reader.h"
#include "history/history_report.h"
#include "history/legacy_writer.h"

namespace {

void CheckRecord(const ostrevia::Device& record, const ostrevia::HistoryReadResult& result, int slots) {
  using ostrevia::HistoryReadResult;
  if ((record.LastError == 1) != (result.outcome == HistoryReadResult::kRejected)) std::abort();
  int first = -1;
  for (int k = 0; k < ostrevia::kDeviceChannels; ++k) {
    const bool used = k < slots && result.used[k] && result.outcome != HistoryReadResult::kRejected;
    if (!used) {
      if (record.SampleCount[k] != 0 || ostrevia::HasValueArray(record, k)) std::abort();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = ostrevia::HistoryFile::Create(ostrevia::HistoryFileSource{}, ostrevia::kOpenRead, nullptr, nullptr);
  ostrevia::Device record;
  const ostrevia::HistoryReadResult result =
      ostrevia::ReadCurrentHistory(ostrevia::MemoryHistoryBytes(std::span<const uint8_t>(data, size)), *file, record);
  CheckRecord(record, result, 20);
  ostrevia::IsLegacyHistory(std::span<const uint8_t>(data, size));
  ostrevia::ReportOptions options;
  options.sixteenPens = ostrevia::SixteenPanels(record);
  options.decimalComma = size % 2 == 1;
  ostrevia::HistoryReportText(record, "fuzz.txt", options);
  options.spanStart = record.FirstTime;
  options.spanEnd = record.LastTime;
  ostrevia::HistoryReportText(record, "fuzz.txt", options);
  for (int k = 0; k < 16; ++k) {
    if (k >= static_cast<int>(record.Values.size())) break;
    for (float v : record.Values[k]) ostrevia::LegacyRawValue(v, record.Decimals[k]);
  }
  return 0;
}
