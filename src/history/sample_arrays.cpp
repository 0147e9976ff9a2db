#include "history/sample_arrays.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ostrevia {
namespace {

std::string& MemInfoFile() {
  static std::string path = "/proc/meminfo";
  return path;
}

constexpr uintptr_t kHugePage = 2u << 20;
constexpr uint64_t kParallelFillBytes = 64u << 20;
constexpr unsigned kFillHelpers = 4;

// The whole huge pages inside [data, data + bytes) are asked to be backed by huge pages before the
// first touch; the kernel may still decline.
void AdviseHugePages(void* data, size_t bytes) {
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A fresh array of n elements, its pages advised before the zeros go in.
template <typename T>
void FreshArray(std::vector<T>& array, size_t n) {
  std::vector<T>().swap(array);
  array.reserve(n);
  AdviseHugePages(array.data(), n * sizeof(T));
  array.resize(n);
}

// Runs job(0) .. job(count - 1) on the calling thread and up to `helpers` more; the first exception a
// job throws is thrown again here once all have ended.
void RunSideBySide(size_t count, unsigned helpers, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::exception_ptr failure;
  auto work = [&] {
    for (size_t i; (i = next++) < count;) {
      try {
        job(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned h = 0; h < helpers && h + 1 < count; ++h) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer hands
    }
  }
  work();
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// Bytes the address-space limit still leaves this process; UINT64_MAX without a limit.
uint64_t AddressSpaceLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (!(statm >> pages)) return limit.rlim_cur;
  const uint64_t used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return used >= limit.rlim_cur ? 0 : limit.rlim_cur - used;
}

}  // namespace

std::optional<uint64_t> MemAvailableOf(std::string_view meminfo) {
  constexpr std::string_view kField = "MemAvailable:";
  for (size_t at = 0; at < meminfo.size();) {
    const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, kField.size()) != kField) continue;
    line.remove_prefix(kField.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    uint64_t kib = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
    if (error != std::errc() || std::string_view(rest, line.data() + line.size()) != " kB") return std::nullopt;
    if (kib > UINT64_MAX / 1024) return UINT64_MAX;
    return kib * 1024;
  }
  return std::nullopt;
}

uint64_t AvailableMemory() {
  std::ifstream file(MemInfoFile(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return std::min(MemAvailableOf(text).value_or(UINT64_MAX), AddressSpaceLeft());
}

void UseMemInfoFile(std::string path) { MemInfoFile() = std::move(path); }



void AllocateSampleArrays(Device& record, std::span<const uint32_t> counts, bool alarms) {
  const size_t n = std::min<size_t>(counts.size(), kDeviceChannels);
  const uint64_t perSample = sizeof(float) + (alarms ? sizeof(float) : 0) + sizeof(double);
  uint64_t bytes = 0;
  for (size_t k = 0; k < n; ++k) bytes += counts[k] * perSample;
  // The arrays the record holds now are given back first.
  AllocateStorage(record, {});
  if (bytes > AvailableMemory()) throw std::bad_alloc();
  AllocateStorage(record, std::vector<uint32_t>(n, 0), alarms);
  std::vector<std::function<void()>> fills;
  for (size_t k = 0; k < n; ++k) {
    record.SampleCount[k] = counts[k];
    if (counts[k] == 0) continue;
    fills.push_back([&record, k, count = counts[k]] { FreshArray(record.Values[k], count); });
    if (alarms) fills.push_back([&record, k, count = counts[k]] { FreshArray(record.Alarms[k], count); });
    fills.push_back([&record, k, count = counts[k]] { FreshArray(record.Times[k], count); });
  }
  const unsigned helpers =
      bytes < kParallelFillBytes ? 0 : std::min(kFillHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
  RunSideBySide(fills.size(), helpers, [&](size_t i) { fills[i](); });
}

}  // namespace ostrevia
