#include "devices/poll_threads.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>

#include "base/network_lock.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;

TEST(RestSlices, FollowsTheSleepScheme) {
  struct Case {
    int64_t period, step;
    std::vector<int32_t> slices;
  };
  const Case cases[] = {
      {1000, 0, {999}},                           // the usual poll: rest 999, one sleep
      {500, 20, {479}},                           // the recorder
      {1000, 999, {1}},                           // rest 0: at least 1 ms
      {1000, 5000, {1}},                          // a step longer than its period
      {1001, 0, {500, 500}},                      // rest 1000: halves at once
      {2001, 0, {1000, 1000}},                    // rest 2000 is not above 2000
      {2002, 0, {1000, 500, 501}},                // rest 2001: one second, then 1001 in halves
      {5000, 0, {1000, 1000, 1000, 999, 1000}},   // rest 4999
      {3000, 250, {1000, 874, 875}},              // rest 2749
      {0, 0, {1}},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> slices = RestSlices(c.period, c.step);
    EXPECT_EQ(slices, c.slices) << c.period << " ms period, " << c.step << " ms step";
    for (int32_t slice : slices) EXPECT_LE(slice, 1000);  // termination is looked at every second
    const int64_t rest = c.period - 1 - c.step;
    if (rest >= 1) {
      EXPECT_EQ(std::accumulate(slices.begin(), slices.end(), int64_t{0}), rest);
    }
  }
}

// Waits for a future with a generous bound so that a thread that never notices termination fails
// the test instead of hanging it.
template <typename T>
bool ReadyWithin(std::future<T>& future, std::chrono::seconds bound = 10s) {
  return future.wait_for(bound) == std::future_status::ready;
}

TEST(ThreadLoops, TerminationEndsALongSleep) {
  uThreadMain poll;
  poll.SetPollPeriod(3600 * 1000);  // an hour between steps
  std::promise<void> stepped;
  bool once = false;
  poll.SetPollDevices([&] {
    if (!once) stepped.set_value();
    once = true;
  });
  poll.SetPollEnabled(true);
  poll.Start();
  std::future<void> first = stepped.get_future();
  ASSERT_TRUE(ReadyWithin(first));
  // The thread is now in its hour-long sleep; a termination request must end it.
  poll.Terminate();
  std::future<void> joined = std::async(std::launch::async, [&] { poll.Join(); });
  EXPECT_TRUE(ReadyWithin(joined, 5s));
}

TEST(ThreadLoops, PollStepsOnlyWhileEnabled) {
  uThreadMain poll;
  poll.SetPollPeriod(1);
  std::atomic<int> steps{0};
  std::promise<void> third;
  poll.SetPollDevices([&] {
    if (++steps == 3) third.set_value();
  });
  poll.Start();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(steps.load(), 0);  // PollEnabled starts cleared
  poll.SetPollEnabled(true);
  std::future<void> f = third.get_future();
  ASSERT_TRUE(ReadyWithin(f));
  poll.SetPollEnabled(false);
  {
    // Once the flag is clear and the lock taken, no step runs any more.
    std::lock_guard<std::mutex> lock(NetworkLock());
  }
  const int seen = steps.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(steps.load(), seen);
}

TEST(ThreadLoops, StepHoldsTheNetworkLockAndSuspendWaitsForIt) {
  uThreadHist recorder;
  std::promise<void> inside;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> steps{0};
  recorder.SetRunRecorders([&] {
    if (steps++ == 0) {
      inside.set_value();
      released.wait();
    }
  });
  EXPECT_EQ(recorder.RecorderPeriod, 500);
  recorder.Start();
  std::future<void> in = inside.get_future();
  ASSERT_TRUE(ReadyWithin(in));
  const bool free = NetworkLock().try_lock();  // the step is running and must hold it
  if (free) NetworkLock().unlock();
  EXPECT_FALSE(free);

  std::future<void> suspended = std::async(std::launch::async, [&] { recorder.Suspend(); });
  EXPECT_EQ(suspended.wait_for(100ms), std::future_status::timeout);  // waits for the running step
  release.set_value();
  ASSERT_TRUE(ReadyWithin(suspended));
  const int seen = steps.load();
  std::this_thread::sleep_for(1200ms);  // more than two recorder periods
  EXPECT_EQ(steps.load(), seen);
  recorder.Terminate();
  recorder.Join();
}

TEST(ThreadLoops, DestroyingARunningThreadEndsIt) {
  std::future<void> destroyed = std::async(std::launch::async, [] {
    uThreadMain poll;
    uThreadHist recorder;
    poll.Start();
    recorder.Start();
    std::this_thread::sleep_for(20ms);
  });
  EXPECT_TRUE(ReadyWithin(destroyed, 5s));
}

}  // namespace
}  // namespace ostrevia
