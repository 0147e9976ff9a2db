// ostrevia-cli: the core without windows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "cli/command.h"

namespace ostrevia::cli {
std::vector<const CliCommand*>& Commands() {
  static std::vector<const CliCommand*> commands;
  return commands;
}
}  // namespace ostrevia::cli

namespace {
void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: ostrevia-cli COMMAND [ARGUMENTS]\n       ostrevia-cli --help | --version\n\ncommands:\n");
  auto commands = ostrevia::cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](auto* a, auto* b) { return std::string(a->name) < std::string(b->name); });
  for (const auto* command : commands) std::fprintf(out, "  %s\n", command->usage);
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
  for (const auto* command : ostrevia::cli::Commands()) {
    if (first != command->name) continue;
    if (const std::string& problem = ostrevia::cli::UserSettings().LoadError(); !problem.empty())
      std::fprintf(stderr, "ostrevia-cli: %s\n", problem.c_str());
    return command->run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "ostrevia-cli: unknown command \"%s\" (see ostrevia-cli --help)\n", first.c_str());
  return 2;
}
