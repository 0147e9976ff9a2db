// The CSV of a record of 1,000,000 samples x 8 pens (one a second, one or two decimals, a value missing
// now and then) against the whole-record text report of the same record, measured in the same run; the
// sink only counts the bytes, so that the formatting is what is compared. The ratio CSV / report is the
// figure to read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "history/csv_export.h"
#include "history/history_report.h"

namespace {

using namespace ostrevia;

constexpr uint32_t kSamples = 1'000'000;
constexpr int kPens = 8;

const Device& Record() {
  static const Device record = [] {
    Device r;
    std::vector<uint32_t> counts(kDeviceChannels, 0);
    for (int k = 0; k < kPens; ++k) counts[k] = kSamples;
    AllocateStorage(r, counts);
    const double start = 46000.0;
    for (int k = 0; k < kPens; ++k) {
      r.Tag[k] = "Canal " + std::to_string(k + 1);
      r.Unit[k] = k % 2 ? "bar" : "°C";
      r.Decimals[k] = static_cast<uint8_t>(1 + k % 2);
      for (uint32_t i = 0; i < kSamples; ++i) {
        r.Times[k][i] = start + i / 86400.0;
        r.Values[k][i] = i % 997 == 0 ? kNoValue : static_cast<float>(std::round(500 * std::sin(i * 0.001 + k)) / 10);
      }
    }
    r.FirstTime = start;
    r.LastTime = start + (kSamples - 1) / 86400.0;
    return r;
  }();
  return record;
}

void BM_Csv(benchmark::State& state) {
  const Device& record = Record();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    WriteHistoryCsv(record, {}, [&](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_TextReport(benchmark::State& state) {
  const Device& record = Record();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    WriteHistoryReport(record, "x.txt", {}, [&](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
