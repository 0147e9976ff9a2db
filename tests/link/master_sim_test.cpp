// Our master against the simulated network over a real pseudo-terminal: every code it speaks, with
// and without the adapter's echo; a line that spoils replies; and a port that vanishes under it.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "generic_device.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"

namespace ostrevia {
namespace {

using namespace std::chrono_literals;
using sim::FaultKind;
using sim::GenericDevice;
using sim::LoggerDevice;
using sim::SimOptions;
using sim::Simulator;

constexpr uint8_t kGeneric = 1;
constexpr uint8_t kLogger = 5;
constexpr uint16_t kBaud115200 = 49664;  // the truncated baud field that selects 115200
constexpr uint16_t kCanary = 0xC0DE;

std::unique_ptr<Simulator> StartNetwork(const SimOptions& options) {
  std::string error;
  auto sim = Simulator::Start({{kGeneric, "generic"}, {kLogger, "Murlentrack"}}, options, &error);
  EXPECT_TRUE(sim) << error;
  return sim;
}

// One transaction through the program's entries and its one parameter block; Dest gets a canary past
// the room the code gives, which no reply may touch.
struct Transaction {
  uint8_t address = 0;
  uint16_t function = 0;
  uint32_t start = 0;
  uint32_t count = 0;
  uint16_t value = 0;
  bool write = false;  // WriteWords instead of ReadWords
};

struct Outcome {
  int result = -1;
  std::vector<uint16_t> words;
};

Outcome Transact(const Transaction& t) {
  const size_t room = t.function == 112 ? 1 : (t.function == 3 || t.function == 114 ? t.count : 0);
  std::vector<uint16_t> dest(room + 1, 0);
  dest[room] = kCanary;
  CmdPar = CMDPAR{};
  CmdPar.Address = t.address;
  CmdPar.Function = t.function;
  CmdPar.Start = t.start;
  CmdPar.Count = t.count;
  CmdPar.Value = t.value;
  CmdPar.Dest = dest.data();
  Outcome outcome;
  outcome.result = t.write ? WriteWords() : ReadWords();
  EXPECT_EQ(outcome.result, CommStatus);
  EXPECT_EQ(dest[room], kCanary) << "a reply wrote past the caller's room";
  dest.pop_back();
  outcome.words = std::move(dest);
  return outcome;
}

std::vector<uint16_t> Iota(uint16_t first, size_t count) {
  std::vector<uint16_t> words(count);
  for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(first + i);
  return words;
}

class MasterAgainstSimulator : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    SimOptions options;
    options.echo = GetParam();
    options.baud = 115200;
    sim_ = StartNetwork(options);
    ASSERT_TRUE(sim_);
    Link().line = LineSettings{};
    ASSERT_TRUE(Link().OpenDriverPath(sim_->SlavePath(), kBaud115200)) << Link().OpenError();
  }
  void TearDown() override {
    DDM_CloseDriver();
    Link().line = LineSettings{};
  }

  std::vector<uint16_t> LoggerMemory(uint32_t start, uint32_t count) {
    std::vector<uint16_t> words;
    sim_->With<LoggerDevice>(kLogger, [&](LoggerDevice& d) {
      words.assign(d.Memory().begin() + start, d.Memory().begin() + start + count);
    });
    return words;
  }

  std::unique_ptr<Simulator> sim_;
};

TEST_P(MasterAgainstSimulator, EveryCodeReadsAndWritesTheDevices) {
  // Calibration word 7 and memory block 1 get values no other word of their area has.
  sim_->With<LoggerDevice>(kLogger, [](LoggerDevice& d) {
    d.Calibration()[7] = 0x7A7A;
    for (uint32_t i = 0; i < 2048; ++i) d.MutableMemory()[2048 + i] = static_cast<uint16_t>(0x4000 + 3 * i);
  });
  const std::vector<uint16_t> block = LoggerMemory(2048, 2048);
  ASSERT_EQ(block[2047], 0x4000 + 3 * 2047);

  struct Case {
    const char* name;
    Transaction transaction;
    std::vector<uint16_t> words;  // what Dest holds afterwards
  };
  const Case cases[] = {
      {"one register", {kGeneric, 3, 10, 1}, Iota(10, 1)},
      {"ten registers", {kGeneric, 3, 500, 10}, Iota(500, 10)},
      {"125 registers", {kGeneric, 3, 875, 125}, Iota(875, 125)},
      {"coil on", {kGeneric, 5, 42, 0, 0xFF00}, {}},
      {"register", {kGeneric, 6, 200, 0, 0xBEEF, true}, {}},
      {"register by the read entry", {kLogger, 6, 60, 0, 1234}, {}},
      {"calibration word", {kLogger, 112, 7}, {0x7A7A}},
      {"memory block", {kLogger, 114, 2048, 2048}, block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Transact(c.transaction);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.words, c.words);
  }
  bool coil = false;
  sim_->With<GenericDevice>(kGeneric, [&](GenericDevice& d) { coil = d.Coil(42); });
  EXPECT_TRUE(coil);
  EXPECT_EQ(sim_->Register(kGeneric, 200), 0xBEEF);
  EXPECT_EQ(sim_->Register(kLogger, 60), 1234);
  EXPECT_EQ(Transact({kGeneric, 5, 42, 0, 0x0000, true}).result, 0) << "coil off";
  sim_->With<GenericDevice>(kGeneric, [&](GenericDevice& d) { coil = d.Coil(42); });
  EXPECT_FALSE(coil);
}

TEST_P(MasterAgainstSimulator, RefusalsAndSilenceGetTheirStatuses) {
  const bool echo = GetParam();
  Link().line.Timeout = 20;  // the unanswered cases wait out the read budget
  ASSERT_TRUE(Link().OpenDriverPath(sim_->SlavePath(), kBaud115200));
  // A standard 5-byte exception reply ends the read at once as a refusal, echo or not; silence is 8.
  struct Case {
    const char* name;
    Transaction transaction;
    int withoutEcho, withEcho;
  };
  const Case cases[] = {
      {"register past the end", {kGeneric, 3, 999, 2}, 5, 5},
      {"write to a moving register", {kGeneric, 6, 3, 0, 1, true}, 5, 5},
      {"memory block past the end", {kLogger, 114, 65536, 16}, 5, 5},
      {"nobody at the address", {9, 3, 10, 4}, 8, 8},
      // The echo alone reaches the 7-byte reply length of a one-word read, but it is only the echo.
      {"nobody at the address, one word", {9, 3, 10, 1}, 8, 8},
      // The device takes the write; the master reports registers above 255 as it always has.
      {"register above 255", {kGeneric, 6, 600, 0, 77, true}, 3, 3},
      {"the line still works afterwards", {kGeneric, 3, 10, 3}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Transact(c.transaction).result, echo ? c.withEcho : c.withoutEcho);
  }
}

// A line that spoils half of the replies, each in one of the injector's ways, with a fixed seed. The
// injector says what it did to each reply, so every status is checked against the fault that caused it;
// a reply that counts as valid must carry exactly the words asked for.
TEST_P(MasterAgainstSimulator, SpoiltRepliesGiveTheStatusOfTheirFault) {
  const bool echo = GetParam();
  Link().line.Timeout = 20;
  ASSERT_TRUE(Link().OpenDriverPath(sim_->SlavePath(), kBaud115200));
  // A late reply comes after the master gave up on it, while it is still owed.
  SimOptions options = sim_->Options();
  options.fault_rate = 0.5;
  options.seed = 20240611;
  options.late_reply = std::chrono::milliseconds(ReadBudgetMs(Link().Timeouts(), 12 + 2 * 16 + 8)) + 20ms;
  sim_->SetOptions(options);

  const std::vector<uint16_t> memory = LoggerMemory(4096, 16);
  const Transaction reads[] = {{kGeneric, 3, 300, 4}, {kLogger, 114, 4096, 16}};
  const std::vector<uint16_t> expectedWords[] = {Iota(300, 4), memory};

  // The statuses each way of spoiling may give. A reply cut short after an echo may still reach the
  // reply length: its last bytes then begin inside the echo and fail the CRC.
  const std::map<std::optional<FaultKind>, std::set<int>> allowed = {
      {std::nullopt, {0}},
      {FaultKind::kNoReply, {8}},
      {FaultKind::kBadCrc, {7}},
      {FaultKind::kCutShort, echo ? std::set<int>{7, 8} : std::set<int>{8}},
      {FaultKind::kOtherAddress, {1}},
      {FaultKind::kExceptionReply, {5}},
      {FaultKind::kTrailingGarbage, {7}},  // the frame runs on past the reply: not a reply
      {FaultKind::kLateReply, {8}},
  };
  auto faultsSoFar = [&] { return sim_->Stats().faults; };
  std::set<std::optional<FaultKind>> seen;
  for (int i = 0; i < 80; ++i) {
    const size_t which = static_cast<size_t>(i) % 2;
    const auto before = faultsSoFar();
    const Outcome outcome = Transact(reads[which]);
    const auto after = faultsSoFar();
    std::optional<FaultKind> fault;
    for (size_t k = 0; k < sim::kAllFaultKinds.size(); ++k) {
      if (after[k] != before[k]) fault = sim::kAllFaultKinds[k];
    }
    seen.insert(fault);
    const std::string faultName = fault ? std::string(sim::FaultKindName(*fault)) : "none";
    SCOPED_TRACE(testing::Message() << "transaction " << i << ", fault " << faultName);
    EXPECT_TRUE(allowed.at(fault).count(outcome.result)) << "status " << outcome.result;
    if (outcome.result == 0) {
      EXPECT_EQ(outcome.words, expectedWords[which]);
    }
    if (fault == FaultKind::kLateReply) {
      // The late reply is owed: settling the line waits for it, and it comes whole, as stray bytes that
      // no later exchange takes.
      const uint64_t before = Link().StrayBytes();
      Link().SettleLine();
      EXPECT_EQ(Link().StrayBytes() - before, ShapeOf(CmdPar).replyLength);
    }
  }
  // The seed gives every kind at least once in this run; otherwise the run proves less than it says.
  for (FaultKind kind : sim::kAllFaultKinds) EXPECT_TRUE(seen.count(kind)) << sim::FaultKindName(kind);
  EXPECT_TRUE(seen.count(std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(EchoOffAndOn, MasterAgainstSimulator, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Echo" : "NoEcho"; });

// The adapter is pulled out while the program talks through it: the exchange in flight and every one
// after it end with status 8 and return, the link can still be closed, and a new network opens.
TEST(MasterVanishedPort, FailsWithEightThenClosesAndReopens) {
  SimOptions options;
  options.reply_delay = 300ms;  // keeps the first exchange in flight while the port goes
  auto sim = StartNetwork(options);
  ASSERT_TRUE(sim);
  std::string path = sim->SlavePath();
  Link().SetPortResolver([&path](unsigned port) { return port == 3 ? std::optional(path) : std::nullopt; });
  ASSERT_TRUE(DDM_OpenDriver(3, kBaud115200)) << Link().OpenError();

  auto inFlight = std::async(std::launch::async, [] { return Transact({kGeneric, 3, 10, 4}).result; });
  std::this_thread::sleep_for(30ms);
  sim->Stop();
  EXPECT_EQ(inFlight.get(), 8);
  for (const Transaction& t : {Transaction{kGeneric, 3, 10, 125}, Transaction{kGeneric, 6, 20, 0, 5, true},
                               Transaction{kLogger, 114, 0, 2048}}) {
    EXPECT_EQ(Transact(t).result, 8) << "code " << t.function;
  }
  EXPECT_TRUE(DDM_IfDriverExist());  // the caller decides when to close
  DDM_CloseDriver();
  EXPECT_FALSE(DDM_IfDriverExist());
  DDM_CloseDriver();  // a second close only clears the flag
  sim.reset();

  auto fresh = StartNetwork({});
  ASSERT_TRUE(fresh);
  path = fresh->SlavePath();
  ASSERT_TRUE(DDM_OpenDriver(3, kBaud115200)) << Link().OpenError();
  const Outcome outcome = Transact({kGeneric, 3, 10, 4});
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.words, Iota(10, 4));
  DDM_CloseDriver();
  Link().SetPortResolver(nullptr);
}

}  // namespace
}  // namespace ostrevia
