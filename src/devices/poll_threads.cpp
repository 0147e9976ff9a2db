/*
 * Runs a replaceable step periodically on a background thread, with the network lock held during
 * the step and released for the sleep. Two mutexes have separate jobs: the network lock guards the
 * step and suspension, the wake mutex guards termination, so a stop request need not wait for a
 * running step. PollPause works from outside the loop, through the enable flag that the loop
 * tests.
 */
#include "devices/poll_threads.h"

#include <algorithm>
#include <chrono>

#include "base/network_lock.h"

namespace ostrevia {

// For a period of 3500 and a step of 99 the rest is 3400: slices of 1000 and 1000 leave 1400,
// slept as 700 and 700. A step that overran its period still gives a sleep of 1 ms.
std::vector<int32_t> RestSlices(int64_t periodMs, int64_t stepMs) {
  int64_t rest = periodMs - 1 - stepMs;
  if (rest < 1000) return {static_cast<int32_t>(std::max<int64_t>(rest, 1))};
  std::vector<int32_t> slices;
  while (rest > 2000) {
    rest -= 1000;
    slices.push_back(1000);
  }
  const int64_t half = rest / 2;
  slices.push_back(static_cast<int32_t>(half));
  slices.push_back(static_cast<int32_t>(rest - half));
  return slices;
}

ThreadLoop::ThreadLoop(std::function<int32_t()> period, std::function<bool()> shouldStep)
    : period_(std::move(period)), shouldStep_(std::move(shouldStep)) {}

ThreadLoop::~ThreadLoop() {
  Terminate();
  Join();
}

void ThreadLoop::SetStep(Step step) {
  std::lock_guard<std::mutex> lock(NetworkLock());
  step_ = std::move(step);
}

void ThreadLoop::Start() {
  // A joinable thread must not be assigned over, as that ends the program. The termination flag is
  // never reset, so a loop started again after Terminate runs no step.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { Run(); });
}

void ThreadLoop::Suspend() {
  // A running step holds the lock, so this returns only after it ended.
  std::lock_guard<std::mutex> lock(NetworkLock());
  suspended_ = true;
}

void ThreadLoop::Resume() {
  std::lock_guard<std::mutex> lock(NetworkLock());
  suspended_ = false;
}

void ThreadLoop::Terminate() {
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the sleeper's check
    // of the flag and its wait.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    terminate_ = true;
  }
  wake_.notify_all();
}

void ThreadLoop::Join() {
  // A thread cannot join itself, so a call from within the step returns without waiting.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool ThreadLoop::TerminationRequested() const {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  return terminate_;
}

bool ThreadLoop::SleepOrTerminate(int32_t ms) {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminate_; });
}

void ThreadLoop::Run() {
  using Clock = std::chrono::steady_clock;
  while (!TerminationRequested()) {
    const Clock::time_point started = Clock::now();
    // This first look, without the lock, spares a paused loop from waiting for the network.
    if (!suspended_ && shouldStep_()) {
      std::lock_guard<std::mutex> lock(NetworkLock());
      // Looked at again under the lock: a user-interface operation clears the flag, then takes the lock.
      if (!suspended_ && step_ && shouldStep_()) step_();
    }
    // The time spent waiting for the lock counts as part of the step and shortens the sleep.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    for (const int32_t slice : RestSlices(period_(), took)) {
      if (SleepOrTerminate(slice)) return;
    }
  }
}

uThreadMain::uThreadMain() : loop_([this] { return PollPeriod.load(); }, [this] { return PollEnabled.load(); }) {}

uThreadHist::uThreadHist() : loop_([this] { return RecorderPeriod; }, [] { return true; }) {}

PollPause::PollPause(std::atomic<bool>* pollEnabled) : flag_(pollEnabled) {
  // Pauses may nest: an inner one finds the flag already false and restores false, so polling
  // resumes only when the outer one ends.
  if (flag_) was_ = flag_->exchange(false);
}

PollPause::~PollPause() {
  if (flag_) flag_->store(was_);
}

}  // namespace ostrevia
