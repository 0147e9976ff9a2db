// Filling one readings-list sheet of 16384 rows x 16 pens (a current-format chart with alarm states:
// 3 + 16 + 20 columns) from a record, against a floor measured in the same run: the same cells of the
// same sheet written with snprintf straight from the arrays (dates and times decoded alike, no view,
// base pen or limit rules). The goal is a fill under 150 ms; ratio is ours over the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "base/ole_datetime.h"
#include "devices/device.h"
#include "viewing/readings_list.h"

namespace {

using namespace ostrevia;

constexpr uint32_t kRows = 16384;

Device SixteenPens() {
  Device record;
  std::vector<uint32_t> counts(20, 0);
  for (int s = 0; s < 8; ++s) counts[s] = kRows;
  for (int s = 10; s < 18; ++s) counts[s] = kRows;
  AllocateStorage(record, counts, true);
  const double start = *EncodeDateTime({2024, 3, 5, 8, 0, 0, 0});
  for (int s = 0; s < 20; ++s) {
    record.Tag[s] = "Pena " + std::to_string(s + 1);
    record.Decimals[s] = static_cast<uint8_t>(s % 4);
    record.Multiplier[s] = 1;
    for (uint32_t i = 0; i < counts[s]; ++i) {
      record.Times[s][i] = start + i * (1.5 / 86400.0);
      record.Values[s][i] = (i % 7 == 3) ? kNoValue : static_cast<float>(s * 100) + static_cast<float>(i % 2000) * 0.37f;
      record.Alarms[s][i] = static_cast<float>(i % 3) - 1.0f;
    }
  }
  record.FirstTime = record.Times[0].front();
  record.LastTime = record.Times[0].back();
  return record;
}

WorkbookSheet FloorSheet(const Device& record, const std::vector<int>& pens) {
  WorkbookSheet sheet;
  const int width = 3 + static_cast<int>(pens.size()) + 20;
  sheet.Resize(static_cast<int>(kRows) + 1, width);
  char buffer[64];
  for (uint32_t k = 0; k < kRows; ++k) {
    std::string* row = &sheet.Cells[(k + 1) * static_cast<size_t>(width)];
    const DateTimeFields f = DecodeDateTime(record.Times[0][k]);
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", f.day, f.month, f.year);
    row[1] = buffer;
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%01d", f.hour, f.minute, f.second, f.millisecond / 100);
    row[2] = buffer;
    for (size_t c = 0; c < pens.size(); ++c) {
      const float v = record.Values[pens[c]][k];
      if (v == kNoValue) {
        row[3 + c] = "????";
        continue;
      }
      std::snprintf(buffer, sizeof buffer, "%.*f", record.Decimals[pens[c]] > 2 ? 3 : record.Decimals[pens[c]],
                    static_cast<double>(v));
      row[3 + c] = buffer;
    }
    for (int j = 0; j < 20; ++j) {
      if (record.Alarms[j].empty()) continue;
      std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(record.Alarms[j][k]));
      row[3 + pens.size() + j] = buffer;
    }
  }
  return sheet;
}

void BM_FillSheet16384x16(benchmark::State& state) {
  const Device record = SixteenPens();
  const ListedChart chart = OpenedChart(record, HistoryChartKind::Current, "/dados/bancada.hst");
  const MessageTable texts(ReadingsListBuiltInTexts());
  std::vector<int> pens;
  for (int s = 0; s < 20; ++s)
    if (chart.Shown[s]) pens.push_back(s);
  double ours = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    SheetFill fill = FillSheet(chart, ReadingsListKind::Current, texts);
    auto t1 = std::chrono::steady_clock::now();
    WorkbookSheet floorSheet = FloorSheet(record, pens);
    auto t2 = std::chrono::steady_clock::now();
    if (!fill.Filled || fill.Sheet.RowCount != static_cast<int>(kRows) + 1 ||
        fill.Sheet.Cells.size() != floorSheet.Cells.size() || fill.Sheet.Cell(kRows, 5) != floorSheet.Cell(kRows, 5)) {
      state.SkipWithError("the fill and the floor differ");
      break;
    }
    benchmark::DoNotOptimize(fill);
    benchmark::DoNotOptimize(floorSheet);
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    floor += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fill_ms"] = ours / n;
  state.counters["snprintf_floor_ms"] = floor / n;
  state.counters["ratio"] = ours / floor;
  state.counters["cells"] = static_cast<double>((kRows + 1) * (3 + pens.size() + 20));
}
// ratio: our fill's time over the snprintf floor's (below 1: faster than the floor).
BENCHMARK(BM_FillSheet16384x16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
