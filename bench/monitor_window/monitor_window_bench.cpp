// Monitoring windows at their heaviest: a chart interval of 23:59:59 at a 1 s poll period, so that
// each of the 8 pens keeps 86,399 points and every update respans, drops the oldest point and adds one.
//   - one update of a TFormGraph (the model's reads and alarms, trim, append, alarm-limit and constant
//     lines, time and value axes, status texts, the queued replot run) beside a bare QCustomPlot of the
//     chart's size doing the same appends, drops, time-axis move and queued replot on the same data,
//     its value axis fixed where the window's update puts it; printed as ours over bare;
//   - one full replot of the window's chart (8 x 86,399 points) beside the bare plot's;
//   - eight such windows open, their chart timers running on the real clock for a while: the share of
//     one core that the user-interface thread spends (its CPU time over the wall time).
// Offscreen. Run: build/bin/monitor_window_bench [--share_seconds=N] (10 unless given).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "base/ole_datetime.h"
#include "devices/poll_threads.h"
#include "devices/device_list.h"
#include "monitor/chart_rules.h"
#include "monitor/constants_dialog.h"
#include "monitor/graph_form.h"
#include "monitor/pen_rules.h"
#include "monitor/pen_setup_apply.h"
#include "ui/chart_widget.h"
#include "ui/qt_colour.h"

namespace {

using namespace ostrevia;

constexpr int kPens = 8;
constexpr int kPoints = 86399;
constexpr int kWidth = 1000, kHeight = 600;
const double kDay = 86399.0 / 86400.0;  // 23:59:59

double ValueAt(int pen, long i) {
  const double x = static_cast<double>(i);
  return 40 + 10 * pen + 30 * std::sin(x / 3000.0 + pen) + 5 * std::sin(x / 7.0 * (pen + 1));
}

std::map<std::string, double>& Measured() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void Record(benchmark::State& state, const char* name, double elapsed) {
  const double each = elapsed / static_cast<double>(state.iterations());
  Measured()[name] = each;
  state.counters["ms"] = each * 1000;
}

class NoEditor : public PenSetupEditor {
 public:
  void SetEditedWindow(PenSetupTarget* window) override { edited_ = window; }
  PenSetupTarget* EditedWindow() const override { return edited_; }
  void FillFromEditedWindow() override {}
  void SetContinueHistory(bool) override {}
  void ShowEditor() override {}
  void HideEditor() override {}

 private:
  PenSetupTarget* edited_ = nullptr;
};

// The program around the windows: one device of 8 channels, polled, the link taken as open.
class BenchHost : public MonitorHost {
 public:
  BenchHost() {
    prefs.WindowSize = kDay;
    env.LinkIsOpen = [] { return true; };
    env.OpenLink = [](uint8_t, uint16_t) { return true; };
    device = &devices.CreateFromEntry({"A", "X", "X", 1, 0, 0});
    device->ChannelCount = kPens;
    AllocateStorage(*device, std::vector<uint32_t>(kPens, 1));
    for (int c = 0; c < kPens; ++c) {
      device->ChannelNames[c] = "C" + std::to_string(c + 1);
      device->Values[c][0] = static_cast<float>(ValueAt(c, 0));
    }
  }
  MonitorEnvironment& Environment() override { return env; }
  const PreferenceState& Preferences() const override { return prefs; }
  PenSetupEditor& PenSetup() override { return editor; }
  std::optional<PenEdit> EditPen(const PenEdit&) override { return std::nullopt; }
  TFormConfConst& ConstantsDialog() override { return constants; }
  void ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>&) override {}
  void MonitorWindowClosed(TFormGraph&) override {}
  void Beep() override {}

  // The poll's newest readings for point i.
  void Read(long i) {
    for (int c = 0; c < kPens; ++c) device->Values[c][0] = static_cast<float>(ValueAt(c, i));
  }

  DeviceList devices;
  RecorderList recorders;
  TConstantLines lines;
  uThreadMain poll;
  MonitorEnvironment env{devices, recorders, lines, poll, true, 1, "9600", {}, {}, 0};
  PreferenceState prefs;
  NoEditor editor;
  TFormConfConst constants;
  Device* device = nullptr;
};

// Made after the application and deleted before it goes (it holds a dialog).
std::unique_ptr<BenchHost>& HostSlot() {
  static std::unique_ptr<BenchHost> host;
  return host;
}
BenchHost& Host() {
  if (!HostSlot()) HostSlot() = std::make_unique<BenchHost>();
  return *HostSlot();
}

// A window whose 8 pens hold 86,399 points ending one second before `end`, respanned (MaxPoints 86,399).
std::unique_ptr<TFormGraph> FullWindow(double end, std::function<double()> clock) {
  BenchHost& host = Host();
  auto w = std::make_unique<TFormGraph>(host, "Monitoração", false);
  if (clock) w->SetClock(std::move(clock));
  MonitoringSetup s;
  for (int k = 0; k < kPens; ++k) {
    s.Pens[k].DeviceName = "A";
    s.Pens[k].ParameterName = "C" + std::to_string(k + 1);
    s.Pens[k].Decimals = "0";
  }
  bool cont = false;
  ApplyPenSetup(w->Model(), s, cont, {});
  w->ModelApplied();
  host.device->HasData = 1;
  host.poll.SetPollEnabled(true);
  ChartWidget& chart = *w->Chart();
  for (int k = 0; k < kPens; ++k)
    for (long i = 0; i < kPoints; ++i) chart.AppendPoint(k, end - (kPoints - i) * kOneSecond, ValueAt(k, i));
  w->resize(kWidth + 130, kHeight + 30);
  w->show();
  w->RespanWindow();
  w->TimerBuferredDisplayTimer();  // buffered drawing back on after the resize
  chart.replot();
  QApplication::processEvents();
  return w;
}

const double kStart = 45000.0;

class WindowUpdates {
 public:
  void Update() {
    Host().Read(next_);
    now_ = kStart + static_cast<double>(next_) * kOneSecond;
    ++next_;
    window->TimerGraficoTimer();
    QApplication::processEvents();
  }
  ChartWidget& Plot() { return *window->Chart(); }

 private:
  double now_ = kStart + kPoints * kOneSecond;  // before the window: its clock reads it at once
  long next_ = kPoints;

 public:
  std::unique_ptr<TFormGraph> window = FullWindow(now_, [this] { return now_; });
};

// The floor: QCustomPlot alone, the chart's size, with the same graphs and data.
class BareUpdates {
 public:
  BareUpdates() {
    plot.resize(WindowUpdates().Plot().size());
    double lo = INFINITY, hi = -INFINITY;
    for (int p = 0; p < kPens; ++p) {
      QCPGraph* graph = plot.addGraph();
      graph->setPen(QPen(ToQColor(kPenColours[p])));
      graph->setAdaptiveSampling(true);
      for (long i = 0; i < kPoints; ++i) {
        graph->addData(kStart + (i + 1) * kOneSecond - kOneSecond, ValueAt(p, i));
        lo = std::min(lo, ValueAt(p, i));
        hi = std::max(hi, ValueAt(p, i));
      }
    }
    plot.xAxis->setRange(kStart, kStart + kPoints * kOneSecond);
    const AxisRange values = ValueAxisRange(lo, hi);
    plot.yAxis->setRange(values.Min, values.Max);
    plot.show();
    plot.replot();
    QApplication::processEvents();
  }
  void Update() {
    const double now = kStart + static_cast<double>(next_) * kOneSecond;
    for (int p = 0; p < kPens; ++p) {
      QCPGraph* graph = plot.graph(p);
      graph->data()->removeBefore(graph->data()->at(1)->key);
      graph->addData(now, ValueAt(p, next_));
    }
    ++next_;
    const double span = plot.xAxis->range().size();
    plot.xAxis->setRange(now - span, now);
    plot.replot(QCustomPlot::rpQueuedReplot);
    QApplication::processEvents();
  }
  QCustomPlot& Plot() { return plot; }
  QCustomPlot plot;

 private:
  long next_ = kPoints;
};

// The window and the bare plot take turns within every iteration, so that a slower stretch of a
// shared machine falls on both alike; each one's time is kept apart.
template <typename Step>
void RunInTurns(benchmark::State& state, const char* ours, const char* bare, Step step) {
  WindowUpdates window;
  BareUpdates plot;
  // One update first: the window's value axis as its updates set it, so that both draw one picture.
  window.Update();
  plot.Update();
  QElapsedTimer timer;
  double oursTotal = 0, bareTotal = 0;
  for (auto _ : state) {
    timer.start();
    step(window);
    const double a = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timer.start();
    step(plot);
    const double b = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(a + b);
    oursTotal += a;
    bareTotal += b;
  }
  Record(state, ours, oursTotal);
  Record(state, bare, bareTotal);
  state.counters.erase("ms");
  state.counters["ours ms"] = Measured()[ours] * 1000;
  state.counters["bare ms"] = Measured()[bare] * 1000;
}

void BM_Update(benchmark::State& state) {
  RunInTurns(state, "window update", "bare update", [](auto& chart) { chart.Update(); });
}
void BM_FullReplot(benchmark::State& state) {
  RunInTurns(state, "window replot", "bare replot", [](auto& chart) { chart.Plot().replot(); });
}

BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);
BENCHMARK(BM_FullReplot)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Eight full windows on the real clock, their chart timers firing every second; the poll's readings
// change every second too. The share is the thread's CPU time over the wall time of the run.
double EightWindowsShare(int seconds) {
  std::vector<std::unique_ptr<TFormGraph>> windows;
  for (int i = 0; i < kMaxMonitorWindows; ++i) windows.push_back(FullWindow(Now(), {}));
  long next = kPoints;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] { Host().Read(next++); });
  poll.start(1000);
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  QElapsedTimer wall;
  const double cpu0 = ThreadCpuSeconds();
  wall.start();
  loop.exec();
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  std::printf("eight windows, %d s at a 1 s period: %u updates of the first window\n", seconds,
              windows.front()->Model().AcquisitionCount);
  return cpu / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int shareSeconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--share_seconds=", 16) == 0) {
      shareSeconds = std::atoi(argv[i] + 16);
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& m = Measured();
  const auto show = [&](const char* what, const char* ours, const char* bare) {
    if (!m.count(ours) || !m.count(bare)) return;
    std::printf("%-34s TFormGraph %7.3f ms   bare QCustomPlot %7.3f ms   ours/bare %.2f x\n", what,
                m.at(ours) * 1000, m.at(bare) * 1000, m.at(ours) / m.at(bare));
  };
  show("update, 8 pens x 86,399 points:", "window update", "bare update");
  show("full replot, 8 x 86,399 points:", "window replot", "bare replot");
  if (shareSeconds > 0) {
    const double share = EightWindowsShare(shareSeconds);
    std::printf("eight windows: the user-interface thread uses %.1f %% of one core\n", share * 100);
  }
  std::fflush(stdout);
  HostSlot().reset();
  return 0;
}
