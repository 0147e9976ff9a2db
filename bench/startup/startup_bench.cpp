// The main window from construction to its first paint, offscreen, beside a bare frame window with
// the same kinds of parts. Run: build/bin/startup_bench (QT_QPA_PLATFORM=offscreen is set here).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <filesystem>

#include "app/main_form.h"

namespace {

// Times how long a window takes from construction until it has handled its first paint event, for
// the program's main form and for a plain Qt window as the baseline. Both benchmarks build a new
// window in each iteration and pass it to ShowUntilPainted, which pumps events until a PaintSeen
// filter notes the paint. main prepares the environment before QApplication exists.
class PaintSeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen = true;
    // The event is passed on, so the window still paints itself within the same processEvents
    // call.
    return QObject::eventFilter(watched, event);
  }
};

// Returns after the paint or after about 5 s without one, with no sign of which.
template <typename Window>
void ShowUntilPainted(Window& window) {
  PaintSeen paint;
  window.installEventFilter(&paint);
  window.show();
  QElapsedTimer guard;
  guard.start();
  while (!paint.seen && guard.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  window.removeEventFilter(&paint);
}

void BM_MainWindowToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    ostrevia::MainFormOptions options;
    options.translationPath = "/nonexistent/Language.trl";
    options.commandLineFile = "";
    ostrevia::TFormMain form(options);
    ShowUntilPainted(form);
    // FormClose is left out of the time; the form's destructor runs after timing resumes.
    state.PauseTiming();
    form.FormClose();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareFrameWindowToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    QMainWindow window;
    // QMainWindow takes ownership of the widgets set on it.
    window.setCentralWidget(new QMdiArea);
    window.menuBar()->addMenu("&Arquivo")->addAction("&Abrir");
    window.setStatusBar(new QStatusBar);
    window.resize(818, 622);
    ShowUntilPainted(window);
  }
}
BENCHMARK(BM_BareFrameWindowToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while constructing QApplication, so this must come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A writable array, because mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/ostrevia-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("OSTREVIA_CONFIG_DIR", folder, 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
