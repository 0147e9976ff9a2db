/*
 * Runs a program as a child process and reports how it ended. The constructor forks and execs it
 * with its output going to a file, which Output and WaitForOutput read back. `pid_` is the shared
 * state: positive from a successful fork until Stop or Wait reaps the child, after which signals
 * go nowhere and the destructor has nothing to do.
 */
#include "support/child_program.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/files.h"

extern char** environ;

namespace ostrevia::fixture {
namespace {

// Killed by SIGKILL (9) gives 137.
int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1; }

}  // namespace

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outFile)
    : outFile_(outFile) {
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> texts = {program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `texts`, so that vector must neither grow nor go away
  // before execve.
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  // Close-on-exec drops the two originals at execve; the dup2 copies on 0, 1 and 2 lack the flag
  // and stay open.
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) {
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the test ended before the line above
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  ::close(out);
  ::close(in);
  pid_ = pid;
}

ChildProgram::~ChildProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ChildProgram::Output() const { return ReadText(outFile_); }

bool ChildProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (Output().find(text) != std::string::npos) return true;
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // With WNOHANG waitid also returns 0 while the child still runs, leaving `si_pid` 0, so the
    // pid has to be compared too.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
      return false;  // it ended (and is left for Stop or Wait to reap)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int ChildProgram::Stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  int raw = 0;
  const pid_t done = ::waitpid(pid_, &raw, 0);
  // Once reaped, the number may be given to another process, so it must be forgotten here.
  pid_ = -1;
  return done > 0 ? StatusOf(raw) : -1;
}

void ChildProgram::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProgram::Wait(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      pid_ = -1;
      return StatusOf(raw);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Reached at the limit, where the kill normally gives 137, or with no child, where Stop gives
  // -1.
  return Stop(SIGKILL);
}

}  // namespace ostrevia::fixture
