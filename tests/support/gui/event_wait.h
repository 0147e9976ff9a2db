#pragma once
// Waiting in a window test for what the program does on its own (a timer, a helper thread's answer).
#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace ostrevia::fixture {

// Runs the event loop until `done` holds or `ms` milliseconds have passed: whether it held.
inline bool RunEventsUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace ostrevia::fixture
