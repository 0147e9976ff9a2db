// The readings list window (TFormList) over a history chart window of 16384 samples x 16 pens: the
// activation that fills its sheet and shows it, a scroll to the last row with a paint, and a selection
// of the whole sheet read back as one range; beside the same cells put one item per cell into a
// QStandardItemModel under a plain QTableView, scrolled, painted and selected alike. ratio is ours over
// the item-per-cell peer; the goal is to stay well below it (the fill alone is bench/readings_list).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <chrono>
#include <memory>

#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"
#include "viewing/list_host.h"
#include "viewing/readings_list_form.h"

namespace {

using namespace ostrevia;

constexpr uint32_t kRows = 16384;

class Frame : public viewing_test::FakeHost, public ListHost {
 public:
  std::vector<HistoryChartForm*> HistoryChartWindows() const override { return charts; }
  void ReadingsListClosed(ReadingsListForm&) override {}
  void ShowListHelp() override {}
  std::vector<HistoryChartForm*> charts;
};

std::unique_ptr<Device> SixteenPens() {
  auto record = std::make_unique<Device>();
  record->Title = "Bancada";
  std::vector<uint32_t> counts(20, 0);
  for (int s = 0; s < 8; ++s) counts[s] = kRows;
  for (int s = 10; s < 18; ++s) counts[s] = kRows;
  AllocateStorage(*record, counts, true);
  const double start = 46000.0;
  for (int s = 0; s < 20; ++s) {
    record->Tag[s] = "Pena " + std::to_string(s + 1);
    record->Decimals[s] = 1;
    record->Multiplier[s] = 1;
    for (uint32_t i = 0; i < counts[s]; ++i) {
      record->Times[s][i] = start + i / 86400.0;
      record->Values[s][i] = static_cast<float>(s * 10) + static_cast<float>(i % 500) * 0.1f;
      record->Alarms[s][i] = static_cast<float>(i % 3) - 1.0f;
    }
  }
  record->FirstTime = record->Times[0].front();
  record->LastTime = record->Times[0].back();
  return record;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void ScrollPaintSelect(QTableView& view) {
  view.scrollToBottom();
  benchmark::DoNotOptimize(view.grab());
  view.selectAll();
}

void BM_ListWindow16384x16(benchmark::State& state) {
  ScopedMessageBoxes boxes;  // a message would otherwise wait for a click
  Frame frame;
  HistoryChartSource source;
  source.origin = HistoryChartSource::Origin::Collection;
  source.Record = SixteenPens();
  std::unique_ptr<QWidget> chart(OpenHistoryWindow(frame, std::move(source)));
  if (!chart) {
    state.SkipWithError("the chart window did not open");
    return;
  }
  chart->setAttribute(Qt::WA_DeleteOnClose, false);
  frame.charts.push_back(static_cast<HistoryChartForm*>(chart.get()));
  const std::string caption = chart->windowTitle().toStdString();
  double ours = 0, peer = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto list = std::make_unique<TFormList>(frame, caption);
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->resize(900, 600);
    list->show();
    list->FormActivate();
    QTableView* view = list->SheetView(0);
    ScrollPaintSelect(*view);
    const CellRange all = list->Selection();
    auto t1 = std::chrono::steady_clock::now();
    if (all.Bottom != static_cast<int>(kRows)) {
      state.SkipWithError("the sheet is not whole");
      break;
    }
    // The peer: the same cells, one item each.
    const WorkbookSheet& sheet = list->Book().Sheets[0];
    auto t2 = std::chrono::steady_clock::now();
    {
      QStandardItemModel model(sheet.RowCount, sheet.ColumnCount);
      for (int r = 0; r < sheet.RowCount; ++r)
        for (int c = 0; c < sheet.ColumnCount; ++c)
          if (!sheet.Cell(r, c).empty()) model.setItem(r, c, new QStandardItem(QString::fromStdString(sheet.Cell(r, c))));
      QTableView plain;
      plain.resize(900, 600);
      plain.setModel(&model);
      plain.show();
      ScrollPaintSelect(plain);
    }
    auto t3 = std::chrono::steady_clock::now();
    ours += Ms(t1 - t0);
    peer += Ms(t3 - t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["list_ms"] = ours / n;
  state.counters["item_per_cell_ms"] = peer / n;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_ListWindow16384x16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
