#pragma once
// ostrevia-cli subcommands register themselves here: one file per subcommand, each with a static
// CliCommand, so that main.cpp needs no change when a command is added. A command's help lives beside
// its usage line and is the one source of its documentation: "ostrevia-cli COMMAND --help" prints it
// in the layout a manual-page generator reads (usage, purpose, description, "Options:",
// "Exit status:", "Examples:").
#include <string>
#include <vector>

namespace ostrevia {
class SettingsStore;
}

namespace ostrevia::cli {

struct CliCommand {
  const char* name;
  const char* usage;    // the words after "ostrevia-cli", options in brackets when they are optional
  const char* purpose;  // one line: the command list and the NAME line of the manual page
  const char* help;     // the rest of --help: description, options, exit status, one example
  int (*run)(const std::vector<std::string>& args);  // args after the command name; returns the exit status
};

std::vector<const CliCommand*>& Commands();
const CliCommand* FindCommand(const std::string& name);

// The user's settings store, opened once for the whole run; main tells its load problem on standard
// error before the command runs, so that a damaged store is told once whichever command reads it.
SettingsStore& UserSettings();

struct RegisterCommand {
  explicit RegisterCommand(const CliCommand& command) { Commands().push_back(&command); }
};

}  // namespace ostrevia::cli
