#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct CliRun {
  int status;
  std::string out;
};

CliRun RunCli(const std::string& arguments) {
  // The test programs sit beside ostrevia-cli in bin/.
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {-1, {}};
  const auto bin = std::filesystem::path(self).parent_path();
  const std::string command = (bin / "ostrevia-cli").string() + " " + arguments + " 2>/dev/null";
  CliRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(DevicesCommand, ListsEveryShippedTypeWithItsReadCodeRegisterAndChannels) {
  const CliRun run = RunCli("devices");
  ASSERT_EQ(run.status, 0);
  for (const char* line : {"K740: function 3, first register 1, 3 channels\n",
                           "Vextrano_QC: function 3, first register 200, 8 channels\n",
                           "   5  Contador 1 (offset 10)\n",
                           "Murlentrack: function 3, first register 0, 8 channels\n",
                           "   3  Setpoint Temperatura (offset 2)\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
  }
}

TEST(DevicesCommand, RefusesArguments) { EXPECT_EQ(RunCli("devices --all").status, 2); }

}  // namespace
