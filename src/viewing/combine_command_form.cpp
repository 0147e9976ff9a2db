/*
 * Runs one overlay or join of two open chart windows. Each window is first reduced to a
 * CombineSource, CheckCombine judges the pair, and a pair that passes goes on to the title
 * question, the numbered caption and the combined record. That record moves into a
 * HistoryChartSource, which OpenHistoryWindow consumes.
 */
#include "viewing/combine_command_form.h"

#include <memory>
#include <new>

#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_host.h"
#include "viewing/title_dialog.h"

namespace ostrevia {

CombineSource CombineSourceOf(const HistoryChartForm& window) {
  const ChartWidget& chart = *window.ChartFile();
  // Entries past the window's own series stay false: a sixteen-series window leaves 16 to 19
  // unset.
  std::array<bool, kCurrentSeries> drawn{};
  for (int k = 0; k < kCurrentSeries && k < chart.SeriesCount(); ++k) drawn[k] = chart.StyleOf(k).Visible;
  return ChartPens(window.Record(), window.Layout().kind, window.SixteenPanels(), drawn);
}

CombineOutcome CombineCharts(CombineKind kind, QWidget* activeChild, const std::vector<HistoryChartForm*>& chartWindows,
                             HistoryHost& host, TFormTit& titleDialog, const MessageTable& mainTexts,
                             int32_t& joinCounter, int32_t& overlayCounter, QWidget* parent) {
  CombineOutcome outcome;
  auto* active = qobject_cast<HistoryChartForm*>(activeChild);
  HistoryChartForm* other = nullptr;
  for (HistoryChartForm* window : chartWindows) {
    // Without an active chart window, the first non-null entry is taken here.
    if (window && window != active) {
      other = window;
      break;
    }
  }
  std::optional<CombineSource> first, second;
  if (active) first = CombineSourceOf(*active);
  if (other) second = CombineSourceOf(*other);
  // The dereferences of first and second below rely on CheckCombine refusing whenever either
  // pointer is null.
  outcome.refusal = CheckCombine(kind, host.HistoryChartCount(), active != nullptr, first ? &*first : nullptr,
                                 second ? &*second : nullptr);
  if (outcome.refusal) {
    ShowMessage(parent, QString::fromStdString(CombineMessage(mainTexts, kind, *outcome.refusal)));
    return outcome;
  }

  const std::string title = titleDialog.Ask(CombinePrompt(mainTexts, kind));
  HistoryChartSource source;
  source.origin = HistoryChartSource::Origin::Combination;
  // The counters go in by reference, so the caption is taken after the check.
  source.Caption = TakeCombineCaption(mainTexts, kind, joinCounter, overlayCounter);
  try {
    source.Record = BuildCombinedRecord(kind, *first, *second, title);
  } catch (const std::bad_alloc&) {
    ShowMessage(parent,
                QString::fromUtf8("Memória insuficiente para o gráfico \"%1\".").arg(QString::fromStdString(source.Caption)),
                MessageIcon::Error);
    // Refusal and window are both empty here.
    return outcome;
  }
  outcome.window = OpenHistoryWindow(host, std::move(source), parent);
  return outcome;
}

}  // namespace ostrevia
