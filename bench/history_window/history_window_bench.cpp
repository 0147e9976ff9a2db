// One measurement per process, printed as "name value" lines:
//   history_window_bench ours FILE    a TFormFile opened on FILE and painted once: open_ms, peak_kib,
//                                     then cursor_us (one read-out of every pen, mean over many
//                                     positions) and zoom_ms (a zoom step and its repaint, mean)
//   history_window_bench floor FILE   ReadHistoryFile, then a bare QCustomPlot of 8 graphs given the
//                                     same arrays (missing samples left out) and painted once: open_ms,
//                                     peak_kib; then bare_zoom_ms (the same zoom step on the bare plot)
// run.sh writes the file and alternates the two.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <qcustomplot.h>
#include <string>

#include "history/history_reader.h"
#include "ui/chart_widget.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_host.h"

namespace {

using namespace ostrevia;

constexpr int kWidth = 1000, kHeight = 700;

long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class BenchHost : public HistoryHost {
 public:
  const PreferenceState& Preferences() const override { return preferences_; }
  int HistoryChartCount() const override { return count_; }
  void HistoryChartOpened() override { ++count_; }
  void HistoryChartClosed(HistoryChartForm&) override { --count_; }
  void ShowHistoryPenMenu(const std::array<PenMenuItem, 16>&) override {}
  void LinkReadingsList(HistoryChartForm&, const std::string&) override {}
  Progress& ProgressWindow() override { return progress_; }
  std::optional<TColor> ChooseColour(TColor) override { return std::nullopt; }

 private:
  PreferenceState preferences_;
  int count_ = 0;
  NoProgress progress_;
};

// The same zoom step on either chart: a tenth off each end of the time axis, then one repaint.
template <class Step>
double MeanMs(int runs, Step step) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < runs; ++i) step(i);
  return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

int Ours(const std::string& file) {
  BenchHost host;
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<QWidget> window(OpenHistoryWindow(host, file));
  if (!window) return 1;
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->resize(kWidth, kHeight);
  window->show();
  auto& form = static_cast<HistoryChartForm&>(*window);
  form.ChartFile()->replot(QCustomPlot::rpImmediateRefresh);
  const double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::printf("open_ms %.1f\npeak_kib %ld\n", openMs, PeakKib());

  const AxisRange time = form.ChartFile()->TimeRange();
  constexpr int kPositions = 20000;
  QElapsedTimer cursor;
  cursor.start();
  for (int i = 0; i < kPositions; ++i) form.ReadOut(time.Min + (time.Max - time.Min) * (i + 0.5) / kPositions);
  std::printf("cursor_us %.2f\n", static_cast<double>(cursor.nsecsElapsed()) / 1e3 / kPositions);

  const double zoomMs = MeanMs(10, [&](int i) {
    if (i % 2 == 0) form.ZoomIn();
    else form.ZoomOut();
    form.ChartFile()->replot(QCustomPlot::rpImmediateRefresh);
  });
  std::printf("zoom_ms %.2f\n", zoomMs);
  return 0;
}

int Floor(const std::string& file) {
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<Device> record = ReadHistoryFile(file, HistoryKind::Current);
  if (record->LastError != 0) return 1;
  QCustomPlot plot;
  for (size_t s = 0; s < record->Values.size(); ++s) {
    if (record->Values[s].empty()) continue;
    QCPGraph* graph = plot.addGraph();
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(record->SampleCount[s]));
    const std::vector<float>& values = record->Values[s];
    const std::vector<double>& times = record->Times[s];
    for (size_t i = 0; i < record->SampleCount[s]; ++i)
      if (values[i] != kNoValue) points.append(QCPGraphData(times[i], values[i]));
    graph->data()->set(points, true);
  }
  plot.rescaleAxes();
  plot.resize(kWidth, kHeight);
  plot.show();
  plot.replot(QCustomPlot::rpImmediateRefresh);
  const double openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::printf("open_ms %.1f\npeak_kib %ld\n", openMs, PeakKib());

  const double zoomMs = MeanMs(10, [&](int i) {
    const QCPRange r = plot.xAxis->range();
    const double d = r.size() * 0.1;
    plot.xAxis->setRange(i % 2 == 0 ? QCPRange(r.lower + d, r.upper - d) : QCPRange(r.lower - d, r.upper + d));
    plot.replot(QCustomPlot::rpImmediateRefresh);
  });
  std::printf("bare_zoom_ms %.2f\n", zoomMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: history_window_bench ours|floor FILE\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string mode = argv[1];
  if (mode == "ours") return Ours(argv[2]);
  if (mode == "floor") return Floor(argv[2]);
  return 2;
}
