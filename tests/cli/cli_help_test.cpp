// ostrevia-cli --help and every command's --help: the text a user reads and the manual pages are made from.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.h"

namespace ostrevia {
namespace {

using fixture::ProgramRun;
using fixture::RunCli;

// The "Commands:" block of ostrevia-cli --help: each command's name and purpose.
std::map<std::string, std::string> ListedCommands(const std::string& help) {
  std::map<std::string, std::string> commands;
  const size_t start = help.find("\nCommands:\n");
  if (start == std::string::npos) return commands;
  std::istringstream lines(help.substr(start + 11));
  std::string line;
  while (std::getline(lines, line) && line.starts_with("  ")) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::string purpose;
    std::getline(words >> std::ws, purpose);
    commands[name] = purpose;
  }
  return commands;
}

TEST(CliHelp, ListsEveryCommandWithItsPurpose) {
  const ProgramRun r = RunCli({"--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Usage: ostrevia-cli COMMAND")) << r.out;
  for (const char* section : {"\nCommands:\n", "\nExit status:\n", "\nEnvironment:\n", "\nExamples:\n"})
    EXPECT_NE(r.out.find(section), std::string::npos) << section;
  std::vector<std::string> names;
  for (const auto& [name, purpose] : ListedCommands(r.out)) {
    names.push_back(name);
    EXPECT_FALSE(purpose.empty()) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"collect", "combine", "devices", "export", "info", "list", "logger-info",
                                             "modbus", "monitor",
                                             "ports", "read", "save", "settings"}));
  // Without a command the same list goes to standard error, and the command line is wrong.
  const ProgramRun bare = RunCli({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(ListedCommands(bare.err).size(), names.size());
}

TEST(CliHelp, EveryCommandAnswersHelpWhereverItStands) {
  const ProgramRun list = RunCli({"--help"});
  const auto commands = ListedCommands(list.out);
  ASSERT_FALSE(commands.empty()) << list.out;
  // Help wins over a command line that would otherwise be refused or would act.
  const std::vector<std::vector<std::string>> asks = {{"--help"}, {"-h"}, {"--no-such-option", "x", "--help"}};
  for (const auto& [name, purpose] : commands) {
    std::string sentence = purpose + ".";
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    for (const auto& ask : asks) {
      std::vector<std::string> args = {name};
      args.insert(args.end(), ask.begin(), ask.end());
      SCOPED_TRACE(name + " " + ask.front());
      const ProgramRun r = RunCli(args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // Usage, the purpose, then the sections a manual page is made of, in this order.
      EXPECT_TRUE(r.out.starts_with("Usage: ostrevia-cli " + name)) << r.out;
      const size_t purposeAt = r.out.find("\n" + sentence + "\n\n");
      const size_t options = r.out.find("\nOptions:\n  ");
      const size_t exits = r.out.find("\nExit status:\n  0   ");
      const size_t example = r.out.find("\nExamples:\n  ");
      EXPECT_NE(purposeAt, std::string::npos) << r.out;
      EXPECT_NE(options, std::string::npos) << r.out;
      EXPECT_NE(exits, std::string::npos) << r.out;
      ASSERT_NE(example, std::string::npos) << r.out;
      EXPECT_NE(r.out.find("ostrevia-cli " + name, example), std::string::npos) << r.out;
      EXPECT_TRUE(purposeAt < options && options < exits && exits < example) << r.out;
      EXPECT_NE(r.out.find("\n  -h, --help "), std::string::npos) << r.out;
      EXPECT_EQ(r.out.back(), '\n');
    }
  }
}

TEST(CliHelp, AWrongCommandLineSaysWhereTheHelpIs) {
  const ProgramRun r = RunCli({"export", "--speed", "9"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "ostrevia-cli export: unknown option --speed\n"
            "usage: ostrevia-cli export FILE OUT [--csv [--csv-dialect en-US|pt-BR]] [--from \"dd/mm/yyyy hh:nn:ss\" --to \"dd/mm/yyyy hh:nn:ss\"]\n"
            "(ostrevia-cli export --help says more)\n");
}

}  // namespace
}  // namespace ostrevia
