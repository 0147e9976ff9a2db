// Overlay and join of two history records of 1,000,000 samples x 8 pens each, side by side in every
// iteration with the floor of the same work: copying the arrays once into fresh arrays.
//   - copy_in: the two records' 16 value and 16 time arrays copied once (the bytes the builders read);
//   - copy_out: fresh arrays of the result's size filled by copying source arrays into them once (the
//     bytes the builders write: for the overlay the same as copy_in, for the join twice as many, each
//     pen spanning both periods).
// ratio_in and ratio_out are the builder's time over each floor; freeing the arrays is left out of both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "viewing/combine.h"

namespace {

using namespace ostrevia;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSamples = 1'000'000;
constexpr int kPens = 8;
constexpr double kSecond = 1.0 / 86400.0;

std::unique_ptr<Device> Chart(double start) {
  auto record = std::make_unique<Device>();
  std::vector<uint32_t> counts(20, 0);
  for (int k = 0; k < kPens; ++k) counts[k] = kSamples;
  AllocateStorage(*record, counts, false);
  record->Interval = kSecond;
  for (int k = 0; k < kPens; ++k) {
    record->Tag[k] = "P" + std::to_string(k + 1);
    record->Decimals[k] = 1;
    for (uint32_t i = 0; i < kSamples; ++i) {
      record->Values[k][i] = static_cast<float>((i + 37 * k) % 1000) / 10.0f;
      record->Times[k][i] = start + i * kSecond;
    }
  }
  record->FirstTime = record->Times[0].front();
  record->LastTime = record->Times[0].back();
  return record;
}

struct Charts {
  std::unique_ptr<Device> first = Chart(46000.0), second = Chart(46020.0);  // twenty days apart
};
const Charts& TwoCharts() {
  static const Charts charts;
  return charts;
}

struct Arrays {
  std::vector<std::vector<float>> values;
  std::vector<std::vector<double>> times;
};

Arrays CopyIn(const Device& a, const Device& b) {
  Arrays copy;
  for (const Device* record : {&a, &b}) {
    for (int k = 0; k < kPens; ++k) {
      copy.values.emplace_back(record->Values[k]);
      copy.times.emplace_back(record->Times[k]);
    }
  }
  return copy;
}

// Result-sized arrays, each the copy of `parts` source arrays one after the other.
Arrays CopyOut(const Device& a, const Device& b, int parts) {
  Arrays copy;
  copy.values.resize(2 * kPens);
  copy.times.resize(2 * kPens);
  for (int j = 0; j < 2 * kPens; ++j) {
    copy.values[j].reserve(static_cast<size_t>(parts) * kSamples);
    copy.times[j].reserve(static_cast<size_t>(parts) * kSamples);
    for (int part = 0; part < parts; ++part) {
      const Device& from = (j < kPens) == (part == 0) ? a : b;
      copy.values[j].insert(copy.values[j].end(), from.Values[j % kPens].begin(), from.Values[j % kPens].end());
      copy.times[j].insert(copy.times[j].end(), from.Times[j % kPens].begin(), from.Times[j % kPens].end());
    }
  }
  return copy;
}

template <class Job>
double Timed(Job&& job) {
  const auto began = Clock::now();
  auto made = job();
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  benchmark::DoNotOptimize(made);
  return seconds;  // `made` is freed here, outside the time taken
}

void Combine(benchmark::State& state, CombineKind kind) {
  const Charts& charts = TwoCharts();
  const CombineSource first = AllPensShown(*charts.first, HistoryChartKind::Current),
                      second = AllPensShown(*charts.second, HistoryChartKind::Current);
  const int parts = kind == CombineKind::Join ? 2 : 1;
  double built = 0, in = 0, out = 0;
  for (auto _ : state) {
    const double t = Timed([&] { return BuildCombinedRecord(kind, first, second, "Bench"); });
    in += Timed([&] { return CopyIn(*charts.first, *charts.second); });
    out += Timed([&] { return CopyOut(*charts.first, *charts.second, parts); });
    built += t;
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_ms"] = built / n * 1000;
  state.counters["copy_in_ms"] = in / n * 1000;
  state.counters["copy_out_ms"] = out / n * 1000;
  state.counters["ratio_in"] = built / in;
  state.counters["ratio_out"] = built / out;
}

void BM_Overlay(benchmark::State& state) { Combine(state, CombineKind::Overlay); }
void BM_Join(benchmark::State& state) { Combine(state, CombineKind::Join); }
BENCHMARK(BM_Overlay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
