#pragma once
// The rules of the history chart windows (TFormFile, twenty series, and its sixteen-pen twin
// TFormFileOld), without the widgets:
//   - the layout of each kind: its series and their design colours, which record slot each of the
//     sixteen value panels shows, and which slots the base pen and the cursor read-out look at;
//   - what a record asks for at opening: sixteen panels or eight, the value axis around the plotted
//     samples, the base pen (the shown pen with the smallest interval multiplier);
//   - the cursor read-out: the sample at or before the cursor time (FindSampleIndex), the status line's
//     date and base-interval texts, a panel's value text;
//   - the foot, the collection caption and the window's own texts with their translation lines.
//
// Panels 9 to 16 of a current-format record (TFormFile) show slots 11 to 18: slots 9 and 10 hold the
// two constant lines of the monitoring that recorded the file and have no panel, and the panels go on
// with the next slots in order. Slots 19 and 20 have no panel; their series are drawn when they hold
// samples, as the constant lines are, and show no value. TFormFileOld shows slot k in panel k. Sixteen
// panels are shown as soon as a slot that only panels 9 to 16 show holds samples.
//
// A record without a single plottable sample gets the value axis -2 to 2 (a flat line at 0 would get
// the same), instead of the low end above the high end that the running starting values would give.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/ole_datetime.h"
#include "devices/device.h"
#include "monitor/pen_rules.h"

namespace ostrevia {

class TranslationList;
class MessageTable;
struct CollectTexts;

enum class HistoryChartKind { Current, Legacy };  // TFormFile, TFormFileOld

inline constexpr int kHistoryPanels = 16;
inline constexpr int kCurrentSeries = 20;
inline constexpr int kLegacySeries = 16;

struct HistoryChartLayout {
  HistoryChartKind kind;
  int seriesCount;                       // one series per slot, series s is slot s (0-based)
  std::array<TColor, 20> colours;        // design colours, by series
  std::array<int, kHistoryPanels> panelSlot;  // the slot (0-based) panel n + 1 shows
  int cursorSlotsSixteen;                // slots [0, n) the base pen and the read-out look at...
  int cursorSlotsEight;                  // ... with and without sixteen panels
};

const HistoryChartLayout& LayoutOf(HistoryChartKind kind);
// The panel (1-based) that shows `slot` (0-based), or 0 when the slot has none.
int PanelOfSlot(const HistoryChartLayout& layout, int slot);
// How many slots the base pen and the read-out look at.
int CursorSlots(const HistoryChartLayout& layout, bool sixteenPanels);

// Sixteen panels: a slot past those the first eight panels show holds a sample (from slot 9 on in
// TFormFileOld, from slot 11 on in TFormFile), so that every pen with samples has its panel.
bool NeedsSixteenPanels(const Device& record, HistoryChartKind kind);
// A panel's decimals: 0, 1 or 2 as the slot has them, 3 for any other count.
uint8_t PanelDecimalsOf(uint8_t decimals);

// The lowest and highest plotted value as the loading keeps them (32-bit floats, from the starting
// values 9999 and -1999), and the value axis made of them at opening.
struct RunningValueRange {
  float Min = 9999.0f;
  float Max = -1999.0f;
  bool Any = false;  // a sample was plotted
  void Add(float value) {
    Any = true;
    if (value > Max) Max = value;
    if (value < Min) Min = value;
  }
};
AxisRange OpeningValueAxis(const RunningValueRange& range);

// The base pen among slots [0, slotCount): the shown one with the smallest interval multiplier; when the
// highest-numbered shown slot holds the minimum it wins, otherwise the lowest-numbered slot holding
// it. None when no slot is shown.
std::optional<int> FindBasePen(std::span<const bool> shown, std::span<const int16_t> multipliers, int slotCount);


// The sample at or before time v: bisection over ascending times with time(first) <= v <= time(last);
// the index i with time(i) <= v <= time(i + 1), or first when the two ends meet. None when the times
// do not bracket v (unsorted times, NaN).
template <class TimeAt>
std::optional<size_t> FindSampleIndex(const TimeAt& time, double v, size_t first, size_t last) {
  while (true) {
    if (last <= first) return first;
    const size_t mid = first + (last - first) / 2;
    const double t = time(mid);
    if (t <= v && v <= time(mid + 1)) return mid;
    if (t < v) {
      if (mid == first && last - first == 1) return std::nullopt;  // time(last) < v: no bracket
      first = mid;
    } else if (t > v) {
      last = mid;
    } else {
      return std::nullopt;
    }
  }
}

// The index of a time equal to v among ascending times [0, count), or none.
template <class TimeAt>
std::optional<size_t> FindExactTime(const TimeAt& time, double v, size_t count) {
  size_t lo = 0, hi = count;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (time(mid) < v) lo = mid + 1;
    else hi = mid;
  }
  if (lo < count && time(lo) == v) return lo;
  return std::nullopt;
}

// The sample the cursor read-out shows for a cursor at time x among ascending times [0, count): none
// when x lies before the first or after the last time; otherwise the sample at x's whole second, or the
// latest one before it.
template <class TimeAt>
std::optional<size_t> CursorSampleIndex(const TimeAt& time, size_t count, double x) {
  if (count == 0 || !(x >= time(0)) || x > time(count - 1)) return std::nullopt;
  const double second = TruncateToSecond(x);
  std::optional<size_t> i = FindSampleIndex(time, second, 0, count - 1);
  // The bisection may bracket a sample at the cursor's own second from below.
  if (i && *i + 1 < count && time(*i + 1) == second) ++*i;
  return i;
}

// The sample nearest time x among ascending times [0, count) (the earlier one on a tie); none without
// samples.
template <class TimeAt>
std::optional<size_t> NearestSampleIndex(const TimeAt& time, size_t count, double x) {
  if (count == 0) return std::nullopt;
  size_t lo = 0, hi = count;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (time(mid) < x) lo = mid + 1;
    else hi = mid;
  }
  if (lo == count) return count - 1;
  if (lo > 0 && x - time(lo - 1) <= time(lo) - x) return lo - 1;
  return lo;
}

// The A/B cursors' read-out (ours, beyond the window's own texts): "A: dd/mm/yyyy hh:nn:ss   B: ...
// Δt: hh:nn:ss", "----" for a cursor not set and for the span until both are; the span is B − A in whole
// seconds, with "1 dia " or "n dias " before it from a day on and a minus sign when B lies before A.
std::string CursorSpanText(double span);
std::string CursorTimesText(std::optional<double> a, std::optional<double> b);
// A pen's value at a cursor (with the panel's decimals, "----" for none) and the difference B − A ("----"
// unless both have one; a difference that rounds to zero has no sign).
std::string CursorValueText(std::optional<double> value, int decimals);
std::string CursorDifferenceText(std::optional<double> a, std::optional<double> b, int decimals);

// The window's texts, by index (the comments give the built-in text).
enum HistoryChartText {
  kTextCollecting = 0,     // "Efetuando coleta ..."
  kTextCollection = 1,     // "Coleta "
  kTextError = 2,          // "Erro"
  kTextProgressCaption = 3,  // "Arquivo gráfico"
  kTextLoadingChannel = 4,   // "Carregando dados do Canal"
  kTextInChart = 5,          // "no gráfico"
  kTextFirstAcq = 6,         // "1ª aq."
  kTextLastAcq = 7,          // "Última aq."
  kTextDate = 8,             // "Data"
  kTextBaseInterval = 9,     // "Nº Intervalo Base"
  kHistoryChartTextCount = 13
};
std::vector<std::string> HistoryChartBuiltInTexts();
// The window's texts from a loaded translation (a missing line keeps the built-in text).
void TranslateHistoryChartTexts(const TranslationList& translation, MessageTable& table);
// The collection texts as the window shows them: the results 1 to 5, "Erro" and the link errors from
// the translation when it is loaded.
CollectTexts HistoryCollectTexts(const TranslationList& translation, const MessageTable& table);
// The status labels' texts after a translation: line 129 with ":", and line 126; none when missing.
std::optional<std::string> TranslatedNumberLabel(const TranslationList& translation);
std::optional<std::string> TranslatedDateLabel(const TranslationList& translation);
inline constexpr char kNumberLabelDesign[] = "Nº Intervalo Base:";
inline constexpr char kDateLabelDesign[] = "Data: XX/XX/1999  XX:XX:XX.X";

// "Carregando dados do Canal 3 no gráfico" for slot 2 (0-based).
std::string LoadingText(const MessageTable& texts, int slot);
// The foot: "1ª aq.: dd/mm/yyyy hh:nn:ss   Última aq.: dd/mm/yyyy hh:nn:ss".
std::string FootText(const MessageTable& texts, double first, double last);
// "Data: dd/mm/yyyy hh:nn:ss.t" (tenths of the time x), or "Data: ???" when x is 0.
std::string StatusDateText(const MessageTable& texts, double x);
// "Nº Intervalo Base: i".
std::string BaseIntervalText(const MessageTable& texts, size_t index);
// A panel's value with its decimals (0 to 3; more print as 3).
std::string PanelValueText(double value, int decimals);
// An untitled collection's caption: "Coleta " + " " + (open charts + 1).
std::string CollectionCaption(const MessageTable& texts, const std::string& title, int historyChartCount);

}  // namespace ostrevia
