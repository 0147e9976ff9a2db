// A port that fails under the open link: the adapter pulled out (the simulator's terminal closed and its
// link removed) or the gateway stopped. The link stays open, every transaction fails with status 8 and
// sends nothing, and the same port number comes back by itself through the port map with the line
// settings of its opening; a deliberate close ends it for good.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "simulator.h"
#include "support/files.h"
#include "tcp_gateway.h"
#include "support/register_reads.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using test::ReadOneWord;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kGeneric = 1;  // register r of the generic device holds r from register 10 on
constexpr unsigned kPort = 7;
constexpr uint16_t kBaud = 19200;


// Reads until one succeeds, a little apart, as the poll would; false when none did within `limit`.
bool ReadsAgainWithin(SerialLink& link, std::chrono::milliseconds limit, uint16_t reg = 300) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    const test::WordRead r = ReadOneWord(link, reg);
    if (r.status == 0) return r.word == reg;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The port map as a test holds it: COM7 names what the test says, and can be changed at any time.
class TestPortMap {
 public:
  void Tie(std::string target) {
    std::lock_guard lock(mutex_);
    target_ = std::move(target);
  }
  PortResolver Resolver() {
    return [this](unsigned port) -> std::optional<std::string> {
      std::lock_guard lock(mutex_);
      if (port != kPort || target_.empty()) return std::nullopt;
      return target_;
    };
  }

 private:
  std::mutex mutex_;
  std::string target_;
};

// A simulated adapter behind a symbolic link, as ostrevia-sim --link makes it.
class PluggedAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = sim::Simulator::Start({{kGeneric, "generic"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    linkPath_ = folder_.File("ttyAdapter");
    PointLink();
    map_.Tie(linkPath_);
    link_.SetPortResolver(map_.Resolver());
    link_.line.Timeout = 40;
    ASSERT_TRUE(link_.OpenDriver(kPort, kBaud)) << link_.OpenError();
    ASSERT_EQ(ReadOneWord(link_, 300).status, 0);
  }
  void PointLink() {
    std::filesystem::remove(linkPath_);
    std::filesystem::create_symlink(sim_->SlavePath(), linkPath_);
  }
  void Unplug() {
    sim_->Unplug();
    std::filesystem::remove(linkPath_);
  }
  void Replug() {
    std::string error;
    ASSERT_TRUE(sim_->Replug(&error)) << error;
    PointLink();
  }

  fixture::ScratchFolder folder_;
  std::unique_ptr<sim::Simulator> sim_;
  std::string linkPath_;
  TestPortMap map_;
  SerialLink link_;
};

TEST_F(PluggedAdapter, ALostPortFailsEveryReadAndComesBackWithItsSettings) {
  Unplug();
  EXPECT_EQ(ReadOneWord(link_, 300).status, 8);
  EXPECT_TRUE(link_.Lost());
  EXPECT_EQ(link_.LostPort(), std::optional<unsigned>(kPort));
  EXPECT_TRUE(link_.IsOpen());
  // Tries that find nothing keep it lost; a change of the settings waits for the next deliberate opening.
  link_.line.Timeout = 500;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadOneWord(link_, 300).status, 8);
    std::this_thread::sleep_for(kReconnectPeriod / 2);
  }
  EXPECT_TRUE(link_.Lost());

  Replug();
  const uint64_t served = sim_->Stats().requests;
  ASSERT_TRUE(ReadsAgainWithin(link_, 3s));
  EXPECT_FALSE(link_.Lost());
  EXPECT_EQ(link_.LostPort(), std::nullopt);
  EXPECT_EQ(link_.Reconnections(), 1u);
  EXPECT_EQ(link_.DevicePath(), linkPath_);
  EXPECT_EQ(link_.OpenedLine().Timeout, 40);
  EXPECT_EQ(link_.Baud(), 19200u);
  EXPECT_EQ(link_.Params().port, kPort);
  // Nothing went out while the port was away: the new terminal saw the one read that succeeded.
  EXPECT_EQ(sim_->Stats().requests, served + 1);
}

// The port map is asked again at each try: an adapter that comes back under another path, or a COM
// number tied meanwhile to a gateway, is reached through it.
TEST_F(PluggedAdapter, TheSamePortNumberIsResolvedAfreshAtEachTry) {
  Unplug();
  EXPECT_EQ(ReadOneWord(link_, 300).status, 8);
  map_.Tie("");  // untied for a while: tried again later all the same
  std::this_thread::sleep_for(kReconnectPeriod + 20ms);
  EXPECT_EQ(ReadOneWord(link_, 300).status, 8);

  Replug();
  const std::string otherPath = folder_.File("ttyUSB-by-id");
  std::filesystem::create_symlink(sim_->SlavePath(), otherPath);
  std::filesystem::remove(linkPath_);
  map_.Tie(otherPath);
  ASSERT_TRUE(ReadsAgainWithin(link_, 3s));
  EXPECT_EQ(link_.DevicePath(), otherPath);
  EXPECT_EQ(link_.Protocol(), LinkProtocol::SerialRtu);

  std::string error;
  auto gateway = sim::TcpGateway::Start("tcp://127.0.0.1:0", sim_->SlavePath(), &error);
  ASSERT_TRUE(gateway) << error;
  map_.Tie(gateway->Url());
  Unplug();  // the gateway's terminal goes too; it is served again over the new one
  EXPECT_EQ(ReadOneWord(link_, 300).status, 8);
  Replug();
  gateway->SetTerminal(sim_->SlavePath());
  ASSERT_TRUE(ReadsAgainWithin(link_, 3s));
  EXPECT_EQ(link_.Protocol(), LinkProtocol::RtuOverTcp);
  EXPECT_EQ(link_.DevicePath(), gateway->Url());
  EXPECT_EQ(link_.Reconnections(), 2u);
}

// A deliberate close while the port is lost ends the retrying: the port coming back is not taken.
TEST_F(PluggedAdapter, ADeliberateCloseEndsTheRetryingForGood) {
  const uint64_t served = sim_->Stats().requests;
  Unplug();
  EXPECT_EQ(ReadOneWord(link_, 300).status, 8);
  ASSERT_TRUE(link_.Lost());
  link_.CloseDriver();
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_FALSE(link_.Lost());
  Replug();
  std::this_thread::sleep_for(kReconnectPeriod + 50ms);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadOneWord(link_, 300).status, 8);
  EXPECT_EQ(sim_->Stats().requests, served);
  EXPECT_EQ(link_.Reconnections(), 0u);
  // Opened again on purpose, it is an ordinary link.
  ASSERT_TRUE(link_.OpenDriver(kPort, kBaud)) << link_.OpenError();
  EXPECT_EQ(ReadOneWord(link_, 300).status, 0);
}

// A gateway stopped and started again on the same port, for both framings: the dropped connection and
// the refused ones fail at once, and the link connects again by itself.
TEST(LostGateway, IsConnectedAgainWhenItIsBack) {
  for (const char* scheme : {"tcp", "modbus-tcp"}) {
    SCOPED_TRACE(scheme);
    std::string error;
    auto sim = sim::Simulator::Start({{kGeneric, "generic"}}, {}, &error);
    ASSERT_TRUE(sim) << error;
    auto gateway = sim::TcpGateway::Start(std::string(scheme) + "://127.0.0.1:0", sim->SlavePath(), &error);
    ASSERT_TRUE(gateway) << error;
    const std::string url = gateway->Url();
    TestPortMap map;
    map.Tie(url);
    SerialLink link;
    link.SetPortResolver(map.Resolver());
    link.line.Timeout = 40;
    ASSERT_TRUE(link.OpenDriver(kPort, kBaud)) << link.OpenError();
    ASSERT_EQ(ReadOneWord(link, 300).status, 0);

    gateway.reset();  // the server stops: its connection is closed, new ones are refused
    EXPECT_EQ(ReadOneWord(link, 300).status, 8);
    EXPECT_TRUE(link.Lost());
    EXPECT_EQ(link.LostPort(), std::optional<unsigned>(kPort));
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(kReconnectPeriod / 2);
      EXPECT_EQ(ReadOneWord(link, 300).status, 8);
    }
    EXPECT_TRUE(link.Lost());

    gateway = sim::TcpGateway::Start(url, sim->SlavePath(), &error);
    ASSERT_TRUE(gateway) << error;
    ASSERT_TRUE(ReadsAgainWithin(link, 3s));
    EXPECT_FALSE(link.Lost());
    EXPECT_EQ(link.Reconnections(), 1u);
    EXPECT_EQ(link.Protocol(), std::string(scheme) == "tcp" ? LinkProtocol::RtuOverTcp : LinkProtocol::ModbusTcp);
    link.CloseDriver();
  }
}

}  // namespace
}  // namespace ostrevia
