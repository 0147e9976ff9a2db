#pragma once
// The command line of one subcommand: "--name value" or "--name=value" for an option that takes a
// value, "--name" alone for a flag, and words that do not start with "-" as positional arguments, in
// any order. A repeated option keeps its last value. Every check says in a problem text what is wrong;
// UsageError prints it with the command's usage line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia::cli {

struct OptionGrammar {
  std::vector<std::string> valued = {};    // option names without "--"
  std::vector<std::string> flags = {};
  std::vector<std::string> required = {};  // among valued, checked in this order
  size_t positionals = 0;                  // how many positional arguments at most
  bool hexNumbers = false;                 // numbers may also be written 0x and hexadecimal digits
};

// A whole number from low to high: decimal digits only (no sign, no blank), or with hex also "0x" or
// "0X" and hexadecimal digits.
std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t low, uint64_t high, bool hex = false);

class Options {
 public:
  // False, and why, when args do not fit the grammar.
  bool Parse(const std::vector<std::string>& args, const OptionGrammar& grammar, std::string& problem);

  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  std::string Value(const std::string& name, const std::string& fallback = {}) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }

  // The checks below leave `out` as it is when the option was not given, and return false (and why)
  // when its value is not one they accept.

  // A whole number from low to high; unit, when given, names what it counts in the problem text.
  template <typename T>
  bool Number(const std::string& name, uint64_t low, uint64_t high, T& out, std::string& problem,
              const char* unit = nullptr) const {
    uint64_t value = 0;
    if (!NumberValue(name, low, high, unit, value, problem)) return false;
    if (Has(name)) out = static_cast<T>(value);
    return true;
  }
  // One of the numbers allowed.
  bool NumberIn(const std::string& name, const std::vector<uint64_t>& allowed, uint64_t& out,
                std::string& problem) const;
  // One of the words allowed; out is its index.
  bool Choice(const std::string& name, const std::vector<std::string>& allowed, size_t& out,
              std::string& problem) const;

 private:
  bool NumberValue(const std::string& name, uint64_t low, uint64_t high, const char* unit, uint64_t& out,
                   std::string& problem) const;

  std::map<std::string, std::string> values_;  // flags given hold an empty value
  std::vector<std::string> positionals_;
  bool hex_ = false;
};

// True when the command line asks for the command's help: "--help" or "-h" anywhere among its words,
// which no command takes as a value or a file name.
bool AsksForHelp(const std::vector<std::string>& args);

// Prints "ostrevia-cli COMMAND: PROBLEM", "usage: ostrevia-cli USAGE" and where the help is on stderr;
// returns 2, the exit status of a command line that cannot run.
int UsageError(const char* command, const char* usage, const std::string& problem);

}  // namespace ostrevia::cli
