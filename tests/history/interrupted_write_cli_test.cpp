// ostrevia-cli save and export killed while they write their output: the folder keeps no temporary
// file, and the output is the old file or the whole new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/history_fixture.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
using fixture::FixturePen;
using fixture::HistoryFixture;

// A current-format history long enough that writing its copy or its report takes a while.
void WriteLongHistory(const std::string& path, int samples) {
  FixturePen pen;
  pen.type = "Murlentrack";
  pen.label = "Forno";
  pen.parameter = "Canal 1";
  pen.tag = "Temp";
  pen.unit = "C";
  pen.decimals = 1;
  const HistoryFixture fixture;
  // The fixture supplies the bytes that come before the samples; the samples are then written
  // straight into the buffer, without one builder call for each.
  std::vector<uint8_t> bytes = HistoryFixture().Pen(1, pen).Prefix();
  const size_t sampleSize = fixture.SampleSize();
  const size_t start = bytes.size();
  // resize fills the added bytes with zeros, so whatever a sample holds beyond its time stamp and
  // first value stays zero.
  bytes.resize(start + sampleSize * static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    uint8_t* sample = bytes.data() + start + sampleSize * static_cast<size_t>(i);
    const double time = fixture::OleDate(2024, 3, 5) + i / 86400.0;
    std::memcpy(sample, &time, sizeof time);
    // Raw values run from 0 to 1999 and start again, which with the pen's one decimal is 0.0 to
    // 199.9, clear of the -9999 no-value marker.
    const int16_t raw = static_cast<int16_t>(i % 2000);
    std::memcpy(sample + 8, &raw, sizeof raw);
  }
  fixture::WriteBytes(path, bytes);
}

// The files of folder, other than those named, that the program holds open and has begun to write.
std::vector<std::string> FilesBeingWrittenIn(pid_t pid, const std::string& folder,
                                             const std::vector<std::string>& except) {
  std::vector<std::string> open;
  std::error_code ec;
  // If the process is already gone, the error code leaves the iterator at its end, and the result
  // is empty instead of an exception.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code readError;
    const std::string target = fs::read_symlink(fd.path(), readError).string();
    // The slash keeps out a sibling folder whose name merely begins the same.
    if (readError || target.rfind(folder + "/", 0) != 0) continue;
    if (std::find(except.begin(), except.end(), target) != except.end()) continue;
    struct stat st{};  // the open file itself, named or not
    // A file just created still has size 0, so it does not count until some bytes have reached it.
    if (::stat(fd.path().c_str(), &st) == 0 && st.st_size > 0) open.push_back(target);
  }
  return open;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory order is unspecified; sorting lets the caller compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InterruptedWrite, AKilledSaveOrExportLeavesNoTemporaryFileAndAWholeOutput) {
  const struct {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"save", {}},
      {"export", {}},
      {"export", {"--csv"}},
  };
  // Logs and the reference output get folders of their own, so that the watched folder should hold
  // exactly the input and the target after a kill.
  fixture::ScratchFolder folder, logs, reference;
  const std::string input = folder.File("longa.hst");
  WriteLongHistory(input, 400000);
  const std::string target = folder.File("saida.out");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.options.empty() ? "" : " " + c.options[0]));
    std::vector<std::string> args = {c.what, input, reference.File("whole.out")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // An undisturbed run gives the bytes of a whole output. It uses the same locale as the killed
    // runs, so that the two can be compared.
    const fixture::ProgramRun whole = fixture::RunCli(args, {{"LC_ALL", "C"}});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<uint8_t> wholeBytes = fixture::ReadBytes(reference.File("whole.out"));

    args[2] = target;
    bool caught = false;
    for (int attempt = 0; attempt < 30 && !caught; ++attempt) {
      // An earlier attempt may have run to its end and replaced the target, so the old contents
      // are put back each time.
      fixture::WriteText(target, "old");
      fixture::RunningProgram program(fixture::ProgramPath("ostrevia-cli"), args, logs.File("out"), logs.File("err"),
                                      {{"LC_ALL", "C"}});
      ASSERT_TRUE(program.Started());
      // Killed once it has begun to write its output.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < until) {
        // The input is non-empty while it is being read and would trigger the kill too early; the
        // target is left out so that the file caught is one other than the output itself.
        if (!FilesBeingWrittenIn(program.Pid(), folder.Path(), {input, target}).empty()) {
          program.Signal(SIGKILL);
          caught = true;
          break;
        }
        // With WNOHANG, waitid also returns 0 while the child is still running, so info starts
        // zeroed and si_pid tells the two cases apart. WNOWAIT leaves the child to be reaped by
        // the Wait below.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(program.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == program.Pid())
          break;  // it ended first: once more
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      const int status = program.Wait(std::chrono::seconds(30));
      if (!caught) continue;
      // 128 + 9 = 137 shows that the signal ended the program, not a normal exit that came first.
      EXPECT_EQ(status, 128 + SIGKILL);
      EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"longa.hst", "saida.out"}));
      const std::vector<uint8_t> left = fixture::ReadBytes(target);
      // Both outcomes are accepted because the signal may land just after the new file has taken
      // the target's name.
      EXPECT_TRUE(fixture::ReadText(target) == "old" || left == wholeBytes)
          << "the output is neither the old file nor the whole new one: " << left.size() << " bytes";
    }
    EXPECT_TRUE(caught) << "the program was never caught writing its output";
  }
}

}  // namespace
}  // namespace ostrevia
