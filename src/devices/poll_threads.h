#pragma once
// The two background threads: uThreadMain runs the poll step (PollDevices) every PollPeriod ms while
// PollEnabled is set; uThreadHist runs the recorder step (RunRecorders) every 500 ms. Each step holds
// the network lock for its whole run. After a step the thread sleeps the rest of its period in slices
// of at most one second on a condition variable, so a termination request ends the sleep at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrevia {

// The sleep after a step that took stepMs of a periodMs period, as the slices slept one after the
// other; termination is looked at between slices. rest := period - 1 - step; below 1000 ms one slice
// of max(rest, 1); otherwise 1000-ms slices while rest exceeds 2000, then rest/2, then rest - rest/2.
std::vector<int32_t> RestSlices(int64_t periodMs, int64_t stepMs);

// The loop both threads share. A step must never wait for the user-interface thread (it may post to it).
class ThreadLoop {
 public:
  using Step = std::function<void()>;

  // period: read before every sleep; shouldStep: whether this turn runs the step (read under the lock).
  ThreadLoop(std::function<int32_t()> period, std::function<bool()> shouldStep);
  ~ThreadLoop();  // terminates and joins
  ThreadLoop(const ThreadLoop&) = delete;
  ThreadLoop& operator=(const ThreadLoop&) = delete;

  void SetStep(Step step);  // takes the network lock; may be called while running
  void Start();
  // No step runs after Suspend returns (it waits for a running one). Do not call it holding the network lock.
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_; }
  void Terminate();  // asks the loop to end; wakes its sleep
  void Join();       // waits for the loop to end (Terminate first)
  bool TerminationRequested() const;
  bool Running() const { return thread_.joinable(); }

 private:
  void Run();
  bool SleepOrTerminate(int32_t ms);  // true when termination was requested

  std::function<int32_t()> period_;
  std::function<bool()> shouldStep_;
  Step step_;                          // guarded by the network lock
  std::atomic<bool> suspended_{false};  // written under the network lock
  mutable std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool terminate_ = false;  // guarded by wakeMutex_
  std::thread thread_;
};

// The monitoring poll thread.
class uThreadMain {
 public:
  uThreadMain();
  int32_t GetPollPeriod() const { return PollPeriod.load(); }
  void SetPollPeriod(int32_t ms) { PollPeriod.store(ms); }
  bool GetPollEnabled() const { return PollEnabled.load(); }
  void SetPollEnabled(bool enabled) { PollEnabled.store(enabled); }
  void SetPollDevices(ThreadLoop::Step step) { loop_.SetStep(std::move(step)); }

  void Start() { loop_.Start(); }
  void Suspend() { loop_.Suspend(); }
  void Terminate() { loop_.Terminate(); }
  void Join() { loop_.Join(); }
  bool TerminationRequested() const { return loop_.TerminationRequested(); }

  std::atomic<int32_t> PollPeriod{1000};
  std::atomic<bool> PollEnabled{false};

 private:
  ThreadLoop loop_;  // last: it stops before the fields it reads go
};

// The monitoring history recorder thread.
class uThreadHist {
 public:
  uThreadHist();
  void SetRunRecorders(ThreadLoop::Step step) { loop_.SetStep(std::move(step)); }

  void Start() { loop_.Start(); }
  void Suspend() { loop_.Suspend(); }
  void Terminate() { loop_.Terminate(); }
  void Join() { loop_.Join(); }
  bool TerminationRequested() const { return loop_.TerminationRequested(); }

  const int32_t RecorderPeriod = 500;

 private:
  ThreadLoop loop_;
};

// Clears the poll's enable flag for its lifetime and restores it as it was. The first transaction then
// waits, on the network lock, for a poll step still running.
class PollPause {
 public:
  explicit PollPause(std::atomic<bool>* pollEnabled);
  ~PollPause();
  PollPause(const PollPause&) = delete;
  PollPause& operator=(const PollPause&) = delete;

 private:
  std::atomic<bool>* flag_;
  bool was_ = false;
};

}  // namespace ostrevia
