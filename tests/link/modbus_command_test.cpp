// ostrevia-cli modbus and ports, run as programs against a scripted device on a pseudo-terminal.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/programs.h"
#include "support/pty_peer.h"
#include "support/tcp_peer.h"
#include "simulator.h"

namespace ostrevia {
namespace {

using fixture::ProgramRun;
using test::Bytes;
using test::PtyPeer;
using test::WithCrc;

// The settings store is in `configDir` when one is given.
ProgramRun RunCli(const std::string& arguments, const std::string& configDir = {}) {
  std::vector<fixture::EnvChange> env;
  if (!configDir.empty()) env.push_back({"OSTREVIA_CONFIG_DIR", configDir});
  return fixture::RunCli(fixture::Words(arguments), env);
}

class ModbusCommand : public ::testing::Test {
 protected:
  std::string Port() const { return " --port " + peer_.SlavePath() + " --baud 115200 --timeout 20"; }
  PtyPeer peer_;
};

TEST_F(ModbusCommand, ReadsRegisters) {
  peer_.SetEcho(true);
  peer_.AnswerAlways(WithCrc({0x07, 0x03, 0x06, 0x00, 0x0A, 0x00, 0x14, 0xFF, 0xFF}));
  const ProgramRun r = RunCli("modbus" + Port() + " --address 7 --function 3 --start 0x10 --count 3");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "status 0\n10 20 65535\n");
  ASSERT_EQ(peer_.Requests().size(), 1u);
  EXPECT_EQ(peer_.Requests()[0], WithCrc({0x07, 0x03, 0x00, 0x10, 0x00, 0x03}));
}

TEST_F(ModbusCommand, RepeatsAndTimesTheTransactions) {
  peer_.AnswerAlways(WithCrc({0x01, 0x70, 0x01, 0x02}));
  const ProgramRun r = RunCli("modbus" + Port() + " --address 1 --function 112 --start 5 --repeat 3");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("(status 0\n258\n){3}time ms: min [0-9.]+ median [0-9.]+ max [0-9.]+\n")))
      << r.out;
  EXPECT_EQ(peer_.Requests().size(), 3u);
}

TEST_F(ModbusCommand, AFailedTransactionExitsWithOne) {
  peer_.AnswerAlways(WithCrc({0x01, 0x06, 0x00, 0x99, 0x00, 0x00}));
  ProgramRun r = RunCli("modbus" + Port() + " --address 1 --function 6 --start 153 --value 15");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "status 4\n");
  EXPECT_EQ(r.err, "ostrevia-cli modbus: status 4: Wrong value (a write reply echoing another value)\n");
  peer_.SetResponder(nullptr);
  r = RunCli("modbus" + Port() + " --parity none --address 1 --function 5 --start 3 --value 0xFF00");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "status 8\n");
  EXPECT_EQ(r.err, "ostrevia-cli modbus: status 8: Timeout (no reply, or fewer bytes than the reply needs)\n");
}

TEST_F(ModbusCommand, RepeatedTransactionsExitWithOneWhenAnyFailed) {
  // The device is silent for the first request only: the last status is 0, the run still failed.
  auto answered = std::make_shared<std::atomic<int>>(0);
  peer_.SetResponder([answered](const Bytes&) -> test::Answer {
    if ((*answered)++ == 0) return {};
    return {{WithCrc({0x01, 0x70, 0x01, 0x02})}};
  });
  const ProgramRun r = RunCli("modbus" + Port() + " --address 1 --function 112 --start 5 --repeat 3");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("status 8\n(status 0\n258\n){2}time ms: .*\n"))) << r.out;
  EXPECT_EQ(r.err, "ostrevia-cli modbus: status 8: Timeout (no reply, or fewer bytes than the reply needs)\n");
}

TEST_F(ModbusCommand, WrongArgumentsAndMissingPortsExitWithTwo) {
  const std::string ok = " --address 1 --function 3 --start 0";
  const struct {
    const char* name;
    std::string arguments;
    const char* message;
  } cases[] = {
      {"no port", "modbus --baud 9600" + ok, "--port"},
      {"missing device", "modbus --port /dev/ostrevia-no-such-port --baud 9600" + ok, "cannot open"},
      {"unmapped number", "modbus --port COM255 --baud 9600" + ok, "COM255"},
      {"baud not in the list", "modbus" + Port() + " --baud 14400" + ok, "--baud"},
      {"parity", "modbus" + Port() + " --parity mark" + ok, "--parity"},
      {"function", "modbus" + Port() + " --address 1 --function 4 --start 0", "--function"},
      {"count above a register read", "modbus" + Port() + ok + " --count 126", "--count"},
      {"write without value", "modbus" + Port() + " --address 1 --function 6 --start 0", "--value"},
      {"address", "modbus" + Port() + " --address 256 --function 3 --start 0", "--address"},
      {"not a number", "modbus" + Port() + ok + " --repeat many", "--repeat"},
      {"unknown option", "modbus" + Port() + ok + " --speed 9", "--speed"},
      {"ports: bad map", "ports --map COM0=/dev/null", "COM0"},
  };
  const fixture::ScratchFolder folder;
  const std::string config = folder.File("config");
  for (const auto& c : cases) {
    const ProgramRun r = RunCli(c.arguments, config);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
  EXPECT_TRUE(peer_.Requests().empty());
}

TEST_F(ModbusCommand, PortNumbersMappedByThePortsCommand) {
  const fixture::ScratchFolder folder;
  const std::string config = folder.File("config");
  ProgramRun r = RunCli("ports --map COM9=" + peer_.SlavePath(), config);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "COM9\t" + peer_.SlavePath() + "\n");

  r = RunCli("ports", config);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("COM9\t" + peer_.SlavePath() + "\t(present)\n"), std::string::npos) << r.out;

  peer_.AnswerAlways(WithCrc({0x02, 0x03, 0x02, 0x00, 0x2A}));
  r = RunCli("modbus --port COM9 --baud 9600 --address 2 --function 3 --start 1", config);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "status 0\n42\n");
}

// A network endpoint is mapped as written, listed as such, reached through its number or by its URL,
// and removed again.
TEST_F(ModbusCommand, ARefusalIsStatusFiveAndNamesItsException) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "echo" : "no echo");
    peer_.SetEcho(echo);
    peer_.AnswerAlways(WithCrc({0x01, 0x83, 0x02}));
    const ProgramRun r = RunCli("modbus" + Port() + " --address 1 --function 3 --start 900 --count 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "status 5\n");
    EXPECT_EQ(r.err, "ostrevia-cli modbus: status 5: exception 2 (illegal data address)\n");
  }
}

// One process a transaction, as scripts use the command: a reply that one process gave up on comes
// while the next one waits for its own, from a slower device. It must land in the next process's
// settling, whether the first process closed the port and left its word (a record) or died without
// (a runtime folder of its own each time).
TEST(ModbusCommandAcrossProcesses, AReplyTheLastProcessGaveUpOnIsNeverTheNextOnes) {
  // The default time-out: a one-word read's budget at 115200 is 50 + 15 x 2 + 2 + 150 ms, behind an
  // echo the reply must begin within the 50 ms pause and the 20 ms gap after it; a blind opening settles
  // for 150 + 20 ms, more than a process takes to start.
  constexpr const char* kTimeout = "150";
  for (const bool echo : {false, true}) {
    for (const bool recordKept : {true, false}) {
      SCOPED_TRACE(std::string(echo ? "echo" : "no echo") + (recordKept ? ", record kept" : ", no record"));
      sim::SimOptions options;
      options.echo = echo;
      options.baud = 115200;
      // Just past the first process's time-out.
      options.reply_delay = std::chrono::milliseconds(echo ? 70 + 30 : 232 + 30);
      std::string error;
      auto sim = sim::Simulator::Start({{1, "generic"}}, options, &error);
      ASSERT_TRUE(sim) << error;
      const fixture::ScratchFolder folder;
      const std::string port = " --port " + sim->SlavePath() + " --baud 115200 --timeout " + kTimeout;
      auto run = [&](int start, const std::string& runtime) {
        return fixture::RunCli(fixture::Words("modbus" + port + " --address 1 --function 3 --start " +
                                              std::to_string(start)),
                               {{"XDG_RUNTIME_DIR", runtime}, {"OSTREVIA_CONFIG_DIR", folder.File("config")}});
      };
      const std::string shared = folder.File("run");
      ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
      ProgramRun r = run(300, shared);
      EXPECT_EQ(r.out, "status 8\n");
      // The next process's device answers after 60 ms: the late reply for register 300 comes first.
      options.reply_delay = std::chrono::milliseconds(60);
      sim->SetOptions(options);
      std::string runtime = shared;
      if (!recordKept) {
        runtime = folder.File("run2");
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
      }
      r = run(301, runtime);
      EXPECT_EQ(r.out, "status 0\n301\n") << r.err;
    }
  }
}

// Behind an adapter that echoes, a write to an address nobody has comes back as its echo alone, byte for
// byte what the reply would be: no success, on the first transaction of the process too.
TEST(ModbusCommandAcrossProcesses, AWriteNobodyReceivedIsStatusEight) {
  sim::SimOptions options;
  options.echo = true;
  options.baud = 115200;
  std::string error;
  auto sim = sim::Simulator::Start({{1, "generic"}}, options, &error);
  ASSERT_TRUE(sim) << error;
  const fixture::ScratchFolder folder;
  const std::string port = " --port " + sim->SlavePath() + " --baud 115200 --timeout 20";
  const struct {
    int address;
    int status;
    const char* out;
  } cases[] = {{9, 1, "status 8\n"}, {1, 0, "status 0\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const ProgramRun r = RunCli("modbus" + port + " --address " + std::to_string(c.address) +
                                " --function 6 --start 20 --value 77", folder.File("config"));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(sim->Register(1, 20), 77);
}

TEST(PortsCommand, MapsAndUnmapsNetworkEndpoints) {
  test::TcpPeer gateway(test::TcpPeer::Framing::Mbap);
  gateway.SetResponder([](const Bytes& r) {
    return test::Answer{{Bytes{r[0], r[1], 0, 0, 0, 5, r[6], 0x03, 0x02, 0x00, 0x2A}}};
  });
  const fixture::ScratchFolder folder;
  const std::string config = folder.File("config");
  ProgramRun r = RunCli("ports --map COM20=" + gateway.Url(), config);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "COM20\t" + gateway.Url() + "\n");
  EXPECT_EQ(r.err, "");
  r = RunCli("ports", config);
  EXPECT_NE(r.out.find("COM20\t" + gateway.Url() + "\t(network)\n"), std::string::npos) << r.out;
  for (const std::string& port : {std::string("COM20"), gateway.Url()}) {
    r = RunCli("modbus --port " + port + " --baud 9600 --address 2 --function 3 --start 1", config);
    EXPECT_EQ(r.status, 0) << port << ": " << r.err;
    EXPECT_EQ(r.out, "status 0\n42\n") << port;
  }
  EXPECT_EQ(RunCli("ports --map COM21=tcp://127.0.0.1:99999", config).status, 2);
  r = RunCli("ports --unmap COM20", config);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli("ports", config);
  EXPECT_EQ(r.out.find("COM20\t"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("COM21\t"), std::string::npos) << r.out;
  r = RunCli("modbus --port COM20 --baud 9600 --address 2 --function 3 --start 1", config);
  EXPECT_NE(r.status, 0);
}

}  // namespace
}  // namespace ostrevia
