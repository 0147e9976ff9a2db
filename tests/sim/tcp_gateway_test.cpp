// The simulated network behind a simulated Ethernet gateway: our master over tcp:// and modbus-tcp://,
// and libmodbus's Modbus TCP client, reading the same devices.
#include "tcp_gateway.h"

#include <modbus.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "simulator.h"
#include "support/register_reads.h"

namespace ostrevia::sim {
namespace {

using test::ReadWords;
constexpr uint8_t kGeneric = test::kGenericAddress;

struct Network {
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<TcpGateway> gateway;
};

Network Start(const std::string& url, const SimOptions& options = {}) {
  Network n;
  std::string error;
  n.sim = Simulator::Start({{kGeneric, "generic"}}, options, &error);
  EXPECT_TRUE(n.sim) << error;
  if (!n.sim) return n;
  n.gateway = TcpGateway::Start(url, n.sim->SlavePath(), &error);
  EXPECT_TRUE(n.gateway) << error;
  return n;
}


TEST(TcpGateway, OurMasterReadsTheSimulatedDevicesOverBothFramings) {
  for (const char* url : {"tcp://127.0.0.1:0", "modbus-tcp://127.0.0.1:0"}) {
    for (const bool echo : {false, true}) {
      SCOPED_TRACE(std::string(url) + (echo ? " with echo" : ""));
      SimOptions options;
      options.echo = echo;  // tcp:// passes the echo on, as a transparent gateway does; modbus-tcp:// drops it
      const Network n = Start(url, options);
      ASSERT_TRUE(n.gateway);
      SerialLink link;
      link.line.Timeout = 40;
      ASSERT_TRUE(link.OpenDriverPath(n.gateway->Url(), 49664)) << link.OpenError();
      uint16_t words[125] = {};
      ASSERT_EQ(ReadWords(link, 300, 1, words), 0);
      EXPECT_EQ(words[0], 300);
      ASSERT_EQ(ReadWords(link, 100, 125, words), 0);
      EXPECT_EQ(words[124], 224);
      EXPECT_EQ(ReadWords(link, 300, 1, words), 0);
    }
  }
}

TEST(TcpGateway, AnExceptionAndSilenceGiveTheirStatuses) {
  const Network n = Start("modbus-tcp://127.0.0.1:0");
  ASSERT_TRUE(n.gateway);
  SerialLink link;
  link.line.Timeout = 40;
  ASSERT_TRUE(link.OpenDriverPath(n.gateway->Url(), 49664)) << link.OpenError();
  uint16_t word = 0;
  EXPECT_EQ(ReadWords(link, 300, 1, &word, 9), 8);  // nobody at address 9
  EXPECT_EQ(ReadWords(link, 301, 1, &word), 0);
  EXPECT_EQ(word, 301);
}

TEST(TcpGateway, LibmodbusReadsTheSimulatedDevices) {
  const Network n = Start("modbus-tcp://127.0.0.1:0");
  ASSERT_TRUE(n.gateway);
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", n.gateway->Port());
  modbus_set_slave(ctx, kGeneric);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  uint16_t words[125] = {};
  for (const int count : {1, 10, 125}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(modbus_read_registers(ctx, 100, count, words), count) << modbus_strerror(errno);
    EXPECT_EQ(words[0], 100);
    EXPECT_EQ(words[count - 1], 100 + count - 1);
  }
  modbus_close(ctx);
  modbus_free(ctx);
}

TEST(TcpGateway, RefusesWhatItCannotServe) {
  std::string error;
  EXPECT_EQ(TcpGateway::Start("udp://127.0.0.1:0", "/dev/null", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(TcpGateway::Start("tcp://127.0.0.1:x", "/dev/null", &error), nullptr);
}

}  // namespace
}  // namespace ostrevia::sim
