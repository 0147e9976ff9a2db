// ostrevia-cli monitor against the simulated network: one line per update, the history written, the
// end after --seconds or on SIGTERM with status 0, and the refusals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_store.h"
#include "app/text_codec.h"
#include "history/history_reader.h"
#include "link/port_map.h"
#include "simulator.h"
#include "support/history_fixture.h"

extern char** environ;

namespace ostrevia {
namespace {

std::string CliPath() {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
  return (std::filesystem::path(self).parent_path() / "ostrevia-cli").string();
}

// A running ostrevia-cli whose standard output and error go to files.
struct Cli {
  pid_t pid = -1;
  std::string out, err;

  Cli(const std::vector<std::string>& args, const std::string& folder) : out(folder + "/out.txt"), err(folder + "/err.txt") {
    std::vector<std::string> all = {CliPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Cli() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // The exit status, or -1 when it did not end in time.
  int Wait(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Out() const { return Read(out); }
  std::string Err() const { return Read(err); }
};

class MonitorCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    simulator_ = sim::Simulator::Start({{2, "Vextrano"}, {4, "K740"}}, {}, &error);
    ASSERT_TRUE(simulator_) << error;
    ASSERT_TRUE(simulator_->SetRegister(2, 100, 1234));
    ASSERT_TRUE(simulator_->SetRegister(4, 1, 253));
    // The program's port map, in a settings store of the test's own, names COM7 the simulator's port.
    ::setenv("OSTREVIA_CONFIG_DIR", folder_.File("config").c_str(), 1);
    SettingsStore store(SettingsStore::DefaultPath());
    ASSERT_TRUE(PortMap(store).Tie(7, simulator_->SlavePath()));
    std::ofstream(folder_.File("set.mon"), std::ios::binary) << Utf8ToCp1252(
        "[Comm Config]\r\nPort=7\r\nBaud=19200\r\nTimeout=40\r\nDev_1=2|Vextrano|Modulo|\r\nDev_2=4|K740|Forno|\r\n"
        "[Graph 1]\r\nPen1=Modulo|Entrada Analógica 1|AI1|V|2|255|0|1|0|20| |0|\r\n"
        "Pen2=Forno|Temperatura|Temp|°C|1|255|0|1|0| | |0|\r\nTitleGraph=Linha\r\n"
        "HistoryFileName=" + folder_.File("cli") + "\r\nScanToSave=1\r\nMode=0\r\n");
  }
  void TearDown() override { ::unsetenv("OSTREVIA_CONFIG_DIR"); }

  std::unique_ptr<sim::Simulator> simulator_;
  fixture::ScratchFolder folder_;
};

TEST_F(MonitorCommand, PrintsEveryUpdateRecordsAndEndsAfterTheSecondsGiven) {
  Cli cli({"monitor", folder_.File("set.mon"), "--seconds", "4", "--period", "250"}, folder_.Path());
  ASSERT_GT(cli.pid, 0);
  ASSERT_EQ(cli.Wait(std::chrono::seconds(20)), 0) << cli.Err();
  const std::string out = cli.Out();
  EXPECT_NE(out.find("\t" + folder_.File("cli") + " - Monitoração e Aquisição\tAI1=12.34 Lo\tTemp=25.3\n"),
            std::string::npos)
      << out;
  // Every line: "dd/mm/yyyy hh:nn:ss", the monitor, the pens.
  size_t lines = 0;
  for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1, ++lines)
    EXPECT_EQ(out[at + 2], '/') << out.substr(at, 40);
  EXPECT_GE(lines, 8u);
  EXPECT_EQ(cli.Err(), "");

  auto record = ReadHistoryFile(folder_.File("cli.hst"), HistoryKind::Current);
  ASSERT_EQ(record->LastError, 0);
  EXPECT_GE(record->SampleCount[0], 1u);
  EXPECT_FLOAT_EQ(record->Values[0][0], 12.34f);
  EXPECT_FLOAT_EQ(record->Values[1][0], 25.3f);
  EXPECT_EQ(fixture::ReadBytes(folder_.File("cli.hst")).size(), 2044u + 88u * record->SampleCount[0]);
}

TEST_F(MonitorCommand, SigtermEndsItWithTheRecordsWhole) {
  Cli cli({"monitor", folder_.File("set.mon"), "--period", "250"}, folder_.Path());
  ASSERT_GT(cli.pid, 0);
  // Wait for the first record, then ask it to end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (fixture::ReadBytes(folder_.File("cli.hst")).size() < 2044u + 88u && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::kill(cli.pid, SIGTERM), 0);
  EXPECT_EQ(cli.Wait(std::chrono::seconds(10)), 0) << cli.Err();
  const size_t size = fixture::ReadBytes(folder_.File("cli.hst")).size();
  EXPECT_GE(size, 2044u + 88u);
  EXPECT_EQ((size - 2044u) % 88u, 0u);
}

TEST_F(MonitorCommand, RefusesWhatItCannotMonitor) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  std::ofstream(folder_.File("comm.mon")) << "[Comm Config]\nPort=7\n";
  const std::vector<Case> cases = {
      {{"monitor"}, 2, "usage"},
      {{"monitor", folder_.File("set.mon"), "--seconds", "x"}, 2, "--seconds"},
      {{"monitor", folder_.File("none.mon"), "--seconds", "1"}, 1, "Arquivo não existe!"},
      {{"monitor", folder_.File("comm.mon"), "--seconds", "1"}, 1, "Graph 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Cli cli(c.args, folder_.Path());
    EXPECT_EQ(cli.Wait(std::chrono::seconds(10)), c.status);
    EXPECT_NE(cli.Err().find(c.says), std::string::npos) << cli.Err();
  }
}

}  // namespace
}  // namespace ostrevia
