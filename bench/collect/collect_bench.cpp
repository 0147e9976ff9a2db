// Collecting a data logger's full memory (65536 words) from the simulator pacing its line at 115200
// baud, with the adapter's echo, side by side with the line time of the same transactions: every byte
// of each request and reply occupies the line for 11 bits. The ratio is what the download adds to the
// line (turnarounds, silences, decoding). Also the decode alone, from words in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "collect/logger_config.h"
#include "collect/logger_decode.h"
#include "collect/memory_download.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"

namespace {

using namespace ostrevia;

constexpr uint8_t kAddress = 1;
constexpr uint32_t kBaud = 115200;
constexpr uint32_t kMemoryWords = 65536;

// Eight channels stored every interval: 8192 intervals fill the memory exactly.
sim::LoggerSetup FullLogger() {
  sim::LoggerSetup s;
  s.memory_words = kMemoryWords;
  for (int k = 0; k < 8; ++k) {
    auto& c = s.channels[k];
    c.enabled = true;
    c.input_type = static_cast<uint8_t>(k < 4 ? 2 : 18);
    c.decimal_point = true;
    c.decimals = 1;
    c.signal = k % 2 ? sim::LoggerSignal::kSine : sim::LoggerSignal::kRamp;
    c.amplitude = 500;
    c.period = 700;
  }
  s.runs = {{{2024, 3, 1, 0, 0, 0}, kMemoryWords / 8}};
  return s;
}

// Bytes on the line of one download of a ring-firmware logger: the two configuration parts, the
// pointers, and the memory blocks; each request and its reply.
double LineSeconds(uint32_t wordsInUse, uint32_t memoryWords) {
  double bytes = (8 + 5 + 2 * 125) + (8 + 5 + 2 * 76) + (8 + 5 + 2 * 14);
  for (const MemoryBlock& b : PlanMemoryBlocks(wordsInUse, memoryWords)) bytes += 12 + 8 + 2.0 * b.count;
  return bytes * 11 / kBaud;
}

void BM_CollectFullMemory(benchmark::State& state) {
  sim::SimOptions options;
  options.echo = true;
  options.pace = true;
  options.baud = kBaud;
  std::string error;
  auto simulator = sim::Simulator::Start({{kAddress, "Murlentrack"}}, options, &error);
  if (!simulator) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string refused;
  simulator->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { refused = d.Load(FullLogger()); });
  if (!refused.empty() || !Link().OpenDriverPath(simulator->SlavePath(), static_cast<uint16_t>(kBaud))) {
    state.SkipWithError("the logger or the link could not be set up");
    return;
  }
  Device logger;
  logger.TypeName = "Murlentrack";
  logger.SlaveAddress = kAddress;
  double elapsed = 0;
  for (auto _ : state) {
    Device record;
    const auto began = std::chrono::steady_clock::now();
    const int result = DownloadLogger(logger, record);
    if (result != kCollectDone || record.SampleCount[0] != kMemoryWords / 8) {
      state.SkipWithError(("download ended with " + std::to_string(result)).c_str());
      break;
    }
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  DDM_CloseDriver();
  const double line = LineSeconds(kMemoryWords, kMemoryWords);
  state.counters["line_s"] = line;
  state.counters["ratio"] = elapsed / (line * static_cast<double>(state.iterations()));
  state.counters["words"] = kMemoryWords;
}
// ratio: the download's own time over the line time.
BENCHMARK(BM_CollectFullMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_DecodeFullMemory(benchmark::State& state) {
  const sim::LoggerDevice device(kAddress, FullLogger());
  std::vector<uint16_t> registers(kConfigWords);
  for (uint16_t r = 8; r < kConfigWords; ++r) registers[r] = device.Register(r);
  const LoggerConfig config = ParseLoggerConfig(registers);
  for (auto _ : state) {
    Device record;
    FillRecordFromConfig(config, record);
    benchmark::DoNotOptimize(DecodeAcquisitions(config, device.Memory(), 45000, record));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMemoryWords);
}
BENCHMARK(BM_DecodeFullMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
