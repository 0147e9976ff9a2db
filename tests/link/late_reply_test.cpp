// Replies that come late, behind an echo, or spoilt, against the simulated network on a real
// pseudo-terminal: how long the first reply byte is waited for, and that a reply which comes after its
// time-out is never taken for the reply to the next request.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "simulator.h"
#include "support/pty_peer.h"
#include "support/register_reads.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using test::ReadOneWord;
using std::chrono::milliseconds;

constexpr uint8_t kGeneric = 1;  // register r of the generic device holds r from register 10 on

std::unique_ptr<sim::Simulator> StartGeneric(const sim::SimOptions& options) {
  std::string error;
  auto sim = sim::Simulator::Start({{kGeneric, "generic"}}, options, &error);
  EXPECT_TRUE(sim) << error;
  return sim;
}


uint16_t BaudField(uint32_t baud) { return static_cast<uint16_t>(baud); }  // 115200 arrives as 49664

// The reply's first byte may come as late as the pause plus the byte gap after an echo, and as late as
// the whole read time-out without one, counted from the end of the request.
TEST(ReplyBudget, TheFirstReplyByteGetsThePauseAndItsTimeOut) {
  auto frame = std::make_unique<FrameBuffer>();
  for (const uint32_t baud : {9600u, 19200u, 115200u}) {
    for (const bool echo : {false, true}) {
      const ReadTimeouts timeouts = TimeoutsFor(baud, 150);
      const int64_t budget = echo ? kReplyPauseMs + timeouts.gapMs : ReadBudgetMs(timeouts, 8 + 7);
      const struct {
        int64_t delay;
        int16_t status;
      } cases[] = {{budget / 2, 0}, {budget - 30, 0}, {budget + 60, 8}};
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << baud << " baud, " << (echo ? "echo" : "no echo") << ", reply after "
                                        << c.delay << " ms (budget " << budget << " ms)");
        sim::SimOptions options;
        options.echo = echo;
        options.baud = baud;
        options.reply_delay = milliseconds(c.delay);
        auto sim = StartGeneric(options);
        ASSERT_TRUE(sim);
        SerialLink link;
        ASSERT_TRUE(link.OpenDriverPath(sim->SlavePath(), BaudField(baud))) << link.OpenError();
        const test::WordRead read = ReadOneWord(link, *frame, 300);
        EXPECT_EQ(read.status, c.status);
        if (read.status == 0) {
          EXPECT_EQ(read.word, 300);
        }
      }
    }
  }
}

// A device that answers past the time-out, alone and on a line that also spoils replies: the late
// reply of one read must not pass for the reply to the next, which asks another register for a word
// of the same shape.
TEST(LateReplies, NeverPassForTheReplyToTheNextRequest) {
  auto frame = std::make_unique<FrameBuffer>();
  constexpr int32_t kTimeout = 40;  // short time-outs keep the unanswered reads quick
  const milliseconds justPast(ReadBudgetMs(TimeoutsFor(115200, kTimeout), 8 + 7) + 6);
  const struct {
    const char* name;
    bool echo;
    milliseconds delay;
    double faults;
  } cases[] = {
      {"every reply just past the time-out", false, justPast, 0},
      {"every reply just past the time-out, behind an echo", true, justPast, 0},
      {"every reply just past the time-out, on a spoiling line", false, justPast, 0.3},
      {"replies on time, some of them late", false, 0ms, 0.3},
      {"replies on time behind an echo, some of them late", true, 0ms, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimOptions options;
    options.echo = c.echo;
    options.baud = 115200;
    options.reply_delay = c.delay;
    options.fault_rate = c.faults;
    options.seed = 7;
    // Late by a little more than the time-out, as a slow device is.
    options.late_reply = justPast;
    auto sim = StartGeneric(options);
    ASSERT_TRUE(sim);
    SerialLink link;
    link.line.Timeout = kTimeout;
    ASSERT_TRUE(link.OpenDriverPath(sim->SlavePath(), BaudField(115200))) << link.OpenError();
    int good = 0;
    for (int i = 0; i < 18; ++i) {
      const uint16_t reg = static_cast<uint16_t>(300 + i % 3);
      const test::WordRead read = ReadOneWord(link, *frame, reg);
      if (read.status != 0) continue;
      ++good;
      EXPECT_EQ(read.word, reg) << "read " << i << " took another register's reply for its own";
    }
    if (c.delay == 0ms) {
      EXPECT_GT(good, 0);  // the line still works between its faults
    }
  }
}

// After a late reply the line is settled, and what came unasked is counted: a caller that must know a
// series of exchanges was clean (a download before its erase) reads the count before and after.
TEST(LateReplies, AreCountedAsStrayBytes) {
  auto frame = std::make_unique<FrameBuffer>();
  sim::SimOptions options;
  options.baud = 115200;
  options.reply_delay = milliseconds(ReadBudgetMs(TimeoutsFor(115200, 150), 8 + 7) + 6);
  auto sim = StartGeneric(options);
  ASSERT_TRUE(sim);
  SerialLink link;
  ASSERT_TRUE(link.OpenDriverPath(sim->SlavePath(), BaudField(115200))) << link.OpenError();
  EXPECT_EQ(ReadOneWord(link, *frame, 300).status, 8);
  EXPECT_EQ(link.StrayBytes(), 0u);
  link.SettleLine();
  EXPECT_EQ(link.StrayBytes(), 7u);  // the whole late reply
  // The line has been quiet since: settling again takes no bytes and no time to speak of.
  options.reply_delay = 0ms;
  sim->SetOptions(options);
  const auto before = std::chrono::steady_clock::now();
  link.SettleLine();
  EXPECT_LT(std::chrono::steady_clock::now() - before, link.SettleTime());
  const test::WordRead read = ReadOneWord(link, *frame, 301);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.word, 301);
  EXPECT_EQ(link.StrayBytes(), 7u);
}

// An echo spoilt by one byte, followed by a whole reply: the reply is the last bytes that came, as with
// a clean echo.
TEST(SpoiltEcho, TheReplyBehindItStillCounts) {
  test::PtyPeer peer;
  SerialLink link;
  link.line.Timeout = 40;
  ASSERT_TRUE(link.OpenDriverPath(peer.SlavePath(), 49664)) << link.OpenError();
  const test::Bytes reply = test::WithCrc({kGeneric, 0x03, 0x02, 0x01, 0x2C});
  for (const size_t spoilt : {size_t{0}, size_t{3}, size_t{7}}) {
    SCOPED_TRACE("echo byte " + std::to_string(spoilt) + " spoilt");
    peer.SetResponder([spoilt, reply](const test::Bytes& request) {
      test::Bytes echo = request;
      echo[spoilt] ^= 0x10;
      echo.insert(echo.end(), reply.begin(), reply.end());
      return test::Answer{{echo}};
    });
    auto frame = std::make_unique<FrameBuffer>();
    const test::WordRead read = ReadOneWord(link, *frame, 300);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.word, 300);
  }
}

}  // namespace
}  // namespace ostrevia
