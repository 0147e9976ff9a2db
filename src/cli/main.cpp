// ostrevia-cli: the core without windows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "cli/command.h"
#include "cli/options.h"

namespace ostrevia::cli {
// Picks the command named by the first argument, runs it and passes its result on as the exit
// status. Commands holds the shared list of command descriptions, from which both the lookup and
// the general help are served. The list is a local static, created on first use, so registration
// objects in other source files can use it during static initialisation whatever their order. It
// stores pointers, so each registered command must live as long as the program. Requests for help
// or the version are answered before the settings are loaded or a command runs.
std::vector<const CliCommand*>& Commands() {
  static std::vector<const CliCommand*> commands;
  return commands;
}

// Matches the whole name, case included; null means there is no such command, and the caller must
// test for it.
const CliCommand* FindCommand(const std::string& name) {
  for (const auto* command : Commands())
    if (name == command->name) return command;
  return nullptr;
}
}  // namespace ostrevia::cli

namespace {

// The text begins with a line break, right after the opening parenthesis, which sets it off from
// the usage lines above by an empty line.
constexpr const char* kProgramDescription = R"HELP(
ostrevia-cli runs the Ostrevia core without windows, for scripts and services: the Modbus RTU
master of a serial line of data loggers, I/O modules and controllers, the history files,
headless monitoring and the collection of a logger's memory. Each command answers --help.
)HELP";

constexpr const char* kProgramHelp = R"HELP(
Exit status:
  0   the command did what was asked
  1   it ran and failed: a device did not answer as it should, a file could not be read or
      written, or there was nothing to monitor
  2   the command line is wrong, or what it names cannot be used: a port that cannot be opened,
      a device type without a driver
  3   collect --erase: the file was written but the logger's memory was not erased,
      or it is unknown whether it was

Environment:
  OSTREVIA_CONFIG_DIR    the folder of the settings store ostrevia.reg, which holds the port map
                         (default: $XDG_CONFIG_HOME/ostrevia, else ~/.config/ostrevia)
  OSTREVIA_DRIVER_PATH   more folders of device drivers, absolute paths separated by ":",
                         searched after drivers/ beside the program and ../lib/ostrevia/drivers

Examples:
  ostrevia-cli ports --map COM3=/dev/ttyUSB0
  ostrevia-cli read --port COM3 --baud 19200 --address 2 --type Vextrano
)HELP";

// Sorts a copy, so the shared list keeps its order. Sorting is needed for a steady help text,
// because the order in which static objects of different source files are initialised is not
// fixed.
std::vector<const ostrevia::cli::CliCommand*> SortedCommands() {
  auto commands = ostrevia::cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](auto* a, auto* b) { return std::string(a->name) < std::string(b->name); });
  return commands;
}

// The stream is a parameter because help that was asked for goes to standard output, while help
// shown for a missing command goes to standard error.
void PrintHelp(FILE* out) {
  std::fprintf(out,
               "Usage: ostrevia-cli COMMAND [ARGUMENT]...\n"
               "  or:  ostrevia-cli COMMAND --help\n"
               "  or:  ostrevia-cli --help | --version\n"
               "Drive a serial line of data loggers, I/O modules and controllers, and read their history files.\n");
  std::fputs(kProgramDescription, out);
  std::fputs("\nCommands:\n", out);
  // Names are padded to 12 characters; a longer one would push its purpose out of the column.
  for (const auto* command : SortedCommands()) std::fprintf(out, "  %-12s %s\n", command->name, command->purpose);
  std::fputs(kProgramHelp, out);
}

// Usage, purpose as a sentence, then the command's own text.
void PrintCommandHelp(const ostrevia::cli::CliCommand& command) {
  std::string purpose = command.purpose;
  // The empty check protects the first character, and the unsigned char cast is needed because
  // toupper is undefined for negative values. "describe a file" becomes "Describe a file".
  if (!purpose.empty()) purpose[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(purpose[0])));
  std::printf("Usage: ostrevia-cli %s\n%s.\n\n%s", command.usage, purpose.c_str(), command.help);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp(stderr);
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    PrintHelp(stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("ostrevia-cli %s\n", OSTREVIA_VERSION);
    return 0;
  }
  const auto* command = ostrevia::cli::FindCommand(first);
  if (!command) {
    std::fprintf(stderr, "ostrevia-cli: unknown command \"%s\" (see ostrevia-cli --help)\n", first.c_str());
    return 2;
  }
  // argc is at least 2 here, so the range is valid, and empty when the command stands alone.
  const std::vector<std::string> args(argv + 2, argv + argc);
  // Tested before the command parses anything, so help works without the command's required
  // arguments.
  if (ostrevia::cli::AsksForHelp(args)) {
    PrintCommandHelp(*command);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A settings problem is reported but does not stop the command, since not every command needs
  // the stored port map.
  if (const std::string& problem = ostrevia::cli::UserSettings().LoadError(); !problem.empty())
    std::fprintf(stderr, "ostrevia-cli: %s\n", problem.c_str());
  return command->run(args);
}
