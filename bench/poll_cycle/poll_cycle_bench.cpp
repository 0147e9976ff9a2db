// One poll cycle of the monitoring poll over 20 polled devices (five each of Vextrano, K740,
// K74x_LOP and Murlentrack) on the simulator pacing its line at 115200 baud: four poll steps of five
// reads, as uThreadMain runs them back to back, with and without the adapter's echo. The time of a
// cycle is quoted against the line time of its transactions, (request + reply) x 11 bits / baud (the
// echo comes back while the request is on the line and adds none), and against that line time plus
// the 3.5-character silence the protocol asks before each request. libmodbus's RTU master makes the
// same reads on the same simulator (without echo, which it does not take) as the peer.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/network_lock.h"
#include "devices/device_list.h"
#include "devices/driver_interface.h"
#include "link/serial_link.h"
#include "monitor/poll_loop.h"
#include "simulator.h"

namespace {

using namespace ostrevia;

constexpr uint32_t kBaud = 115200;
constexpr int kDevices = 20;

// Each read of a type: (first register, count) per transaction.
struct Transaction {
  int start, count;
};
struct TypeReads {
  const char* type;
  std::vector<Transaction> reads;
};
const std::vector<TypeReads> kTypes = {
    {"Vextrano", {{100, 10}}},
    {"K740", {{1, 1}, {2, 1}, {5, 1}}},  // one register per channel
    {"K74x_LOP", {{512, 6}}},
    {"Murlentrack", {{0, 8}}},
};

const TypeReads& TypeOf(int i) { return kTypes[static_cast<size_t>(i) % kTypes.size()]; }
uint8_t AddressOf(int i) { return static_cast<uint8_t>(i + 1); }

double CycleLineSeconds(bool withSilence) {
  double bytes = 0;
  int transactions = 0;
  for (int i = 0; i < kDevices; ++i)
    for (const Transaction& t : TypeOf(i).reads) {
      bytes += 8 + 5 + 2.0 * t.count;
      ++transactions;
    }
  double seconds = bytes * 11 / kBaud;
  if (withSilence) seconds += transactions * std::chrono::duration<double>(InterFrameSilence(kBaud)).count();
  return seconds;
}

std::unique_ptr<sim::Simulator> StartNetwork(bool echo, std::string& error) {
  std::vector<sim::DeviceSpec> specs;
  for (int i = 0; i < kDevices; ++i) specs.push_back({AddressOf(i), TypeOf(i).type});
  sim::SimOptions options;
  options.echo = echo;
  options.pace = true;
  options.baud = kBaud;
  return sim::Simulator::Start(specs, options, &error);
}

// Per cycle in seconds, by what was measured ("ours, no echo", "ours, echo", "libmodbus"), for the
// comparison printed after the benchmarks.
std::map<std::string, double>& Measured() {
  static std::map<std::string, double> measured;
  return measured;
}

void Report(benchmark::State& state, double elapsed, const std::string& what) {
  const double perCycle = elapsed / static_cast<double>(state.iterations());
  Measured()[what] = perCycle;
  state.counters["cycle_ms"] = perCycle * 1000;
  state.counters["line_ms"] = CycleLineSeconds(false) * 1000;
  state.counters["ratio"] = perCycle / CycleLineSeconds(false);
  state.counters["ratio_silence"] = perCycle / CycleLineSeconds(true);
}

void BM_PollCycle(benchmark::State& state) {
  const bool echo = state.range(0) != 0;
  std::string error;
  auto simulator = StartNetwork(echo, error);
  if (!simulator || !Link().OpenDriverPath(simulator->SlavePath(), static_cast<uint16_t>(kBaud))) {
    state.SkipWithError(simulator ? Link().OpenError().c_str() : error.c_str());
    return;
  }
  DeviceList devices;
  {
    std::lock_guard lock(NetworkLock());
    for (int i = 0; i < kDevices; ++i) {
      Device& d = devices.CreateFromEntry(
          {"D" + std::to_string(i + 1), TypeOf(i).type, TypeOf(i).type, AddressOf(i), 0, static_cast<uint16_t>(kBaud)});
      d.Polling = 1;
      d.UseCount = 1;
    }
  }
  PollCursor cursor;
  double elapsed = 0;
  int failures = 0;
  PollLink link = PollLink::Program();
  const auto read = link.Read;
  link.Read = [&](Device& d) {
    const int r = read(d);
    failures += r != 0;
    return r;
  };
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    // A cycle: the steps until the walk is back at the first device.
    do {
      std::lock_guard lock(NetworkLock());
      PollDevices(devices, cursor, nullptr, link);
    } while (cursor.PollIndex != 0);
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  DDM_CloseDriver();
  if (failures) state.SkipWithError((std::to_string(failures) + " reads failed").c_str());
  Report(state, elapsed, state.range(0) ? "ours, echo" : "ours, no echo");
}
BENCHMARK(BM_PollCycle)->ArgName("echo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_LibmodbusCycle(benchmark::State& state) {
  std::string error;
  auto simulator = StartNetwork(false, error);
  if (!simulator) {
    state.SkipWithError(error.c_str());
    return;
  }
  modbus_t* ctx = modbus_new_rtu(simulator->SlavePath().c_str(), static_cast<int>(kBaud), 'N', 8, 1);
  if (!ctx || modbus_connect(ctx) != 0) {
    state.SkipWithError("libmodbus could not open the simulator's port");
    if (ctx) modbus_free(ctx);
    return;
  }
  modbus_set_response_timeout(ctx, 0, 200000);
  uint16_t words[16];
  double elapsed = 0;
  int failures = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kDevices; ++i) {
      modbus_set_slave(ctx, AddressOf(i));
      for (const Transaction& t : TypeOf(i).reads) failures += modbus_read_registers(ctx, t.start, t.count, words) != t.count;
    }
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  modbus_close(ctx);
  modbus_free(ctx);
  if (failures) {
    state.SkipWithError((std::to_string(failures) + " reads failed").c_str());
    return;
  }
  Report(state, elapsed, "libmodbus");
}
BENCHMARK(BM_LibmodbusCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The plain comparison: the ratios above are to line times, and ratio_silence's reference holds the
  // silence our master keeps before each request, which libmodbus does not keep.
  const auto& measured = Measured();
  const auto peer = measured.find("libmodbus");
  for (const char* ours : {"ours, no echo", "ours, echo"}) {
    const auto it = measured.find(ours);
    if (it == measured.end() || peer == measured.end()) continue;
    std::printf("poll cycle, %-13s %7.2f ms   libmodbus, no echo %7.2f ms   ours/libmodbus %.2f x\n", ours,
                it->second * 1000, peer->second * 1000, it->second / peer->second);
  }
  return 0;
}
