#pragma once
// ostrevia-cli subcommands register themselves here: one file per subcommand, each with a static
// CliCommand, so that main.cpp needs no change when a command is added.
#include <string>
#include <vector>

namespace ostrevia::cli {

struct CliCommand {
  const char* name;
  const char* usage;    // one line, shown by --help
  int (*run)(const std::vector<std::string>& args);  // args after the command name; returns the exit status
};

std::vector<const CliCommand*>& Commands();

struct RegisterCommand {
  explicit RegisterCommand(const CliCommand& command) { Commands().push_back(&command); }
};

}  // namespace ostrevia::cli
