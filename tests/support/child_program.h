#pragma once
// A program run as a child of the test that must never outlive it nor hold the test's own output: its
// standard output and error go to a file, its input is /dev/null, the kernel kills it when the test
// process ends (PR_SET_PDEATHSIG), and the destructor kills and reaps it.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace ostrevia::fixture {

class ChildProgram {
 public:
  // `program` is a path (ProgramPath gives the project's own); the environment is this process's.
  ChildProgram(const std::string& program, const std::vector<std::string>& args, const std::string& outFile);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // What it wrote so far.
  std::string Output() const;
  // Waits until its output holds `text`; false when it did not within `limit` or the program ended.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const;
  // Sends `signal` and waits for the end: the exit status, 128 + the signal's number when a signal
  // ended it, -1 when it was not running.
  int Stop(int signal = SIGTERM);
  // Waits for the end without a signal (killed after `limit`).
  int Wait(std::chrono::milliseconds limit);
  // Sends `signal` and goes on.
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  std::string outFile_;
};

}  // namespace ostrevia::fixture
