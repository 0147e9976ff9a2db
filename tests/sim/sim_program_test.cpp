// ostrevia-sim as a program: it makes its link, serves through it, and removes it when told to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sim_test_port.h"

extern char** environ;

namespace ostrevia::sim {
namespace {

using namespace simtest;
namespace fs = std::filesystem;

std::string SimProgram() {
  const char* dir = std::getenv("OSTREVIA_BIN_DIR");
  return std::string(dir ? dir : ".") + "/ostrevia-sim";
}

class SimProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ostrevia-sim-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
    link_ = dir_ / "ttySIM";
    ASSERT_TRUE(fs::exists(SimProgram())) << SimProgram() << " (OSTREVIA_BIN_DIR)";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  void Spawn(std::vector<std::string> args) {
    args.insert(args.begin(), SimProgram());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir_ / "out.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The exit status, or -1 when the program did not end within the limit.
  int WaitExit(std::chrono::seconds limit = std::chrono::seconds{10}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return -1;
  }

  bool WaitForLink() {
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (fs::is_symlink(link_, ec) && fs::read_symlink(link_, ec).string().rfind("/dev/pts/", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
  }

  fs::path dir_, link_;
  pid_t pid_ = -1;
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
    kill(pid_, signal);
    EXPECT_EQ(WaitExit(), 0) << strsignal(signal);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << strsignal(signal);
  }
}

TEST_F(SimProgramTest, ReplacesAStaleLinkButNothingElse) {
  fs::create_symlink("/nonexistent/ttyOLD", link_);
  Spawn({"--link", link_.string(), "--device", "1:generic"});
  ASSERT_TRUE(WaitForLink());
  kill(pid_, SIGTERM);
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));

  std::ofstream(link_) << "keep me";
  Spawn({"--link", link_.string(), "--device", "1:generic"});
  EXPECT_EQ(WaitExit(), 1);
  std::ifstream in(link_);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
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
