#pragma once
// The project's programs run as a user runs them: from build/bin, with their standard output and error
// caught, and the environment changed for them alone.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ostrevia::fixture {

// build/bin/NAME: the folder $OSTREVIA_BIN_DIR names, or else the one this test program runs from.
std::string ProgramPath(const std::string& name);

// A variable to set for the program, or with no value to remove from its environment.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

// A program started in the background that never outlives the test nor holds its output: standard output
// and error go to files, its input is /dev/null, the kernel kills it when the test process ends
// (PR_SET_PDEATHSIG), and the destructor kills and reaps it if it is still running.
class RunningProgram {
 public:
  // A program named without a folder is looked for on the PATH. Standard output and error go to the files
  // named (which may be the same file).
  RunningProgram(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
                 const std::string& errFile, const std::vector<EnvChange>& env = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The exit status, 128 + the signal's number when a signal ended it, or -1 when it did not end within
  // the limit (or never started).
  int Wait(std::chrono::milliseconds limit);
  int Wait();
  // Sends `signal` and waits for the end, with the status as Wait gives it.
  int Stop(int signal);
  // Sends `signal` and goes on.
  void Signal(int signal) const;

  // What it wrote to its standard output so far.
  std::string Output() const;
  // Waits until its output holds `text`; false when it did not within `limit` or the program ended.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const;

 private:
  pid_t pid_ = -1;
  std::string outFile_;
};

struct ProgramRun {
  int status = -1;  // as RunningProgram::Wait
  std::string out, err;
};

// Runs the program to its end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<EnvChange>& env = {});
// A command line written as one text: its words, split at blanks (no quoting).
std::vector<std::string> Words(const std::string& text);

// Runs build/bin/ostrevia-cli to its end.
ProgramRun RunCli(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {});

}  // namespace ostrevia::fixture
