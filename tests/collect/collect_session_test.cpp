// A collection as the commands run it: the link opened on demand and closed again only when the
// collection opened it, and the poll paused while the logger is read.
#include "collect/collect_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/poll_threads.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
constexpr uint8_t kAddress = 5;

// Lets a test look at the state in the middle of a collection: the hook runs on each position
// report, and the other calls do nothing.
struct HookProgress : Progress {
  std::function<void()> hook;
  void Show(std::string_view) override {}
  void SetText(std::string_view) override {}
  void SetPosition(int) override {
    // Calling an empty std::function throws, and tests that set no hook leave it empty.
    if (hook) hook();
  }
  void Hide() override {}
};

class Collection : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimOptions options;
    options.echo = true;
    std::string error;
    sim_ = sim::Simulator::Start({{kAddress, "Murlentrack"}}, options, &error);
    ASSERT_TRUE(sim_) << error;
    sim::LoggerSetup s;
    s.channels[0].enabled = true;
    // One run of 200 intervals on the one enabled channel is where the 200 samples expected in
    // slot 0 come from.
    s.runs = {{{2024, 3, 1, 10}, 200}};
    sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { ASSERT_EQ(d.Load(s), ""); });
    logger_.Name = "Coletor";
    logger_.TypeName = "Murlentrack";
    logger_.SlaveAddress = kAddress;
    Link().line.Timeout = 40;
    // The link is shared by the whole process, so each test starts and ends with it closed;
    // otherwise a check of DDM_IfDriverExist could see what another test left open.
    DDM_CloseDriver();
  }
  void TearDown() override { DDM_CloseDriver(); }

  // Counts each call, including those a test makes itself, not only those made by the collection.
  bool Open() {
    ++opens_;
    return Link().OpenDriverPath(sim_->SlavePath(), 49664);
  }
  CollectOutcome Collect(std::atomic<bool>* poll = nullptr, std::function<bool()> open = {}) {
    // An empty opener stands for the fixture's own, so a test passes one only when opening has to
    // go differently.
    if (!open) open = [this] { return Open(); };
    DownloadOptions options;
    options.progress = &progress_;
    return CollectLogger(logger_, record_, poll, open, options);
  }

  std::unique_ptr<sim::Simulator> sim_;
  Device logger_, record_;
  HookProgress progress_;
  int opens_ = 0;
};

TEST_F(Collection, OpensTheLinkOnDemandAndClosesItAgain) {
  const CollectOutcome outcome = Collect();
  EXPECT_TRUE(outcome.linkOpen);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(record_.SampleCount[0], 200u);
  EXPECT_EQ(record_.Name, "Coletor");
  EXPECT_EQ(opens_, 1);
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(Collection, ALinkAlreadyOpenStaysOpen) {
  ASSERT_TRUE(Open());
  // The test's own Open() has just counted 1; from zero, any later count could only come from the
  // collection.
  opens_ = 0;
  EXPECT_EQ(Collect().result, 0);
  EXPECT_EQ(opens_, 0);
  EXPECT_TRUE(DDM_IfDriverExist());
}

TEST_F(Collection, ALinkThatCannotBeOpenedReadsNothing) {
  std::atomic<bool> poll{true};
  // This opener bypasses Open() and fails because the path does not exist.
  const CollectOutcome outcome = Collect(&poll, [] { return Link().OpenDriverPath("/nonexistent/ttyX", 9600); });
  EXPECT_FALSE(outcome.linkOpen);
  EXPECT_FALSE(outcome.linkError.empty());
  EXPECT_NE(outcome.result, 0);
  // The simulator is running and would have counted a request, so zero means that nothing was sent
  // to the logger.
  EXPECT_EQ(sim_->RequestCount(kAddress), 0u);
  EXPECT_FALSE(DDM_IfDriverExist());
  EXPECT_TRUE(poll);
}

TEST_F(Collection, TheFlagIsRestoredAsItWas) {
  // Both starting values are needed: code that simply set the flag to true at the end would pass
  // with true and fail with false.
  for (bool before : {true, false}) {
    std::atomic<bool> poll{before};
    std::vector<bool> during;
    progress_.hook = [&] { during.push_back(poll); };
    EXPECT_EQ(Collect(&poll).result, 0);
    EXPECT_EQ(poll, before);
    // With no position reports the loop below would check nothing and still pass.
    EXPECT_FALSE(during.empty());
    for (bool seen : during) EXPECT_FALSE(seen);
  }
}

TEST_F(Collection, NoPollStepRunsWhileTheLoggerIsRead) {
  sim::LoggerSetup s;
  s.channels[0].enabled = true;
  s.runs = {{{2024, 3, 1, 10}, 30000}};  // 15 blocks: time for the poll to step in between
  sim_->With<sim::LoggerDevice>(kAddress, [&](sim::LoggerDevice& d) { ASSERT_EQ(d.Load(s), ""); });
  // The poll step reads through this link, so it is opened before the thread starts, and the
  // collection then leaves it open for the poll to go on.
  ASSERT_TRUE(Open());
  uThreadMain poll;
  poll.SetPollPeriod(1);
  // Atomic because the poll thread increments it while the test and the progress hook read it.
  std::atomic<int> steps{0};
  poll.SetPollDevices([&] {
    // A live read of the logger's values, as the poll step makes it.
    uint16_t words[8];
    // ReadWords takes no arguments and works from this shared request, so it is filled anew for
    // each step. Count must not exceed the eight words of the buffer.
    CmdPar = CMDPAR{};
    CmdPar.Address = kAddress;
    CmdPar.Function = 3;
    CmdPar.Count = 8;
    CmdPar.Dest = words;
    ReadWords();
    ++steps;
  });
  poll.SetPollEnabled(true);
  poll.Start();
  // Gives up after 500 waits of 5 ms, about 2.5 seconds, so a poll that stands still fails the
  // test instead of hanging it.
  auto waitForSteps = [&](int n) {
    for (int i = 0; i < 500 && steps < n; ++i) std::this_thread::sleep_for(5ms);
    return steps >= n;
  };
  // The poll has to be seen running first, or a step count that stays still during the collection
  // would prove nothing.
  ASSERT_TRUE(waitForSteps(3));

  std::vector<int> seen;
  progress_.hook = [&] { seen.push_back(steps); };
  const CollectOutcome outcome = Collect(&poll.PollEnabled);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(record_.SampleCount[0], 30000u);
  ASSERT_FALSE(seen.empty());
  // Once the first configuration part is in, no step runs until the collection has ended.
  EXPECT_EQ(seen.front(), seen.back());
  EXPECT_TRUE(poll.GetPollEnabled());
  EXPECT_TRUE(waitForSteps(seen.back() + 2));  // and the poll goes on afterwards
  poll.Terminate();
  // The step captures local variables by reference, so the thread must have ended before they go
  // out of scope.
  poll.Join();
}

}  // namespace
}  // namespace ostrevia
