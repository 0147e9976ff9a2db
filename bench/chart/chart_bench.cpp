// One monitoring window's chart with 8 pens of 86,399 points each (a day at one point a second),
// offscreen: the cost of one chart update through ChartWidget (append one point to every pen, drop the
// oldest, move the time axis, range the value axis on the shown pens, queued replot) beside a bare
// QCustomPlot doing the same appends, drops and time-axis move and the same queued replot on the same
// data, its value axis fixed where the widget's update puts it. Both are measured in this run; the last lines print ours over bare, and
// the time of one full replot of the 8 x 86,399 points. Run: build/bin/chart_bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <qcustomplot.h>

#include "monitor/chart_rules.h"
#include "monitor/pen_rules.h"
#include "ui/chart_widget.h"
#include "ui/qt_colour.h"

namespace {

using namespace ostrevia;

constexpr int kPens = 8;
constexpr int kPoints = 86399;
constexpr int kWidth = 1000, kHeight = 600;
constexpr double kStart = 45000.0;  // 15/03/2023 00:00:00
const TColor kColours[kPens] = {33023, 16711680, 32768, 16512, 8388736, 8421504, 8388608, 32896};

// A pen's value at point i: a slow wave with a faster ripple, different for every pen, so that
// adaptive sampling has a real spread of values in every pixel column.
double ValueAt(int pen, long i) {
  const double x = static_cast<double>(i);
  return 40 + 10 * pen + 30 * std::sin(x / 3000.0 + pen) + 5 * std::sin(x / 7.0 * (pen + 1));
}
double TimeOf(long i) { return kStart + static_cast<double>(i) * kOneSecond; }

std::map<std::string, double>& Measured() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Record(benchmark::State& state, const char* name, double elapsed) {
  const double each = elapsed / static_cast<double>(state.iterations());
  Measured()[name] = each;
  state.counters["ms"] = each * 1000;
}

// A monitoring window's chart: the eight pens, then what it does at every update.
class WidgetChart {
 public:
  WidgetChart() {
    chart.resize(kWidth, kHeight);
    for (int p = 0; p < kPens; ++p) {
      chart.AddSeries({QString("Pena %1").arg(p + 1), kColours[p]});
      for (long i = 0; i < kPoints; ++i) chart.AppendPoint(p, TimeOf(i), ValueAt(p, i));
    }
    chart.SetTimeRange(TimeOf(0), TimeOf(kPoints - 1));
    const AxisRange lohi = *chart.VisibleValueRange();
    const AxisRange values = ValueAxisRange(lohi.Min, lohi.Max);
    chart.SetValueRange(values.Min, values.Max);
    chart.show();
    chart.replot();
    QApplication::processEvents();
  }
  void Update() {
    const double now = TimeOf(next_);
    for (int p = 0; p < kPens; ++p) {
      chart.AppendPoint(p, now, ValueAt(p, next_));
      chart.RemoveFirstPoints(p, 1);
    }
    ++next_;
    const AxisRange time = FollowTimeAxis(chart.TimeRange(), now);
    chart.SetTimeRange(time.Min, time.Max);
    if (const auto lohi = chart.VisibleValueRange()) {
      const AxisRange values = ValueAxisRange(lohi->Min, lohi->Max);
      chart.SetValueRange(values.Min, values.Max);
    }
    chart.Redraw();
    QApplication::processEvents();
  }
  ChartWidget chart;

 private:
  long next_ = kPoints;
};

// The floor: QCustomPlot alone with the same graphs and data.
class BareChart {
 public:
  BareChart() {
    plot.resize(kWidth, kHeight);
    double lo = INFINITY, hi = -INFINITY;
    for (int p = 0; p < kPens; ++p) {
      QCPGraph* graph = plot.addGraph();
      graph->setPen(QPen(ToQColor(kColours[p])));
      graph->setAdaptiveSampling(true);
      for (long i = 0; i < kPoints; ++i) {
        graph->addData(TimeOf(i), ValueAt(p, i));
        lo = std::min(lo, ValueAt(p, i));
        hi = std::max(hi, ValueAt(p, i));
      }
    }
    plot.xAxis->setRange(TimeOf(0), TimeOf(kPoints - 1));
    // The value axis the widget's update sets, fixed: both draw the same picture.
    const AxisRange values = ValueAxisRange(lo, hi);
    plot.yAxis->setRange(values.Min, values.Max);
    plot.show();
    plot.replot();
    QApplication::processEvents();
  }
  void Update() {
    const double now = TimeOf(next_);
    for (int p = 0; p < kPens; ++p) {
      QCPGraph* graph = plot.graph(p);
      graph->addData(now, ValueAt(p, next_));
      graph->data()->removeBefore(graph->data()->at(1)->key);
    }
    ++next_;
    const double span = plot.xAxis->range().size();
    plot.xAxis->setRange(now - span, now);
    plot.replot(QCustomPlot::rpQueuedReplot);
    QApplication::processEvents();
  }
  QCustomPlot plot;

 private:
  long next_ = kPoints;
};

template <typename Chart>
void RunUpdates(benchmark::State& state, const char* name) {
  Chart chart;
  QElapsedTimer timer;
  double elapsed = 0;
  for (auto _ : state) {
    timer.start();
    chart.Update();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    elapsed += seconds;
  }
  Record(state, name, elapsed);
}

void BM_ChartWidgetUpdate(benchmark::State& state) { RunUpdates<WidgetChart>(state, "widget update"); }
void BM_BareQCustomPlotUpdate(benchmark::State& state) { RunUpdates<BareChart>(state, "bare update"); }

template <typename Chart, typename Plot>
void RunFullReplots(benchmark::State& state, const char* name, Plot Chart::*plot) {
  Chart chart;
  QElapsedTimer timer;
  double elapsed = 0;
  for (auto _ : state) {
    timer.start();
    (chart.*plot).replot();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    elapsed += seconds;
  }
  Record(state, name, elapsed);
}

void BM_ChartWidgetFullReplot(benchmark::State& state) {
  RunFullReplots(state, "widget replot", &WidgetChart::chart);
}
void BM_BareQCustomPlotFullReplot(benchmark::State& state) {
  RunFullReplots(state, "bare replot", &BareChart::plot);
}

// Alternated, so that a slower stretch of a shared machine falls on both.
BENCHMARK(BM_ChartWidgetUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareQCustomPlotUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ChartWidgetFullReplot)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareQCustomPlotFullReplot)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& m = Measured();
  const auto show = [&](const char* what, const char* ours, const char* bare) {
    if (!m.count(ours) || !m.count(bare)) return;
    std::printf("%-32s ChartWidget %7.3f ms   bare QCustomPlot %7.3f ms   ours/bare %.2f x\n", what,
                m.at(ours) * 1000, m.at(bare) * 1000, m.at(ours) / m.at(bare));
  };
  show("update, 8 pens x 86,399 points:", "widget update", "bare update");
  show("full replot, 8 x 86,399 points:", "widget replot", "bare replot");
  return 0;
}
