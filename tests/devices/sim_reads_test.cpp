// Every device type read over a pseudo-terminal from the in-process simulator, which serves the
// register maps of drivers/README.md: by the program's own reads and by ostrevia-cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "base/network_lock.h"
#include "devices/device_list.h"
#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "history/history_reader.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "models_devices.h"
#include "simulator.h"
#include "support/files.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using sim::RegisterMapDevice;

// One device on the simulated line with the registers to place and the values its channels must
// then show. The address has to be unique within Cases(), since all the devices share one line.
struct TypeCase {
  const char* type;
  uint8_t address;
  std::map<uint16_t, uint16_t> words;  // registers placed before the read
  std::vector<float> expected;          // channels 1..n
};

// Serves both the simulator's start, which takes types and addresses from it, and the read test,
// so a type added here is simulated and read without further changes.
const std::vector<TypeCase>& Cases() {
  // Single registers are signed: 0x8000 reads as -32768 and 0xFFF6 as -10. Counters take two
  // registers, high word first: 0x0001, 0x86A0 is 65536 + 34464 = 100000. Channel order need not
  // be register order: K74x_LOP gives 512, 514, 516 and then 513, 515, 517. Registers 5 and 6 of
  // K740_HUM are placed but belong to none of its four channels.
  static const std::vector<TypeCase> cases = {
      {"Vextrano", 2,
       {{100, 0}, {101, 10000}, {102, 5000}, {103, 1}, {104, 2}, {105, 3}, {106, 4}, {107, 5}, {108, 0x00F0},
        {109, 0x8000}},
       {0, 10000, 5000, 1, 2, 3, 4, 5, 0xF0, -32768}},
      {"Vextrano_QC", 3,
       {{200, 1500}, {201, 0xFFFF}, {202, 0xFFFE}, {203, 7}, {210, 0x0001}, {211, 0x86A0}, {212, 0xFFFF},
        {213, 0xFFFF}, {214, 0}, {215, 0}, {216, 0x0010}, {217, 0x0000}},
       {1500, -1, -2, 7, 100000, 4294967295.0f, 0, 1048576}},
      {"K740", 4, {{1, 253}, {2, 250}, {5, 0xFFF6}}, {253, 250, -10}},
      {"K740_HUM", 5, {{1, 231}, {2, 587}, {3, 240}, {4, 550}, {5, 1}, {6, 0}}, {231, 587, 240, 550}},
      {"K74x_LOP", 6, {{512, 1480}, {513, 790}, {514, 1500}, {515, 800}, {516, 612}, {517, 388}},
       {1480, 1500, 612, 790, 800, 388}},
  };
  return cases;
}

// All tests of the suite share one simulator, so registers, failing marks and options outlive a
// test. A test places the registers it checks and takes back the faults and options it sets; the
// device list is new for each test.
class SimulatedNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<sim::DeviceSpec> specs = {{1, "Murlentrack"}};
    for (const auto& c : Cases()) specs.push_back({c.address, c.type});
    sim::SimOptions options;
    options.echo = true;  // a two-wire adapter: the link discards the echo
    std::string error;
    // The static pointer takes over ownership; TearDownTestSuite deletes it.
    simulator_ = sim::Simulator::Start(specs, options, &error).release();
    ASSERT_NE(simulator_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete simulator_;
    simulator_ = nullptr;
  }

  void SetUp() override {
    // An ASSERT leaves only the function it stands in, so a failed start is checked again here,
    // before a test uses the pointer.
    ASSERT_NE(simulator_, nullptr);
    UseDefaultDriverFolders();
    // A short time-out, in milliseconds, keeps the reads that get no answer brief.
    Link().line.Timeout = 30;
  }
  // Also runs after the command-line tests, which never open the link in this process.
  void TearDown() override { DDM_CloseDriver(); }

  void OpenLink() { ASSERT_TRUE(Link().OpenDriverPath(simulator_->SlavePath(), 19200)) << Link().OpenError(); }

  // Writes straight into the simulated device, not over the line. Registers not named keep what
  // they held before.
  static void Place(uint8_t address, const std::map<uint16_t, uint16_t>& words) {
    for (const auto& [reg, value] : words) ASSERT_TRUE(simulator_->SetRegister(address, reg, value));
  }
  // The mark stays until it is cleared with false, also for later tests.
  static void SetFailing(uint8_t address, uint16_t reg, bool failing) {
    ASSERT_TRUE(simulator_->With<RegisterMapDevice>(address, [&](RegisterMapDevice& d) { d.SetFailing(reg, failing); }));
  }

  // The name joins type and address, as in "K7404", so that devices of one test stay distinct. The
  // link is opened by path, so the port number 1 selects nothing here. The list owns the device
  // returned.
  Device& Make(const std::string& type, uint8_t address) {
    return devices_.CreateFromEntry({type + std::to_string(address), type, type, address, 1, 19200});
  }
  // Takes the network lock for the read, as the poll thread's steps do, and frees it before the
  // caller checks the values. Returns 0 when all channels were read and 1 when a read failed;
  // CommStatus then tells why.
  static int Read(Device& device) {
    std::lock_guard lock(NetworkLock());
    return ReadDeviceValues(device);
  }

  static inline sim::Simulator* simulator_ = nullptr;
  DeviceList devices_;
};

TEST_F(SimulatedNetwork, EveryTypeReadsItsChannelsFromTheRegisterMap) {
  OpenLink();
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.type);
    Place(c.address, c.words);
    Device& device = Make(c.type, c.address);
    // Must hold before the loop below, which indexes the device's channels by the number of
    // expected values.
    ASSERT_EQ(static_cast<size_t>(device.ChannelCount), c.expected.size());
    ASSERT_EQ(Read(device), 0) << "status " << CommStatus;
    for (size_t k = 0; k < c.expected.size(); ++k) {
      // Exact comparison works because both sides are floats: 4294967295 is rounded the same way
      // in each.
      EXPECT_EQ(device.Values[k][0], c.expected[k]) << device.ChannelNames[k];
      EXPECT_GT(device.Times[k][0], 0);
    }
  }

  // The logger's live registers move on their own; the read takes all eight.
  Device& logger = Make("Murlentrack", 1);
  ASSERT_EQ(Read(logger), 0);
  for (int k = 0; k < 8; ++k) EXPECT_NE(logger.Values[k][0], kNoValue) << k;
}

// Uses a simulator of its own, because a test of the fixture places fixed values in the counters
// of the shared Vextrano_QC. Without the fixture it also has to set the driver folders and close
// the link itself.
TEST(SimulatedValues, Move) {
  UseDefaultDriverFolders();
  std::string error;
  auto simulator = sim::Simulator::Start({{9, "Vextrano_QC"}}, {}, &error);
  ASSERT_NE(simulator, nullptr) << error;
  ASSERT_TRUE(Link().OpenDriverPath(simulator->SlavePath(), 19200)) << Link().OpenError();
  DeviceList devices;
  Device& qc = devices.CreateFromEntry({"QC", "Vextrano_QC", "Vextrano_QC", 9, 1, 19200});
  std::lock_guard lock(NetworkLock());
  ASSERT_EQ(ReadDeviceValues(qc), 0);
  const float first = qc.Values[7][0];  // "Contador 4" counts 100 a second
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_EQ(ReadDeviceValues(qc), 0);
  // 250 ms at 100 counts a second is about 25 counts, enough to tell the two reads apart.
  EXPECT_GT(qc.Values[7][0], first);
  DDM_CloseDriver();
}

// The channels of a K740 come from registers 1, 2 and 5, one read each. A failure at the second
// must leave the first with its new value and the third without one, although register 5 itself
// would answer.
TEST_F(SimulatedNetwork, K740WithAFailingSecondChannel) {
  OpenLink();
  Place(4, {{1, 253}, {2, 250}, {5, 100}});
  Device& k740 = Make("K740", 4);
  ASSERT_EQ(Read(k740), 0);
  // Each channel is its own read: a slow machine times them a millisecond apart.
  const double secondBefore = k740.Times[1][0], thirdBefore = k740.Times[2][0];

  // A new value for the first channel proves that it was read again in the failing pass and not
  // just kept.
  Place(4, {{1, 260}});
  SetFailing(4, 2, true);
  EXPECT_EQ(Read(k740), 1);
  EXPECT_NE(CommStatus, 0);
  EXPECT_EQ(k740.Values[0][0], 260);
  EXPECT_EQ(k740.Values[1][0], kNoValue);
  EXPECT_EQ(k740.Values[2][0], kNoValue);
  // A failed channel loses its value but keeps the time of its last good read.
  EXPECT_EQ(k740.Times[1][0], secondBefore);
  EXPECT_EQ(k740.Times[2][0], thirdBefore);
  // Clears the mark for the other tests as well. Register 5 still holds the 100 placed at the
  // start.
  SetFailing(4, 2, false);
  EXPECT_EQ(Read(k740), 0);
  EXPECT_EQ(k740.Values[2][0], 100);
}

// A controller that answers a little past the time-out, alone and on a line that spoils replies: a
// reading is either what the device holds or no value, never the late reply of another register.
TEST_F(SimulatedNetwork, ALateK740NeverShowsAnotherRegistersValue) {
  OpenLink();
  // The two registers hold different values, so a reply credited to the wrong channel can be
  // recognised.
  Place(4, {{2, 250}, {5, 100}});
  Device& k740 = Make("K740", 4);
  const sim::SimOptions before = simulator_->Options();
  // The link waits for 15 bytes per read: the echo of the 8-byte request and the 7-byte reply with
  // one register. The delay is 6 ms more than the time allowed for them, so a reply comes just
  // after its read has given up and can run into the next one.
  const auto justPast = std::chrono::milliseconds(ReadBudgetMs(Link().Timeouts(), 8 + 7) + 6);
  for (const double faults : {0.0, 0.3}) {
    SCOPED_TRACE(testing::Message() << "faults " << faults);
    sim::SimOptions late = before;
    late.reply_delay = justPast;
    late.late_reply = justPast;
    late.fault_rate = faults;
    // A fixed seed repeats the same faults on every run.
    late.seed = 11;
    simulator_->SetOptions(late);
    for (int i = 0; i < 4; ++i) {
      // The result is ignored: failing is allowed here, showing a wrong value is not. Several
      // rounds give a late reply the chance to meet the following reads.
      Read(k740);
      for (const auto& [channel, held] : {std::pair{1, 250.0f}, std::pair{2, 100.0f}}) {
        const float value = k740.Values[channel][0];
        EXPECT_TRUE(value == kNoValue || value == held) << "channel " << channel << " shows " << value;
      }
    }
  }
  simulator_->SetOptions(before);
  // A delayed reply may still be on its way after the options are back; the line is settled first
  // so that the last read starts without it.
  Link().SettleLine();
  EXPECT_EQ(Read(k740), 0);
  EXPECT_EQ(k740.Values[1][0], 250);
}

// No device was started at address 99. Status 8 stands for no reply, and all six channels end up
// without a value, not just the first one tried.
TEST_F(SimulatedNetwork, AnAddressNobodyAnswersFailsWithNoReply) {
  OpenLink();
  Device& nobody = Make("K74x_LOP", 99);
  EXPECT_EQ(Read(nobody), 1);
  EXPECT_EQ(CommStatus, 8);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(nobody.Values[k][0], kNoValue);
}

// ostrevia-cli against the same simulator.
fixture::ProgramRun RunCli(const std::string& arguments) { return fixture::RunCli(fixture::Words(arguments)); }

// The program opens the simulator's port in its own process, so these tests leave the link of this
// process closed. Exit status 0 is a good read, 1 a failed one and 2 a command line or port it
// can't use.
TEST_F(SimulatedNetwork, CliReadPrintsEachChannelAndTheStatus) {
  const std::string port = " --port " + simulator_->SlavePath() + " --baud 19200 --timeout 30";
  Place(3, {{210, 0x0001}, {211, 0x86A0}, {202, 0xFFFE}});
  fixture::ProgramRun run = RunCli("read" + port + " --address 3 --type Vextrano_QC");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Contador 1=100000\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Entrada Analógica 3=-2\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("status 0\n")) << run.out;

  run = RunCli("read" + port + " --address 99 --type K740_HUM");
  EXPECT_EQ(run.status, 1);
  // A failed read still prints every channel, with -9999 for no value, and the status line; the
  // explanation goes to the error output only.
  EXPECT_EQ(run.out, "Temperatura=-9999\nUmidade=-9999\nSetpoint Temperatura=-9999\nSetpoint Umidade=-9999\nstatus 8\n");
  EXPECT_EQ(run.err, "ostrevia-cli read: status 8: Timeout (no reply, or fewer bytes than the reply needs)\n");

  // A type without a driver is a wrong command line: nothing is sent, and the known types are named.
  run = RunCli("read" + port + " --address 3 --type Fantasma");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("unknown device type \"Fantasma\"; the known types are "), std::string::npos) << run.err;
  for (const char* type : {"K740", "K740_HUM", "K74x_LOP", "Murlentrack", "Vextrano", "Vextrano_QC"})
    EXPECT_NE(run.err.find(type), std::string::npos) << type << " in " << run.err;

  // Three more ways to get 2: no type, address 0, and a port that can't be opened.
  EXPECT_EQ(RunCli("read" + port + " --address 3").status, 2);
  EXPECT_EQ(RunCli("read" + port + " --address 0 --type K740").status, 2);
  EXPECT_EQ(RunCli("read --port /dev/nonexistent-port --baud 9600 --address 3 --type K740").status, 2);
}

TEST_F(SimulatedNetwork, CliReadPrintsTheCountersExactlyAsTheRegistersHoldThem) {
  // Counters past 2^24, where a 32-bit float no longer holds every integer: 42140294 would print as
  // 42140296, 2^32 - 1 as 4294967296.
  const std::string port = " --port " + simulator_->SlavePath() + " --baud 19200 --timeout 30";
  // High word first: 0x0283, 0x0286 is 643 * 65536 + 646 = 42140294. The second counter is 2^24 +
  // 1, the first integer a float can't hold, and the last is 2^24 - 1, which it still can.
  Place(3, {{210, 0x0283}, {211, 0x0286}, {212, 0x0100}, {213, 0x0001}, {214, 0xFFFF}, {215, 0xFFFF},
            {216, 0x00FF}, {217, 0xFFFF}});
  const fixture::ProgramRun run = RunCli("read" + port + " --address 3 --type Vextrano_QC");
  ASSERT_EQ(run.status, 0) << run.err;
  // The line end is part of the match, so added digits or decimals would fail.
  for (const char* line : {"Contador 1=42140294\n", "Contador 2=16777217\n", "Contador 3=4294967295\n",
                           "Contador 4=16777215\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in " << run.out;
}

TEST_F(SimulatedNetwork, CliLoggerInfoStopsAtTheFirstFailedRead) {
  const std::string port = " --port " + simulator_->SlavePath() + " --baud 19200 --timeout 30";
  // Nobody there: the adapter's echo alone comes back (status 7 or 8 by its length), and the first read
  // that fails ends the command.
  fixture::ProgramRun run = RunCli("logger-info" + port + " --address 99");
  EXPECT_EQ(run.status, 1);
  // The matches point into run.out, so they must be used before run is assigned again below.
  std::smatch status;
  // The pattern has to cover the whole output: a line for tag or channels after the failed
  // firmware read would break the match.
  ASSERT_TRUE(std::regex_match(run.out, status, std::regex("firmware: read failed, status ([0-9]+)\n"))) << run.out;
  EXPECT_TRUE(run.err.starts_with("ostrevia-cli logger-info: status " + status[1].str() + ": ")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

  // The logger at address 1 does answer, so the unknown type is the only reason left for the
  // refusal.
  run = RunCli("logger-info" + port + " --address 1 --type Fantasma");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("unknown device type \"Fantasma\"; the known types are "), std::string::npos) << run.err;
}

TEST_F(SimulatedNetwork, CliLoggerInfo) {
  const fixture::ProgramRun run = RunCli("logger-info --port " + simulator_->SlavePath() + " --baud 19200 --address 1");
  EXPECT_EQ(run.status, 0) << run.out;
  // Decimals as the collection gives them: a thermocouple with its decimal point on firmware 2.05 and a
  // Pt100 in tenths, a linear input with the range decimals of register 152.
  for (const char* line : {"firmware 205\n", "tag \"Camara Fria 02\"\n", "enabled 1 1 1 1 0 0 0 0\n",
                           "channel 1: input 2 \"Termopar T\", tag \"TEMP ENT\", unit \"C\", decimals 1\n",
                           "channel 3: input 8 \"Pt100\", tag \"UMIDADE\", unit \"%UR\", decimals 1\n",
                           "channel 4: input 18 \"Linear 4-20 mA\", tag \"PRESSAO\", unit \"bar\", decimals 2\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
  }
  // The same decimals as the collected file's, channel by channel.
  fixture::ScratchFolder folder;
  const std::string out = folder.File("coleta.hst");
  const fixture::ProgramRun collect =
      RunCli("collect --port " + simulator_->SlavePath() + " --baud 19200 --address 1 " + out);
  ASSERT_EQ(collect.status, 0) << collect.out << collect.err;
  const auto record = ReadHistoryFile(out, HistoryKind::Legacy);
  // Only the first four channels are enabled in this logger.
  for (int k = 0; k < 4; ++k) {
    const std::string prefix = "channel " + std::to_string(k + 1) + ": ";
    const size_t at = run.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << prefix;
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    // The decimals are the last word of the line: "2" for channel 4, compared with Decimals[3] of
    // the file.
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(record->Decimals[k])) << line;
  }
}

}  // namespace
}  // namespace ostrevia
