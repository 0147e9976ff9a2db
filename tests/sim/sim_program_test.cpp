// ostrevia-sim as a program: it makes its link, serves through it, and removes it when told to stop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "sim_test_port.h"
#include "support/files.h"
#include "support/programs.h"

namespace ostrevia::sim {
namespace {

using namespace simtest;
namespace fs = std::filesystem;

// Runs the simulator as a separate process and judges it from outside: by its link in a scratch
// folder, its output, its exit status and the bytes it serves. A test spawns the program, waits
// for the link or an output line before talking to it, and then usually signals it and checks that
// it ended with 0 and took its link away. The tests share one link path, so a program has to be
// gone before the next is spawned.
class SimProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(SimProgram())) << SimProgram() << " (OSTREVIA_BIN_DIR)"; }

  static std::string SimProgram() { return fixture::ProgramPath("ostrevia-sim"); }

  // Its standard output and error go to one file; it dies with the test.
  void Spawn(const std::vector<std::string>& args) {
    const std::string out = (dir_ / "out.txt").string();
    // The new program is started before the assignment drops the old one, so tests that spawn more
    // than once wait for the earlier exit first.
    program_ = std::make_unique<fixture::RunningProgram>(SimProgram(), args, out, out);
    ASSERT_TRUE(program_->Started());
  }

  // The exit status, or -1 when the program did not end within the limit (it is killed at the end).
  int WaitExit(std::chrono::seconds limit = std::chrono::seconds{10}) { return program_->Wait(limit); }
  void Signal(int signal) { program_->Signal(signal); }

  // Polls for about 5 s. The target must lie under /dev/pts/, so a stale link left at the same
  // path does not count as ready. The error_code forms keep a link that vanishes between the two
  // calls from throwing.
  bool WaitForLink() {
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (fs::is_symlink(link_, ec) && fs::read_symlink(link_, ec).string().rfind("/dev/pts/", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
  }
  bool WaitForNoLink() {
    for (int i = 0; i < 500; ++i) {
      // symlink_status looks at the link itself. A plain exists would follow it and report a
      // dangling link as gone.
      if (!fs::exists(fs::symlink_status(link_))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
  }

  // The order of these members matters: the paths are built from the folder, and program_,
  // declared last, is destroyed first, before its folder goes.
  fixture::ScratchFolder scratch_;
  const fs::path dir_ = scratch_.Path();
  const fs::path link_ = dir_ / "ttySIM";
  std::unique_ptr<fixture::RunningProgram> program_;
};

TEST_F(SimProgramTest, ServesThroughItsLinkAndRemovesItOnSignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    Spawn({"--link", link_.string(), "--device", "3:generic", "--device", "4:Murlentrack", "--echo"});
    ASSERT_TRUE(WaitForLink());
    {
      // The inner block closes the terminal before the program is told to stop.
      TestPort port(link_.string());
      ASSERT_TRUE(port.IsOpen());
      const Bytes request = ReadRequest(3, 12, 1);
      Bytes expected = request;
      for (uint8_t b : WithCrc({3, 3, 2, 0, 12})) expected.push_back(b);
      EXPECT_EQ(port.Transact(request, expected.size()), expected);
      // 8 bytes of echo and a 7-byte reply.
      EXPECT_EQ(port.Transact(ReadRequest(4, 199, 1), 15).size(), 15u);
    }
    Signal(signal);
    EXPECT_EQ(WaitExit(), 0) << strsignal(signal);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << strsignal(signal);
  }
}

// Registers 180/196 hold the memory's size, 182/195 the words written since the last erase.
TEST_F(SimProgramTest, ServesAFullLoggerMemoryOfTheWordsAskedFor) {
  Spawn({"--link", link_.string(), "--device", "4:Murlentrack", "--device", "5:generic", "--logger-words", "131072"});
  ASSERT_TRUE(WaitForLink());
  {
    TestPort port(link_.string());
    ASSERT_TRUE(port.IsOpen());
    auto word = [&](uint16_t reg) {
      const Bytes reply = port.Transact(ReadRequest(4, reg, 1), 7);
      // A register is never negative, so -1 for a short reply cannot pass for a value.
      return reply.size() == 7 ? (reply[3] << 8 | reply[4]) : -1;
    };
    // The size is split over two registers: 131072 is 2 * 65536, so the high word is 2 and the low
    // word 0.
    EXPECT_EQ(word(180) << 16 | word(196), 131072);  // the size
    EXPECT_EQ(word(182) << 16 | word(195), 131072);  // every word written
  }
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
}

TEST_F(SimProgramTest, ReplacesAStaleLinkButNothingElse) {
  // The target does not exist, as after a run that ended without removing its link.
  fs::create_symlink("/nonexistent/ttyOLD", link_);
  Spawn({"--link", link_.string(), "--device", "1:generic"});
  ASSERT_TRUE(WaitForLink());
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));

  fixture::WriteText(link_, "keep me");
  Spawn({"--link", link_.string(), "--device", "1:generic"});
  // An ordinary file at the link's path makes the program end with 1, not the 2 it gives for bad
  // arguments, and the file keeps its text.
  EXPECT_EQ(WaitExit(), 1);
  EXPECT_EQ(fixture::ReadText(link_), "keep me");
}

// The adapter pulled out and put back: the terminal hangs up and the link goes, then a new terminal is
// served behind the same link, by the same devices.
TEST_F(SimProgramTest, UnplugsAndPlugsInAgainBehindTheSameLink) {
  // The first exchange has to be over before the unplug at half a second.
  Spawn({"--link", link_.string(), "--device", "3:generic", "--unplug-after", "0.5", "--replug-after", "0.7"});
  ASSERT_TRUE(WaitForLink());
  const Bytes request = ReadRequest(3, 12, 1);
  const Bytes reply = WithCrc({3, 3, 2, 0, 12});
  {
    TestPort port(link_.string());
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Transact(request, reply.size()), reply);
    // The port stays open while the link goes, as with a master caught in the middle of its work.
    ASSERT_TRUE(WaitForNoLink());
  }
  EXPECT_NE(program_->Output().find("unplugged " + link_.string()), std::string::npos) << program_->Output();
  ASSERT_TRUE(WaitForLink());
  {
    // The first port belongs to the terminal that hung up, so the link is opened anew to reach the
    // new one.
    TestPort port(link_.string());
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Transact(request, reply.size()), reply);
  }
  EXPECT_NE(program_->Output().find("plugged in again: " + link_.string() + " -> /dev/pts/"), std::string::npos)
      << program_->Output();
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

// --steady: the values stand still at their register's own value, which carries the device's address.
TEST_F(SimProgramTest, ServesSteadyValuesWithSteady) {
  Spawn({"--link", link_.string(), "--device", "3:Vextrano", "--device", "4:generic", "--steady"});
  ASSERT_TRUE(WaitForLink());
  EXPECT_TRUE(program_->WaitForOutput(", steady", std::chrono::seconds{5})) << program_->Output();
  {
    TestPort port(link_.string());
    ASSERT_TRUE(port.IsOpen());
    const auto words = [&](uint8_t address, uint16_t start, uint16_t count) {
      return WordsOf(port.Transact(ReadRequest(address, start, count), 5 + 2u * count), 3, count);
    };
    // The values carry the address: 1003 to 8003 end in 3, and so do the low bytes of 0xA503 and
    // 0x5A03. The generic device at address 4 gives 1040 plus the register number.
    const std::vector<uint16_t> io = {1003, 2003, 3003, 4003, 5003, 6003, 7003, 8003, 0xA503, 0x5A03};
    const std::vector<uint16_t> generic = {1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049};
    EXPECT_EQ(words(3, 100, 10), io);
    EXPECT_EQ(words(4, 0, 10), generic);
    std::this_thread::sleep_for(std::chrono::milliseconds{1200});  // the blinking inputs and the ramps would have moved
    EXPECT_EQ(words(3, 100, 10), io);
    EXPECT_EQ(words(4, 0, 10), generic);
    // A written output keeps its value.
    EXPECT_EQ(port.Transact(WriteRequest(3, 109, 0x0081), 8), WriteRequest(3, 109, 0x0081));
    EXPECT_EQ(words(3, 109, 1), std::vector<uint16_t>{0x0081});
  }
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
}

// --listen modbus-tcp:// is set up for the program's own line: on an echoing line a write to an address no
// device has gets exception 0x0B, not its echo; a device's write is answered.
TEST_F(SimProgramTest, ItsModbusTcpGatewayKnowsTheEchoAndTheDevices) {
  // Port 0 lets the system pick a free port, which the test then reads from the program's output.
  Spawn({"--listen", "modbus-tcp://127.0.0.1:0", "--device", "3:generic", "--echo"});
  ASSERT_TRUE(program_->WaitForOutput("listening on modbus-tcp://127.0.0.1:", std::chrono::seconds{5}));
  const std::string out = program_->Output();
  // Skips the 10 characters of the address and its colon; atoi stops after the digits and gives 0
  // if there are none, which the check below catches.
  const size_t at = out.find("127.0.0.1:") + 10;
  const int port = std::atoi(out.c_str() + at);
  ASSERT_GT(port, 0) << out;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  // Reads until the expected bytes are in, the peer closes or 2 s pass without data, so a missing
  // answer shows as a short result instead of a hang. The cap on recv leaves any further bytes for
  // the next call.
  const auto exchange = [&](const Bytes& request, size_t expected) {
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    Bytes got;
    while (got.size() < expected) {
      pollfd p{fd, POLLIN, 0};
      uint8_t buffer[64];
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, expected - got.size()), 0);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  };
  // Transaction 0x0021, protocol 0, 6 bytes to follow: unit 9, function 6, register 20, value
  // 0x1234. The refusal keeps the transaction and has length 3 for unit, function 0x86 and code
  // 0x0B.
  const Bytes write9 = {0x00, 0x21, 0, 0, 0, 6, 9, 6, 0, 20, 0x12, 0x34};
  EXPECT_EQ(exchange(write9, 9), (Bytes{0x00, 0x21, 0, 0, 0, 3, 9, 0x86, 0x0B}));
  const Bytes write3 = {0x00, 0x22, 0, 0, 0, 6, 3, 6, 0, 20, 0x12, 0x34};
  // A write that succeeds is answered with the same bytes as the request, so it takes the
  // comparison with unit 9 to tell a device's answer from a mere echo.
  EXPECT_EQ(exchange(write3, write3.size()), write3);
  ::close(fd);
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
}

TEST_F(SimProgramTest, HelpDescribesSteadyAndTheGateway) {
  const fixture::ProgramRun run = fixture::RunProgram(SimProgram(), {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* text : {"--steady", "0x0B", "protocol id"}) EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST_F(SimProgramTest, RejectsBadArguments) {
  const std::string link = link_.string();
  // The first three rows lack a device, a link or both. In the others one argument is wrong: 248,
  // for example, is just above 247, the highest slave address in Modbus.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--link", link},
      {"--device", "1:generic"},
      {"--link", link, "--device", "0:generic"},
      {"--link", link, "--device", "248:generic"},
      {"--link", link, "--device", "1:NoSuchType"},
      {"--link", link, "--device", "1generic"},
      {"--link", link, "--device", "1:generic", "--device", "1:Murlentrack"},
      {"--link", link, "--device", "1:generic", "--faults", "1.5"},
      {"--link", link, "--device", "1:generic", "--baud", "fast"},
      {"--link", link, "--device", "1:generic", "--frobnicate"},
      {"--link", link, "--device", "1:Murlentrack", "--logger-words", "1001"},  // not a multiple of 8
      {"--link", link, "--device", "1:Murlentrack", "--logger-words", "0"},
      {"--link", link, "--device", "1:Murlentrack", "--logger-words", "16777224"},  // above 2^24
      {"--link", link, "--device", "1:generic", "--replug-after", "1"},  // nothing to plug in again
      {"--link", link, "--device", "1:generic", "--unplug-after", "-1"},
      {"--link", link, "--device", "1:generic", "--unplug-after", "soon"},
      {"--link", link, "--device", "1:generic", "--unplug-after", "1", "--replug-after", ""},
  };
  for (const auto& args : cases) {
    Spawn(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // Status 2 stands for refused arguments, and the check after it shows that no link was made
    // before the refusal.
    EXPECT_EQ(WaitExit(), 2) << joined;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << joined;
  }
}

}  // namespace
}  // namespace ostrevia::sim
