// Reading settings files of hostile shapes at two sizes each: one key path of many parts, many sections,
// many values in one key. The bytes per second of a shape stay about the same from the small size to
// the large one when the reader's cost grows with the file and not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "base/settings_store.h"

namespace {

using ostrevia::SettingsStore;

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

std::string DeepKey(int parts) {
  std::string text = kHeader + "[abc";
  for (int i = 1; i < parts; ++i) text += "\\abc";
  return text + "]\n\"v\"=dword:00000001\n";
}

std::string ManySections(int sections) {
  std::string text = kHeader;
  for (int i = 0; i < sections; ++i) text += "[K" + std::to_string(i) + "]\n\"v\"=dword:00000001\n";
  return text;
}

std::string ManyValues(int values) {
  std::string text = kHeader + "[K]\n";
  for (int i = 0; i < values; ++i) text += "\"v" + std::to_string(i) + "\"=dword:00000001\n";
  return text;
}

void Read(benchmark::State& state, const std::string& text) {
  std::string damage;
  for (auto _ : state) {
    const SettingsStore store = SettingsStore::FromText(text, &damage);
    benchmark::DoNotOptimize(store);
  }
  if (!damage.empty()) state.SkipWithError(damage.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["file_KB"] = static_cast<double>(text.size()) / 1024;
}

void BM_DeepKeyPath(benchmark::State& state) { Read(state, DeepKey(static_cast<int>(state.range(0)))); }
void BM_ManySections(benchmark::State& state) { Read(state, ManySections(static_cast<int>(state.range(0)))); }
void BM_ManyValuesInOneKey(benchmark::State& state) { Read(state, ManyValues(static_cast<int>(state.range(0)))); }

// 33,000 parts make the 129 KB file; 50,000 sections and values about 1.3 MB.
BENCHMARK(BM_DeepKeyPath)->Arg(3300)->Arg(33000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySections)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyValuesInOneKey)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
