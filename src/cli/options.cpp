/*
 * Turns the words of a command line into checked values. Parse sorts them by the command's grammar
 * into a map of option texts and a list of positional arguments; the checks then only read these,
 * so Parse has to succeed first. Values stay text until a check asks for them, and an option that
 * was not given passes its check and leaves the caller's default in place. Failures come back as
 * false with a problem text, which a command hands to UsageError.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace ostrevia::cli {
namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "a, b or c"
std::string ListText(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // With two items, i = 1 already meets 1 + 1 == 2, which gives "a or b" without a comma.
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

std::string NotValue(const std::string& value) { return ", not \"" + value + "\""; }

}  // namespace

std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t low, uint64_t high, bool hex) {
  int base = 10;
  // Needs more than two characters, so a bare "0x" is not stripped; it is read as decimal, stops
  // at the "x" and is refused. "0x1F" becomes "1F" and gives 31.
  if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars takes neither a sign nor a blank for an unsigned number.
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The number must use up the whole text: "12a" parses as 12 but ends early and is refused. Empty
  // text and numbers too large for 64 bits come back as an error code.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

bool Options::Parse(const std::vector<std::string>& args, const OptionGrammar& grammar, std::string& problem) {
  values_.clear();
  positionals_.clear();
  hex_ = grammar.hexNumbers;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-') {
      // An empty argument is refused even where a positional one is still allowed.
      if (arg.empty() || positionals_.size() >= grammar.positionals) {
        problem = "unexpected argument \"" + arg + "\"";
        return false;
      }
      positionals_.push_back(arg);
      continue;
    }
    // A word with a single dash leaves the name empty, so "-p" ends as an unknown option and is
    // shown as typed.
    std::string name = arg.starts_with("--") ? arg.substr(2) : std::string();
    std::optional<std::string> value;
    // Only the first "=" separates, so "--map=COM3=/dev/x" gives the name "map" and the value
    // "COM3=/dev/x".
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.erase(eq);
    }
    if (Contains(grammar.flags, name)) {
      if (value) {
        problem = "--" + name + " takes no value";
        return false;
      }
      values_[name].clear();
    } else if (Contains(grammar.valued, name)) {
      if (!value && i + 1 >= args.size()) {
        problem = "--" + name + " needs a value";
        return false;
      }
      // The next word is taken whatever it starts with, and ++i keeps the loop from reading it
      // again. "--seconds -5" therefore passes here and fails in the number check.
      values_[name] = value ? *value : args[++i];
    } else {
      problem = "unknown option " + (name.empty() ? arg : "--" + name);
      return false;
    }
  }
  for (const std::string& name : grammar.required) {
    // Tests presence, not content: "--name=" satisfies a required option.
    if (!Has(name)) {
      problem = "--" + name + " is required";
      return false;
    }
  }
  return true;
}

std::string Options::Value(const std::string& name, const std::string& fallback) const {
  const auto found = values_.find(name);
  return found == values_.end() ? fallback : found->second;
}

// The part of Number that does not depend on its type. Number casts the result afterwards, so high
// must fit the caller's type.
bool Options::NumberValue(const std::string& name, uint64_t low, uint64_t high, const char* unit, uint64_t& out,
                          std::string& problem) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return true;
  if (const auto value = ParseWholeNumber(found->second, low, high, hex_)) {
    out = *value;
    return true;
  }
  problem = "--" + name + " takes a number " + (unit ? std::string("of ") + unit + " " : std::string()) + "from " +
            std::to_string(low) + " to " + std::to_string(high) + NotValue(found->second);
  return false;
}

bool Options::NumberIn(const std::string& name, const std::vector<uint64_t>& allowed, uint64_t& out,
                       std::string& problem) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return true;
  // Any 64-bit number is let through here and the list decides. Values are compared, not texts, so
  // "010" matches 10.
  const auto value = ParseWholeNumber(found->second, 0, UINT64_MAX, hex_);
  if (value && std::find(allowed.begin(), allowed.end(), *value) != allowed.end()) {
    out = *value;
    return true;
  }
  std::vector<std::string> texts;
  for (uint64_t number : allowed) texts.push_back(std::to_string(number));
  problem = "--" + name + " takes one of " + ListText(texts) + NotValue(found->second);
  return false;
}

bool Options::Choice(const std::string& name, const std::vector<std::string>& allowed, size_t& out,
                     std::string& problem) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return true;
  const auto at = std::find(allowed.begin(), allowed.end(), found->second);
  if (at != allowed.end()) {
    out = static_cast<size_t>(at - allowed.begin());
    return true;
  }
  problem = "--" + name + " takes one of " + ListText(allowed) + NotValue(found->second);
  return false;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

int UsageError(const char* command, const char* usage, const std::string& problem) {
  // The usage text already begins with the command's name, so the second line does not add it.
  std::fprintf(stderr, "ostrevia-cli %s: %s\nusage: ostrevia-cli %s\n(ostrevia-cli %s --help says more)\n", command,
               problem.c_str(), usage, command);
  return 2;
}

}  // namespace ostrevia::cli
