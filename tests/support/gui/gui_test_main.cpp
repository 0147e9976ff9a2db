// Runs GoogleTest cases inside a QApplication on the offscreen platform.
#include <dirent.h>

#include <QApplication>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The threads of this process, this one included.
int ThreadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return 1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  int failed = 0;
  {
    QApplication app(argc, argv);
    failed = RUN_ALL_TESTS();
    // Objects the cases left to deleteLater (a single-shot timer whose receiver went, a closed window) go
    // now, as a running program's event loop would free them, instead of being dropped with their events.
    for (int pass = 0; pass < 3; ++pass) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  // Qt's own threads (the global pool's, to which the raster paint engine hands large fills) are detached:
  // the application's end stops them, but each frees its per-thread data as it winds down by itself.
  // The leak check at exit must not run while one still does, or that data shows as leaked inside Qt.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (ThreadCount() > 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return failed;
}
