// Reading a current-format history file of 1,000,000 and of 10,000,000 samples with 8 pens, side by
// side with numpy decoding the same file into the same per-slot arrays and with the floor of any such
// reader (the file read from the page cache, the arrays written once on huge pages); the peak memory
// of our reader against the bytes of those arrays; and the text export of the 1,000,000-sample record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "history/history_format.h"
#include "history/history_reader.h"
#include "history/history_report.h"

namespace {

using namespace ostrevia;
using namespace ostrevia::history;

constexpr uint32_t kSamples = 1'000'000;
constexpr int kPens = 8;

std::string BenchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp");
}

constexpr uint32_t kLargeSamples = 10'000'000;

// The file of n samples, written once per run and removed at exit.
const std::string& HistoryPath(uint32_t samples = kSamples) {
  static std::map<uint32_t, std::string> paths;
  if (const auto known = paths.find(samples); known != paths.end()) return known->second;
  const std::string name =
      BenchFolder() + "/ostrevia-bench-" + std::to_string(::getpid()) + "-" + std::to_string(samples) + ".hst";
  {
    std::vector<uint8_t> bytes(kCurrentBlockSize + static_cast<size_t>(samples) * kCurrentSampleSize);
    HeaderFields header;
    header.TypeText = "Murlentrack";
    header.Title = "Bancada";
    header.Seconds = 5;
    EncodeCurrentHeader(bytes.data(), header);
    for (int k = 0; k < 20; ++k) {
      PenRecord pen;
      if (k < kPens) {
        pen.Used = 1;
        pen.TypeText = "Murlentrack";
        pen.DeviceLabel = "Forno";
        pen.ParameterName = "Canal " + std::to_string(k + 1);
        pen.Tag = "Pena " + std::to_string(k + 1);
        pen.Unit = "C";
        pen.Decimals = static_cast<uint8_t>(k % 4);
      }
      EncodePenRecord(bytes.data() + kCurrentHeaderSize + k * kPenRecordSize, pen);
    }
    const double start = *EncodeDate(2024, 1, 1);
    uint32_t noise = 12345;
    for (uint32_t i = 0; i < samples; ++i) {
      uint8_t* s = bytes.data() + kCurrentBlockSize + static_cast<size_t>(i) * kCurrentSampleSize;
      PutF64(s, start + i * 5.0 / 86400.0);
      for (int k = 0; k < 20; ++k) {
        noise = noise * 1103515245u + 12345u;
        int16_t raw = k < kPens ? static_cast<int16_t>((noise >> 8) % 20000 - 10000) : kNoValueRaw;
        if (k < kPens && noise % 97 == 0) raw = kNoValueRaw;
        PutI16(s + 8 + 4 * k, raw);
        PutI16(s + 10 + 4 * k, k < kPens ? static_cast<int16_t>(static_cast<int>(noise % 3) - 1) : kNoValueRaw);
      }
    }
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  if (paths.empty()) {
    std::atexit([] {
      for (const auto& [n, path] : paths) std::remove(path.c_str());
    });
  }
  return paths[samples] = name;
}

uint64_t FileBytes(uint32_t samples) { return kCurrentBlockSize + static_cast<uint64_t>(samples) * kCurrentSampleSize; }

double ArrayBytes(uint32_t samples = kSamples) { return static_cast<double>(samples) * kPens * (4 + 4 + 8); }

// Argument: the number of samples.
void BM_ReadCurrentHistory(benchmark::State& state) {
  const auto samples = static_cast<uint32_t>(state.range(0));
  const std::string& path = HistoryPath(samples);
  for (auto _ : state) {
    auto record = ReadHistoryFile(path, HistoryKind::Current);
    if (record->SampleCount[0] != samples) state.SkipWithError("wrong sample count");
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(samples)));
}
// Both sizes of a read case. A process reading a large file for the first time may wait for the kernel
// to gather huge pages: the large case is repeated and its median is the figure.
int RegisterReadCases(const char* name, void (*read)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, read)->Arg(kSamples)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(name, read)
      ->Arg(kLargeSamples)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  return 0;
}
const int kReadCases = RegisterReadCases("BM_ReadCurrentHistory", BM_ReadCurrentHistory);

// The floor of any reader: the file read in 1 MiB pieces from the page cache, and the same arrays,
// asked for huge pages, written once each.
void BM_ReadFloor(benchmark::State& state) {
  const auto samples = static_cast<uint32_t>(state.range(0));
  const std::string& path = HistoryPath(samples);
  std::vector<uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t total = 0;
    for (ssize_t got; (got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(total))) > 0;) total += got;
    ::close(fd);
    if (total != FileBytes(samples)) state.SkipWithError("short read");
    std::vector<std::pair<void*, size_t>> arrays;
    for (int k = 0; k < kPens; ++k) {
      for (size_t element : {sizeof(float), sizeof(float), sizeof(double)}) {
        const size_t bytes = element * samples;
        void* array = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ::madvise(array, bytes, MADV_HUGEPAGE);
        std::memset(array, 1, bytes);
        arrays.emplace_back(array, bytes);
      }
    }
    benchmark::ClobberMemory();
    for (const auto& [array, bytes] : arrays) ::munmap(array, bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(samples)));
}
const int kFloorCases = RegisterReadCases("BM_ReadFloor", BM_ReadFloor);

// The same decoding by numpy, timed by the peer itself from opening the file to its last array.
void BM_ReadCurrentHistoryNumpy(benchmark::State& state) {
  const auto samples = static_cast<uint32_t>(state.range(0));
  const std::string command = std::string(PEER_PYTHON) + " " + NUMPY_PEER + " " + HistoryPath(samples);
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = 0, bytes = 0;
    const bool read = pipe && std::fscanf(pipe, "%lf %lf", &seconds, &bytes) == 2;
    if (pipe) ::pclose(pipe);
    if (!read) {
      state.SkipWithError("the numpy peer did not run (python3-numpy installed?)");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["array_bytes"] = bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(samples)));
}
BENCHMARK(BM_ReadCurrentHistoryNumpy)
    ->Arg(kSamples)
    ->Arg(kLargeSamples)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Peak memory of one read in a fresh child process, beyond what the process held before it, as a
// multiple of the bytes of the arrays the reader fills.
void BM_ReadPeakMemory(benchmark::State& state) {
  const std::string& path = HistoryPath();
  for (auto _ : state) {
    int channel[2];
    if (::pipe(channel) != 0) break;
    const pid_t child = ::fork();
    if (child == 0) {
      auto rss = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
          if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) * 1024;
        }
        return 0.0;
      };
      const double before = rss("VmRSS");
      auto record = ReadHistoryFile(path, HistoryKind::Current);
      const double peak = rss("VmHWM");
      const double ratio = (peak - before) / ArrayBytes();
      if (::write(channel[1], &ratio, sizeof ratio) != sizeof ratio) _exit(1);
      _exit(record->SampleCount[0] == kSamples ? 0 : 1);
    }
    double ratio = 0;
    if (::read(channel[0], &ratio, sizeof ratio) != sizeof ratio) state.SkipWithError("no figure from the child");
    ::close(channel[0]);
    ::close(channel[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    state.counters["peak_over_arrays"] = ratio;
  }
}
BENCHMARK(BM_ReadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

const Device& Record() {
  static const auto record = ReadHistoryFile(HistoryPath(), HistoryKind::Current);
  return *record;
}

// Formatting the whole report, without the disk.
void BM_ReportFormatting(benchmark::State& state) {
  const Device& record = Record();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    WriteHistoryReport(record, "bancada.txt", ReportOptions{}, [&](std::string_view piece) {
      bytes += piece.size();
      return true;
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReportFormatting)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export as the command does it: a new file written, flushed to the disk and put in place.
void BM_ExportToFile(benchmark::State& state) {
  const Device& record = Record();
  const std::string name = BenchFolder() + "/ostrevia-bench-" + std::to_string(::getpid()) + ".txt";
  for (auto _ : state) {
    std::string error;
    if (!ExportHistoryReport(record, name, ReportOptions{}, &error)) state.SkipWithError(error.c_str());
  }
  std::ifstream written(name, std::ios::binary | std::ios::ate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written.tellg()));
  std::remove(name.c_str());
}
BENCHMARK(BM_ExportToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// "--write-history PATH N" writes the file of N samples to PATH and ends (for run.sh's whole-process
// timing); anything else runs the benchmarks.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-history") {
    const std::string& made = HistoryPath(static_cast<uint32_t>(std::stoul(argv[3])));
    return std::rename(made.c_str(), argv[2]) == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
