#pragma once
// ostrevia-cli subcommands register themselves here: one file per subcommand, each with a static
// CliCommand, so that main.cpp needs no change when a command is added.
#include <string>
#include <vector>

namespace ostrevia {
class SettingsStore;
}

namespace ostrevia::cli {

struct CliCommand {
  const char* name;
  const char* usage;    // one line, shown by --help
  int (*run)(const std::vector<std::string>& args);  // args after the command name; returns the exit status
};

std::vector<const CliCommand*>& Commands();

// The user's settings store, opened once for the whole run; main tells its load problem on standard
// error before the command runs, so that a damaged store is told once whichever command reads it.
SettingsStore& UserSettings();

struct RegisterCommand {
  explicit RegisterCommand(const CliCommand& command) { Commands().push_back(&command); }
};

}  // namespace ostrevia::cli
