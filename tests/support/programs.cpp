#include "support/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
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

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1; }

// This process's environment with the changes made.
std::vector<std::string> ChangedEnvironment(const std::vector<EnvChange>& changes) {
  std::vector<std::string> env;
  for (char** v = environ; *v; ++v) {
    const std::string entry = *v;
    bool changed = false;
    for (const EnvChange& c : changes) changed = changed || entry.starts_with(c.name + "=");
    if (!changed) env.push_back(entry);
  }
  for (const EnvChange& c : changes)
    if (c.value) env.push_back(c.name + "=" + *c.value);
  return env;
}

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
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name).string();
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& outFile, const std::string& errFile,
                               const std::vector<EnvChange>& env) {
  std::vector<std::string> argTexts = {program};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = ChangedEnvironment(env);
  std::vector<char*> argv = Pointers(argTexts), envp = Pointers(envTexts);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errFile == outFile)
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int RunningProgram::Wait(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      pid_ = -1;
      return StatusOf(raw);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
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
