/*
 * Decides whether two history charts can be overlaid or joined, names the texts to show, and
 * builds the combined record. A builder picks the pens with PensTakingPart, makes the sixteen
 * empty slots with NewRecord, fills in the descriptions on the calling thread, and then lets
 * ForEachPen fill each slot's arrays, possibly on several threads. FirstAndLast takes the record's
 * period from slot 0 at the end. Pens and spans point into the source records, which must stay
 * alive and unchanged until the builder returns.
 */
#include "viewing/combine.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <span>
#include <system_error>
#include <vector>

#include "base/message_catalogue.h"

namespace ostrevia {
namespace {

// The samples slot k of a record really holds: its count, as far as both arrays reach.
size_t SamplesOf(const Device& record, int k) {
  if (k < 0 || static_cast<size_t>(k) >= record.Values.size() || static_cast<size_t>(k) >= record.Times.size())
    return 0;
  // The shortest of the three wins: a count of 100 with 100 values but 90 times gives 90, so loops
  // over the result stay inside both arrays.
  return std::min<size_t>({record.SampleCount[k], record.Values[k].size(), record.Times[k].size()});
}

// A pen of the new record and where it comes from.
struct SourcePen {
  const Device* record;
  // Index from 0 in the source record, not in the new one.
  int slot;
  size_t count;
  bool fromFirst;
};

// firstOfFirst and firstOfSecond point into pens: adding a pen could leave them dangling, and a
// copy of this struct would still point into the original.
struct TakingPart {
  std::vector<SourcePen> pens;  // at most 16, in the new record's slot order
  size_t a = 0, b = 0;          // sample counts of each chart's first taking-part pen
  const SourcePen* firstOfFirst = nullptr;
  const SourcePen* firstOfSecond = nullptr;
};

// Walks the first chart and then the second, which fixes the new slot order, and stops at sixteen
// pens. A slot counts only when it is shown and has samples.
TakingPart PensTakingPart(const CombineSource& first, const CombineSource& second) {
  TakingPart part;
  part.pens.reserve(kCombinedSlots);
  for (const CombineSource* source : {&first, &second}) {
    if (!source->record) continue;
    for (int k = 0; k < kCurrentSeries && part.pens.size() < kCombinedSlots; ++k) {
      const size_t count = SamplesOf(*source->record, k);
      if (source->shown[k] && count > 0) part.pens.push_back({source->record, k, count, source == &first});
    }
  }
  // The pointers are taken only now that pens has its final length.
  for (const SourcePen& pen : part.pens) {
    if (pen.fromFirst && !part.firstOfFirst) part.firstOfFirst = &pen;
    if (!pen.fromFirst && !part.firstOfSecond) part.firstOfSecond = &pen;
  }
  // Each chart's length is that of its first pen taking part, not of its longest: pens of 1000 and
  // 500 samples in the first chart and 300 in the second give a = 1000 and b = 300.
  if (part.firstOfFirst) part.a = part.firstOfFirst->count;
  if (part.firstOfSecond) part.b = part.firstOfSecond->count;
  return part;
}

// The new record, described as the first chart's, with 16 slots and no arrays yet.
std::unique_ptr<Device> NewRecord(const CombineSource& first, const std::string& title) {
  auto record = std::make_unique<Device>();
  if (const Device* model = first.record) {
    record->Name = model->Name;
    record->TypeName = model->TypeName;
    record->DriverName = model->DriverName;
    record->SlaveAddress = model->SlaveAddress;
    record->SerialNumber = model->SerialNumber;
    record->FirmwareVersion = model->FirmwareVersion;
    record->Interval = model->Interval;
  }
  // Sixteen even when fewer pens take part; the slots left over keep empty arrays.
  record->ChannelCount = kCombinedSlots;
  record->Title = title;
  record->Values.resize(kCombinedSlots);
  record->Alarms.resize(kCombinedSlots);  // no alarm states: every entry stays empty
  record->Times.resize(kCombinedSlots);
  return record;
}

// Large arrays are filled by a few threads side by side, a pen each: writing fresh memory is bound by
// what one core can do. The first failure (no memory) is thrown again once every pen is done.
constexpr uint64_t kSideBySideBytes = 64u << 20;
// Beside the calling thread, so at most four threads fill.
constexpr unsigned kFillHelpers = 3;

// The shared counter hands each index to exactly one thread, so the pens need no lock as long as
// fill(j) writes only to slot j. Below the byte limit the calling thread does all the work.
void ForEachPen(size_t pens, uint64_t bytes, const std::function<void(size_t)>& fill) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t j; (j = next++) < pens;) fill(j);
  };
  std::vector<std::future<void>> helpers;
  if (bytes >= kSideBySideBytes) {
    // The calling thread takes pens too, so two pens need one helper and a single pen none.
    for (unsigned h = 0; h < kFillHelpers && h + 1 < pens; ++h) {
      try {
        helpers.push_back(std::async(std::launch::async, work));
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer hands
      }
    }
  }
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
    // Helpers finish the pen in hand and find no further one, so a failure in this thread does not
    // wait for the remaining pens.
    next = pens;
  }
  for (auto& helper : helpers) {
    try {
      // get() waits for the helper and throws what it threw. A failure of the calling thread is
      // kept before any helper's.
      helper.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Twelve bytes a sample, a float and a double, multiplied in 64 bits. Sixteen pens of 400000
// samples make 76800000 bytes, past the 67108864 of the limit; with 300000 they make 57600000 and
// stay on one thread.
uint64_t BytesOf(size_t pens, size_t n) { return static_cast<uint64_t>(pens) * n * (sizeof(float) + sizeof(double)); }

// The whole huge pages of a fresh array are asked for before its first touch (fewer page faults);
// the kernel may decline.
template <typename T>
void AdviseHugePages(std::vector<T>& array) {
  constexpr uintptr_t kHugePage = 2u << 20;
  const auto at = reinterpret_cast<uintptr_t>(array.data());
  // The start is rounded up and the end down to 2 MiB, so memory shared with neighbours is left
  // out. An array of 8 MiB at address 3 MiB is advised from 4 to 10 MiB; one that holds no whole
  // huge page is skipped.
  const uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (at + array.capacity() * sizeof(T)) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Slot j of the new record takes the pen's description; its arrays are filled by the builder.
void Describe(Device& record, int j, const SourcePen& pen, size_t n) {
  const Device& source = *pen.record;
  record.Tag[j] = source.Tag[pen.slot];
  record.Unit[j] = source.Unit[pen.slot];
  record.InputType[j] = source.InputType[pen.slot];
  // Without its decimals a pen would show and save every value as a whole number.
  record.Decimals[j] = source.Decimals[pen.slot];
  // The new record's length, not the pen's own: the fillers count as samples.
  record.SampleCount[j] = static_cast<uint32_t>(n);
}

// Room for n samples in slot j, taken before anything is written.
void Reserve(Device& record, size_t j, size_t n) {
  // With the full length reserved, the later appends do not move the arrays, and the huge page
  // advice stays with the memory that gets filled.
  record.Values[j].reserve(n);
  record.Times[j].reserve(n);
  AdviseHugePages(record.Values[j]);
  AdviseHugePages(record.Times[j]);
}

// Slot 0 can speak for all: it is the first pen of its chart, so in a join its fillers match the
// other chart's times one for one. With no pens or no samples the record keeps its default times.
void FirstAndLast(Device& record, size_t n) {
  if (n == 0 || record.Times[0].empty()) return;
  record.FirstTime = record.Times[0].front();
  record.LastTime = record.Times[0][n - 1];
}

template <typename T>
void Append(std::vector<T>& out, std::span<const T> from) {
  out.insert(out.end(), from.begin(), from.end());
}

template <typename T>
void AppendRepeated(std::vector<T>& out, size_t count, T value) {
  out.insert(out.end(), count, value);
}

// The times t0 + k x step for k = 0 .. n - 1, written straight into place.
class StepTimes {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = double;
  using difference_type = std::ptrdiff_t;
  using pointer = const double*;
  using reference = double;
  StepTimes(double start, double step, difference_type k) : start_(start), step_(step), k_(k) {}
  // Multiplied afresh for each k, so rounding errors do not add up along a long record as they
  // would with repeated addition.
  double operator*() const { return start_ + static_cast<double>(k_) * step_; }
  StepTimes& operator++() { ++k_; return *this; }
  StepTimes operator++(int) { StepTimes was = *this; ++k_; return was; }
  StepTimes& operator--() { --k_; return *this; }
  StepTimes& operator+=(difference_type d) { k_ += d; return *this; }
  StepTimes operator+(difference_type d) const { return {start_, step_, k_ + d}; }
  // Gives the vector's insert the length of the range in one step. Like the comparisons it looks
  // at k alone, so both ends must be made with the same start and step.
  difference_type operator-(const StepTimes& other) const { return k_ - other.k_; }
  bool operator==(const StepTimes& other) const { return k_ == other.k_; }
  bool operator!=(const StepTimes& other) const { return k_ != other.k_; }

 private:
  double start_, step_;
  difference_type k_;
};

// A view into the source's array, not a copy; count may not exceed the pen's own count.
std::span<const float> ValuesOf(const SourcePen& pen, size_t count) {
  return {pen.record->Values[pen.slot].data(), count};
}
std::span<const double> TimesOf(const SourcePen& pen, size_t count) {
  return {pen.record->Times[pen.slot].data(), count};
}

}  // namespace

CombineSource ChartPens(const Device* record, HistoryChartKind kind, bool sixteenPanels, std::span<const bool> drawn) {
  CombineSource source;
  source.record = record;
  // A list shorter than the record's slots leaves the rest not shown.
  const int slots = std::min<int>(static_cast<int>(drawn.size()), kCurrentSeries);
  if (kind == HistoryChartKind::Current && sixteenPanels) {
    // Slots 9 and 10 (the constant lines) and 19 and 20 have no panel among the sixteen.
    const HistoryChartLayout& layout = LayoutOf(kind);
    for (int slot : layout.panelSlot)
      if (slot < slots) source.shown[slot] = drawn[slot];
  } else {
    // Only the first sixteen slots can be pens here; a series drawn from a later slot is left out.
    for (int k = 0; k < std::min(slots, kCombinedSlots); ++k) source.shown[k] = drawn[k];
  }
  return source;
}

CombineSource AllPensShown(const Device& record, HistoryChartKind kind) {
  std::array<bool, kCurrentSeries> drawn{};
  for (int k = 0; k < kCurrentSeries; ++k) drawn[k] = SamplesOf(record, k) > 0;
  return ChartPens(&record, kind, NeedsSixteenPanels(record, kind), drawn);
}

// Counts shown pens whether or not they have samples: 10 and 7 shown make 17, too many for
// CheckCombine, even if an empty one among them would take no part.
int ShownPenCount(const CombineSource& first, const CombineSource& second) {
  int count = 0;
  for (const CombineSource* source : {&first, &second})
    count += static_cast<int>(std::count(source->shown.begin(), source->shown.end(), true));
  return count;
}

bool SameBaseInterval(const Device& first, const Device& second) {
  constexpr double kMillisecondsPerDay = 86400000.0;
  return std::llround(first.Interval * kMillisecondsPerDay) == std::llround(second.Interval * kMillisecondsPerDay);
}

std::optional<AcquisitionPeriod> PeriodOf(const Device& record) {
  // From the last slot down, so the highest slot with samples gives the period, shown or not.
  for (int k = static_cast<int>(record.Values.size()) - 1; k >= 0; --k) {
    if (const size_t n = SamplesOf(record, k)) return AcquisitionPeriod{record.Times[k][0], record.Times[k][n - 1]};
  }
  return std::nullopt;
}

// Both comparisons are strict: 10 to 20 and 15 to 30 cross, while 10 to 20 and 20 to 30 do not,
// since 20 < 20 fails.
bool PeriodsCross(const Device& first, const Device& second) {
  const std::optional<AcquisitionPeriod> p = PeriodOf(first), q = PeriodOf(second);
  if (!p || !q) return false;
  // Periods that only touch do not cross: the joined times still never run backwards.
  return p->First < q->Last && q->First < p->Last;
}

// The first failing check gives the refusal, so the order decides which message the user sees. The
// sources are read only after the null checks.
std::optional<CombineRefusal> CheckCombine(CombineKind kind, int historyChartCount, bool activeIsChart,
                                           const CombineSource* first, const CombineSource* second) {
  if (historyChartCount < 2) return CombineRefusal::FewerCharts;
  if (historyChartCount > 2) return CombineRefusal::MoreCharts;
  if (!activeIsChart || !first) return CombineRefusal::ActiveNotChart;
  if (!second) return CombineRefusal::FewerCharts;
  if (ShownPenCount(*first, *second) > kCombinedSlots) return CombineRefusal::TooManyPens;
  // Stands in for a window without a record. It has no period, so a join is not refused on its
  // account; an overlay compares the interval a fresh Device holds.
  static const Device kEmpty;
  const Device& one = first->record ? *first->record : kEmpty;
  const Device& other = second->record ? *second->record : kEmpty;
  if (kind == CombineKind::Overlay ? !SameBaseInterval(one, other) : PeriodsCross(one, other))
    return CombineRefusal::Incompatible;
  return std::nullopt;
}

int CombineMessageIndex(CombineKind kind, CombineRefusal refusal) {
  // Each command owns seven entries in a row: five refusals, the prompt and the caption prefix, 14
  // to 20 for the overlay and 21 to 27 for the join. Too many pens in a join is 21 + 3 = 24. The
  // order here must match the table's.
  const int base = kind == CombineKind::Overlay ? 14 : 21;
  switch (refusal) {
    case CombineRefusal::FewerCharts: return base;
    case CombineRefusal::MoreCharts: return base + 1;
    case CombineRefusal::ActiveNotChart: return base + 2;
    case CombineRefusal::TooManyPens: return base + 3;
    case CombineRefusal::Incompatible: return base + 4;
  }
  return base;
}

int CombinePromptIndex(CombineKind kind) { return kind == CombineKind::Overlay ? 19 : 26; }
int CombineCaptionPrefixIndex(CombineKind kind) { return kind == CombineKind::Overlay ? 20 : 27; }

std::string CombineMessage(const MessageTable& mainTexts, CombineKind kind, CombineRefusal refusal) {
  return mainTexts[CombineMessageIndex(kind, refusal)];
}

std::string CombinePrompt(const MessageTable& mainTexts, CombineKind kind) {
  return mainTexts[CombinePromptIndex(kind)];
}

std::string TakeCombineCaption(const MessageTable& mainTexts, CombineKind kind, int32_t& joinCounter,
                               int32_t& overlayCounter) {
  int32_t& counter = kind == CombineKind::Overlay ? overlayCounter : joinCounter;
  // The number is used before it goes up: a counter at 3 gives a caption ending in 3 and is left
  // at 4. Every call uses up a number, so call it once for each new window.
  return mainTexts[CombineCaptionPrefixIndex(kind)] + std::to_string(counter++);
}

std::unique_ptr<Device> BuildOverlaidRecord(const CombineSource& first, const CombineSource& second,
                                            const std::string& title) {
  const TakingPart part = PensTakingPart(first, second);
  // Only the first pen of each chart sets the length. With first pens of 100 and 80 samples n is
  // 100: the second chart's pen gets 20 no-value markers, and a later pen of 120 samples is cut to
  // 100.
  const size_t n = std::max(part.a, part.b);
  std::unique_ptr<Device> record = NewRecord(first, title);
  const double start = first.record ? first.record->FirstTime : 0.0;
  const double step = first.record ? first.record->Interval : 0.0;
  for (size_t j = 0; j < part.pens.size(); ++j) Describe(*record, static_cast<int>(j), part.pens[j], n);
  ForEachPen(part.pens.size(), BytesOf(part.pens.size(), n), [&](size_t j) {
    const SourcePen& pen = part.pens[j];
    Reserve(*record, j, n);
    const size_t own = std::min(pen.count, n);
    std::vector<float>& values = record->Values[j];
    Append(values, ValuesOf(pen, own));
    AppendRepeated(values, n - own, kNoValue);
    // Every pen has the same time base.
    std::vector<double>& times = record->Times[j];
    // The second chart's own times are dropped: its sample k is shown at the first chart's time k,
    // whenever it was recorded.
    times.insert(times.end(), StepTimes(start, step, 0), StepTimes(start, step, static_cast<std::ptrdiff_t>(n)));
  });
  FirstAndLast(*record, n);
  return record;
}

std::unique_ptr<Device> BuildJoinedRecord(const CombineSource& first, const CombineSource& second,
                                          const std::string& title) {
  const TakingPart part = PensTakingPart(first, second);
  const size_t n = part.a + part.b;
  std::unique_ptr<Device> record = NewRecord(first, title);

  // The chart whose period comes first gives the first samples: the first chart, unless the second
  // was recorded before it.
  bool secondInFront = false;
  if (first.record && second.record) {
    const std::optional<AcquisitionPeriod> p = PeriodOf(*first.record), q = PeriodOf(*second.record);
    // True when the second chart ends at or before the first one's start: a first of 20 to 30 and
    // a second of 10 to 20 put the second in front. Without both periods, or when they cross, the
    // first chart stays in front.
    secondInFront = p && q && !PeriodsCross(*first.record, *second.record) && q->Last <= p->First;
  }
  // The times a pen of each chart takes over the other chart's period.
  const std::span<const double> firstTimes =
      part.firstOfFirst ? TimesOf(*part.firstOfFirst, part.a) : std::span<const double>();
  // Both spans are only read, so the filling threads can share them; a chart with no pen taking
  // part has an empty one.
  const std::span<const double> secondTimes =
      part.firstOfSecond ? TimesOf(*part.firstOfSecond, part.b) : std::span<const double>();

  for (size_t j = 0; j < part.pens.size(); ++j) Describe(*record, static_cast<int>(j), part.pens[j], n);
  ForEachPen(part.pens.size(), BytesOf(part.pens.size(), n), [&](size_t j) {
    const SourcePen& pen = part.pens[j];
    Reserve(*record, j, n);
    const size_t own = std::min(pen.count, n);
    const size_t fillers = n - own;
    const std::span<const double> ownTimes = TimesOf(pen, own);
    const std::span<const double> other = pen.fromFirst ? secondTimes : firstTimes;
    // With a = 100 and b = 50, a pen of the first chart with 25 samples has 150 - 25 = 125
    // fillers; 50 take the second chart's times and the other 75 repeat its last one.
    const size_t taken = std::min(fillers, other.size());
    // A pen's samples lead when its chart is the one in front: the first chart's normally, the
    // second's when secondInFront is set.
    const bool ownFirst = pen.fromFirst != secondInFront;
    std::vector<float>& values = record->Values[j];
    std::vector<double>& times = record->Times[j];
    if (ownFirst) {
      Append(values, ValuesOf(pen, own));
      AppendRepeated(values, fillers, kNoValue);
      Append(times, ownTimes);
      Append(times, other.first(taken));
      // Without times from the other chart the fillers repeat the pen's own last time, so the
      // times still do not run backwards.
      const double last = !other.empty() ? other.back() : own > 0 ? ownTimes.back() : 0.0;
      AppendRepeated(times, fillers - taken, last);
    } else {
      AppendRepeated(values, fillers, kNoValue);
      Append(values, ValuesOf(pen, own));
      Append(times, other.first(taken));
      // These fillers stand before the pen's samples, so the fallback is its first time; its last
      // would put later times ahead of earlier ones.
      const double last = !other.empty() ? other.back() : own > 0 ? ownTimes.front() : 0.0;
      AppendRepeated(times, fillers - taken, last);
      Append(times, ownTimes);
    }
  });
  FirstAndLast(*record, n);
  return record;
}

// Makes none of the checks itself; CheckCombine is to be asked first. A kind other than Join is
// built as an overlay.
std::unique_ptr<Device> BuildCombinedRecord(CombineKind kind, const CombineSource& first,
                                            const CombineSource& second, const std::string& title) {
  return kind == CombineKind::Join ? BuildJoinedRecord(first, second, title)
                                   : BuildOverlaidRecord(first, second, title);
}

}  // namespace ostrevia
