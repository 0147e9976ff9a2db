#include "collect/logger_decode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace ostrevia {
namespace {

inline constexpr size_t kRecordSlots = 16;

// Walks the words one base interval at a time and hands every point to `sink(time, values)`; values
// of channels that are not enabled are left unset.
class Walker {
 public:
  Walker(const LoggerConfig& config, std::span<const uint16_t> words, double start, double now, size_t maxCells)
      : c_(config), words_(words), start_(start), now_(now) {
    for (int k = 0; k < kLoggerChannels; ++k) {
      if (!c_.channels[k].enabled) continue;
      enabled_.push_back(k);
      reload_[k] = std::max<uint16_t>(c_.channels[k].multiplier, 1);
    }
    maxPoints_ = enabled_.empty() ? 0 : maxCells / enabled_.size();
  }

  const std::vector<int>& Enabled() const { return enabled_; }

  template <class Sink>
  DecodeSummary Walk(Sink&& sink) {
    DecodeSummary summary;
    firstRun_.reset();
    last_.reset();
    if (enabled_.empty()) return summary;  // no channel stores anything: no interval can be told apart
    const bool runs = c_.mode == 2;
    const double step = c_.IntervalDays();
    std::array<uint16_t, kLoggerChannels> countdown;
    countdown.fill(1);
    std::array<float, kLoggerChannels> row{}, zeros{};
    double runStart = start_;
    uint64_t inRun = 0;
    bool open = false;  // a run (or the header-less start of the memory) has begun
    auto time = [&] { return runStart + static_cast<double>(inRun) * step; };
    size_t pos = 0;
    const size_t n = words_.size();
    while (pos < n) {
      if (runs && words_[pos] == kRunMarker) {
        if (pos + 4 > n) break;  // a header cut by the end of the words
        const double at = RunHeaderTime(words_[pos + 1], words_[pos + 2], words_[pos + 3], now_);
        if (open && summary.points + 2 > maxPoints_) {
          summary.truncated = true;
          break;
        }
        if (open) {
          // The chart drops to 0 between two runs.
          sink(time(), zeros);
          sink(at, zeros);
          summary.points += 2;
        }
        if (!firstRun_) firstRun_ = at;
        runStart = at;
        inRun = 0;
        countdown.fill(1);
        open = true;
        pos += 4;
        ++summary.runs;
        last_ = time();
        continue;
      }
      size_t need = 0;
      for (int k : enabled_) need += countdown[k] == 1;
      if (pos + need > n) break;  // the words end inside an interval: it is not whole
      if (runs) {
        // A run that ends inside an interval leaves that interval incomplete; the next run begins there.
        const auto marker = std::find(words_.begin() + pos, words_.begin() + pos + need, kRunMarker);
        if (marker != words_.begin() + pos + need) {
          pos = static_cast<size_t>(marker - words_.begin());
          continue;
        }
      }
      if (summary.points + 1 > maxPoints_) {
        summary.truncated = true;
        break;
      }
      for (int k : enabled_) {
        if (--countdown[k] == 0) {
          row[k] = ScaleSample(c_.channels[k], c_.firmware, words_[pos++]);
          countdown[k] = reload_[k];
        } else {
          row[k] = kNoValue;
        }
      }
      sink(time(), row);
      ++summary.points;
      ++summary.intervals;
      ++inRun;
      open = true;
      last_ = time();
    }
    return summary;
  }

  std::optional<double> FirstRun() const { return firstRun_; }
  std::optional<double> Last() const { return last_; }

 private:
  const LoggerConfig& c_;
  std::span<const uint16_t> words_;
  double start_, now_;
  std::vector<int> enabled_;
  std::array<uint16_t, kLoggerChannels> reload_{};
  size_t maxPoints_ = 0;
  std::optional<double> firstRun_, last_;
};

}  // namespace

std::vector<uint16_t> AcquisitionWords(const LoggerConfig& c, std::span<const uint16_t> memory) {
  if (!c.Wrapped()) {
    const size_t count = std::min<size_t>(c.Ring() ? c.wordsInUse : c.decodeWords, memory.size());
    return {memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  // The ring keeps the newest memorySize words: from the oldest whole acquisition round to the word
  // the logger writes next.
  const uint64_t size = c.memorySize;
  if (size == 0) return {};
  const uint64_t from = c.oldestPosition % size, to = c.wordsInUse % size;
  const uint64_t valid = from == to ? size : (to + size - from) % size;
  std::vector<uint16_t> words;
  words.reserve(static_cast<size_t>(std::min<uint64_t>(valid, memory.size())));
  for (uint64_t i = 0; i < valid; ++i) {
    const uint64_t at = (from + i) % size;
    if (at >= memory.size()) break;  // not read
    words.push_back(memory[static_cast<size_t>(at)]);
  }
  return words;
}

DecodeSummary DecodeAcquisitions(const LoggerConfig& c, std::span<const uint16_t> memory, double now, Device& record,
                                 size_t maxCells) {
  const std::vector<uint16_t> words = AcquisitionWords(c, memory);
  double start = 0;
  if (c.Wrapped()) start = RunHeaderTime(c.oldest[0], c.oldest[1], c.oldest[2], now);
  else if (c.mode != 2 || c.Ring()) start = LoggerClockTime(c.start);
  Walker walker(c, words, start, now, maxCells);

  // First count the points, then fill storage of that size.
  const DecodeSummary summary = walker.Walk([](double, const auto&) {});
  std::array<uint32_t, kRecordSlots> counts{};
  for (int k : walker.Enabled()) counts[k] = static_cast<uint32_t>(summary.points);
  AllocateStorage(record, counts, /*alarms=*/false);
  size_t i = 0;
  walker.Walk([&](double time, const std::array<float, kLoggerChannels>& values) {
    for (int k : walker.Enabled()) {
      record.Values[k][i] = values[k];
      record.Times[k][i] = time;
    }
    ++i;
  });

  if (c.Wrapped()) record.FirstTime = start;
  else if (c.mode == 2 && !c.Ring() && walker.FirstRun()) record.FirstTime = *walker.FirstRun();
  if (walker.Last()) record.LastTime = *walker.Last();
  return summary;
}

}  // namespace ostrevia
