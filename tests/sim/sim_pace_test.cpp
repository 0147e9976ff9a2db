// Pacing: with it, a transaction takes at least its line time (request, echo and reply at 11 bits a
// character), like on a real line. Only a loose lower bound is checked.
#include <gtest/gtest.h>

#include "sim_test_port.h"
#include "simulator.h"

namespace ostrevia::sim {
namespace {

using namespace simtest;

TEST(SimPace, TransactionTakesAboutItsLineTime) {
  struct Case {
    uint32_t baud;
    bool echo;
    Bytes request;
    size_t reply;
  };
  const Case cases[] = {
      {115200, true, MemoryRequest(5, 0, 2048), 4104},
      {115200, false, MemoryRequest(5, 2048, 2048), 4104},
      {9600, true, ReadRequest(5, 0, 20), 45},
  };
  for (const auto& c : cases) {
    SimOptions options;
    options.pace = true;
    options.echo = c.echo;
    options.baud = c.baud;
    auto sim = Simulator::Start({{5, "Murlentrack"}}, options);
    ASSERT_TRUE(sim);
    TestPort port(sim->SlavePath());
    const size_t total = (c.echo ? c.request.size() : 0) + c.reply;
    // Without the echo the request still spends its own line time reaching the device.
    const double line_seconds = static_cast<double>(c.request.size() + c.reply) * 11 / c.baud;

    const auto start = std::chrono::steady_clock::now();
    const Bytes got = port.Transact(c.request, total);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(got.size(), total);
    EXPECT_TRUE(CrcOk(Bytes(got.end() - static_cast<long>(c.reply), got.end())));
    EXPECT_GE(seconds, 0.8 * line_seconds) << c.baud << " baud";
  }
}

}  // namespace
}  // namespace ostrevia::sim
