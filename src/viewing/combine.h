#pragma once
// Overlay and join of two history charts, without the windows: the checks the two commands make and
// the texts they show (the main window's message table), the caption numbering, and the two builders
// of the new sixteen-slot record that a TFormFileOld window shows.
//
// The first chart is the active chart window, the second the other one. A pen of a chart is a slot
// whose series its window shows among the slots its pens lie in (ChartPens): slots 1 to 16, but for a
// current-format chart of sixteen panels the slots those panels show (1 to 8 and 11 to 18; its constant
// lines have no panel then). A pen takes part when it also has samples. The new
// record holds the taking-part pens densely from slot 1 (the first chart's in slot order, then the
// second's), each with its source's tag, unit, input type and decimals, all with the same sample count:
//   - overlay: as many samples as the longer chart, on the first chart's time base (its first time plus
//     k base intervals); a pen past its own end holds the no-value marker;
//   - join: both charts' samples one after the other; a pen holds the no-value marker over the other
//     chart's period and takes that chart's times there.
//
// The join's periods (first to last time of each chart's last slot with samples) cross when they
// overlap; periods that only touch (one ends at the instant the other begins) do not. A second chart
// recorded before the first is joined in front: the first chart's pens keep the first slots and the
// samples still run in time order, the second chart's period first. A pen with fewer samples than the
// first taking-part pen of its chart (a collected slot with a larger interval multiplier) has more
// filler samples than the other chart has times: the fillers past those times repeat the other
// chart's last time, so that the times never run backwards.
//
// The builders write every element of the new arrays once and allocate nothing per sample; past
// 64 MiB of new arrays, a few threads fill the pens side by side.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "devices/device.h"
#include "viewing/history_chart.h"

namespace ostrevia {

class MessageTable;

enum class CombineKind : int16_t { Join = 1, Overlay = 2 };

inline constexpr int kCombinedSlots = 16;

// One of the two charts: its record (none for a window that holds none) and which of its slots (indices
// 0 to 19) are pens its window shows.
struct CombineSource {
  const Device* record = nullptr;
  std::array<bool, kCurrentSeries> shown{};
};

// The pens of a chart window of `kind`, given which of its series are drawn (by slot): slots 1 to 16,
// or the slots the panels show on a current-format chart of sixteen panels.
CombineSource ChartPens(const Device* record, HistoryChartKind kind, bool sixteenPanels, std::span<const bool> drawn);
// A source with every pen shown that has samples, as a chart window of `kind` shows a record it has just
// opened.
CombineSource AllPensShown(const Device& record, HistoryChartKind kind);

enum class CombineRefusal {
  FewerCharts,     // fewer than two history chart windows open
  MoreCharts,      // more than two
  ActiveNotChart,  // the active window is no history chart window
  TooManyPens,     // the two charts show more than 16 pens together
  Incompatible,    // overlay: different base intervals; join: the periods cross
};

// The checks in their order. activeIsChart and the sources are looked at only once the count is two;
// the sources must then be given.
std::optional<CombineRefusal> CheckCombine(CombineKind kind, int historyChartCount, bool activeIsChart,
                                           const CombineSource* first = nullptr, const CombineSource* second = nullptr);

// The pens the two windows show.
int ShownPenCount(const CombineSource& first, const CombineSource& second);
// Overlay: the two base intervals are the same to the millisecond.
bool SameBaseInterval(const Device& first, const Device& second);
// A chart's acquisition period: the first and last time of its last slot with samples; none without one.
struct AcquisitionPeriod {
  double First = 0;
  double Last = 0;
};
std::optional<AcquisitionPeriod> PeriodOf(const Device& record);
// Join: whether the two periods overlap (a chart without samples crosses nothing).
bool PeriodsCross(const Device& first, const Device& second);

// Indices of the main window's message table the commands use.
int CombineMessageIndex(CombineKind kind, CombineRefusal refusal);
int CombinePromptIndex(CombineKind kind);         // "Forneça o Título do Gráfico de ..."
int CombineCaptionPrefixIndex(CombineKind kind);  // "Gráfico Sobreposição " / "Gráfico Junção "
// The texts, from the main window's table.
std::string CombineMessage(const MessageTable& mainTexts, CombineKind kind, CombineRefusal refusal);
std::string CombinePrompt(const MessageTable& mainTexts, CombineKind kind);
// The new window's caption: the prefix and the command's counter, which then goes up by one.
std::string TakeCombineCaption(const MessageTable& mainTexts, CombineKind kind, int32_t& joinCounter,
                               int32_t& overlayCounter);

// The builders. The record is described as the first chart's (name, types, serial number, firmware
// version, base interval), has 16 slots and no alarm states, and carries the title given. Throws
// std::bad_alloc when the arrays do not fit.
std::unique_ptr<Device> BuildOverlaidRecord(const CombineSource& first, const CombineSource& second,
                                            const std::string& title);
std::unique_ptr<Device> BuildJoinedRecord(const CombineSource& first, const CombineSource& second,
                                          const std::string& title);
std::unique_ptr<Device> BuildCombinedRecord(CombineKind kind, const CombineSource& first,
                                            const CombineSource& second, const std::string& title);

}  // namespace ostrevia
