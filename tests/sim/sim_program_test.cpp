// ostrevia-sim as a program: it makes its link, serves through it, and removes it when told to stop.
#include <gtest/gtest.h>
#include <signal.h>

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

class SimProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(SimProgram())) << SimProgram() << " (OSTREVIA_BIN_DIR)"; }

  static std::string SimProgram() { return fixture::ProgramPath("ostrevia-sim"); }

  // Its standard output and error go to one file; it dies with the test.
  void Spawn(const std::vector<std::string>& args) {
    const std::string out = (dir_ / "out.txt").string();
    program_ = std::make_unique<fixture::RunningProgram>(SimProgram(), args, out, out);
    ASSERT_TRUE(program_->Started());
  }

  // The exit status, or -1 when the program did not end within the limit (it is killed at the end).
  int WaitExit(std::chrono::seconds limit = std::chrono::seconds{10}) { return program_->Wait(limit); }
  void Signal(int signal) { program_->Signal(signal); }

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
      if (!fs::exists(fs::symlink_status(link_))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
  }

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
      TestPort port(link_.string());
      ASSERT_TRUE(port.IsOpen());
      const Bytes request = ReadRequest(3, 12, 1);
      Bytes expected = request;
      for (uint8_t b : WithCrc({3, 3, 2, 0, 12})) expected.push_back(b);
      EXPECT_EQ(port.Transact(request, expected.size()), expected);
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
      return reply.size() == 7 ? (reply[3] << 8 | reply[4]) : -1;
    };
    EXPECT_EQ(word(180) << 16 | word(196), 131072);  // the size
    EXPECT_EQ(word(182) << 16 | word(195), 131072);  // every word written
  }
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
}

TEST_F(SimProgramTest, ReplacesAStaleLinkButNothingElse) {
  fs::create_symlink("/nonexistent/ttyOLD", link_);
  Spawn({"--link", link_.string(), "--device", "1:generic"});
  ASSERT_TRUE(WaitForLink());
  Signal(SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));

  fixture::WriteText(link_, "keep me");
  Spawn({"--link", link_.string(), "--device", "1:generic"});
  EXPECT_EQ(WaitExit(), 1);
  EXPECT_EQ(fixture::ReadText(link_), "keep me");
}

// The adapter pulled out and put back: the terminal hangs up and the link goes, then a new terminal is
// served behind the same link, by the same devices.
TEST_F(SimProgramTest, UnplugsAndPlugsInAgainBehindTheSameLink) {
  Spawn({"--link", link_.string(), "--device", "3:generic", "--unplug-after", "0.5", "--replug-after", "0.7"});
  ASSERT_TRUE(WaitForLink());
  const Bytes request = ReadRequest(3, 12, 1);
  const Bytes reply = WithCrc({3, 3, 2, 0, 12});
  {
    TestPort port(link_.string());
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Transact(request, reply.size()), reply);
    ASSERT_TRUE(WaitForNoLink());
  }
  EXPECT_NE(program_->Output().find("unplugged " + link_.string()), std::string::npos) << program_->Output();
  ASSERT_TRUE(WaitForLink());
  {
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

TEST_F(SimProgramTest, RejectsBadArguments) {
  const std::string link = link_.string();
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
    EXPECT_EQ(WaitExit(), 2) << joined;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << joined;
  }
}

}  // namespace
}  // namespace ostrevia::sim
