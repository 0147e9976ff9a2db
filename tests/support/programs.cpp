/*
 * Starts programs as child processes with their output sent to files, then waits for them, signals
 * them or polls what they wrote. RunningProgram's constructor prepares arguments, environment and
 * descriptors, then forks and executes. From then on pid_ stands for a child still to be reaped;
 * it is -1 when none was started or a Wait has reaped it, and the other methods check it before
 * touching the process. RunProgram builds on this, running a program to its end in a scratch
 * folder and reading both files back.
 */
#include "support/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/files.h"

extern char** environ;

namespace ostrevia::fixture {
namespace {

// A plain exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1; }

// This process's environment with the changes made.
std::vector<std::string> ChangedEnvironment(const std::vector<EnvChange>& changes) {
  std::vector<std::string> env;
  for (char** v = environ; *v; ++v) {
    const std::string entry = *v;
    bool changed = false;
    // The "=" makes the whole name match: a change to PATH leaves an entry such as PATH_X=1 alone.
    for (const EnvChange& c : changes) changed = changed || entry.starts_with(c.name + "=");
    if (!changed) env.push_back(entry);
  }
  for (const EnvChange& c : changes)
    if (c.value) env.push_back(c.name + "=" + *c.value);
  return env;
}

// The file a program name stands for: a name with a folder as it is, one without from the PATH.
std::string ProgramOnPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  // An empty entry means the current folder: "/a::/b" tries /a/program, ./program and /b/program
  // in that order.
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Nothing was found, so the bare name goes on to execve, which makes no PATH search of its own.
  return program;
}

// The pointers lead into the strings' own storage, so `texts` must outlive them unchanged. The
// closing null marks the end of the array for execve.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string ProgramPath(const std::string& name) {
  if (const char* dir = std::getenv("OSTREVIA_BIN_DIR"); dir && *dir) return std::string(dir) + "/" + name;
  std::error_code ec;
  // If the link cannot be read the path is empty, and the result is the bare name.
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name).string();
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& outFile, const std::string& errFile,
                               const std::vector<EnvChange>& env)
    : outFile_(outFile) {
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  const std::string path = ProgramOnPath(program);
  std::vector<std::string> argTexts = {path};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = ChangedEnvironment(env);
  std::vector<char*> argv = Pointers(argTexts), envp = Pointers(envTexts);
  // Close-on-exec keeps these descriptors out of other programs started meanwhile. The copies dup2
  // makes at 0, 1 and 2 do not carry the flag, so they survive the exec.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // One file for both streams is opened once, so they share a write position; with two separate
  // opens each would write over the other's text.
  const int err = errFile == outFile ? out : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Taken before the fork, so that the child can tell whether it still has the same parent once
  // the death signal is set.
  const pid_t parent = ::getpid();
  // If a file could not be opened nothing is forked, and Started() is false.
  const pid_t pid = in >= 0 && out >= 0 && err >= 0 ? ::fork() : -1;
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the test ended before the line above
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close_range(3, ~0U, 0);  // nothing else of the test's: no socket or pipe of it stays open
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  // With a shared file `err` is the same descriptor as `out` and is already closed.
  if (err >= 0 && err != out) ::close(err);
  pid_ = pid > 0 ? pid : -1;
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// waitpid has no time limit, so this asks every 10 ms. When the limit passes the child runs on and
// pid_ is kept, so a later Wait or Stop can still reap it.
int RunningProgram::Wait(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      // Once reaped, the number may be given to another process, which the destructor or Signal
      // would then hit.
      pid_ = -1;
      return StatusOf(raw);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

int RunningProgram::Stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  // This wait has no limit, so the signal must be one that ends the program.
  return Wait();
}

void RunningProgram::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::string RunningProgram::Output() const { return ReadText(outFile_); }

bool RunningProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (Output().find(text) != std::string::npos) return true;
    if (pid_ <= 0) return false;
    // With WNOHANG, waitid also returns 0 when the child has not ended; si_pid then stays 0, which
    // is why it is compared below.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
      return false;  // it ended (and is left for Stop or Wait to reap)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int RunningProgram::Wait() {
  int raw = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &raw, 0) != pid_) return -1;
  pid_ = -1;
  return StatusOf(raw);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<EnvChange>& env) {
  const ScratchFolder folder;
  ProgramRun run;
  {
    RunningProgram running(program, args, folder.File("out"), folder.File("err"), env);
    // A program that could not be started leaves -1 here, while a failed execve gives the child's
    // own 127.
    run.status = running.Wait();
  }
  run.out = ReadText(folder.File("out"));
  run.err = ReadText(folder.File("err"));
  return run;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

ProgramRun RunCli(const std::vector<std::string>& args, const std::vector<EnvChange>& env) {
  return RunProgram(ProgramPath("ostrevia-cli"), args, env);
}

}  // namespace ostrevia::fixture
