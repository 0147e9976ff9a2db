// The command-line parser every ostrevia-cli command uses.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ostrevia::cli {
namespace {

// Follows a command line from raw arguments to typed values. Parse sorts the arguments by an
// OptionGrammar into named values, flags and positionals, or returns false with one problem text;
// Number, NumberIn and Choice then convert a stored value into the caller's variable. AsksForHelp
// and ParseWholeNumber work without an Options object. The first two tests share this grammar,
// while the later ones that parse bring their own. Problem texts are compared whole, so rewording
// a message in the parser breaks these tests.
const OptionGrammar kGrammar{.valued = {"port", "baud"}, .flags = {"erase"}, .required = {"port"}, .positionals = 1};

TEST(Options, AcceptsBothValueFormsFlagsAndPositionalsInAnyOrder) {
  Options options;
  std::string problem;
  // A valued option takes the next argument whatever it looks like, so "--odd-but-a-value" becomes
  // the port and is not refused as an unknown option.
  ASSERT_TRUE(options.Parse({"out.hst", "--baud=9600", "--erase", "--port", "--odd-but-a-value"}, kGrammar, problem))
      << problem;
  EXPECT_EQ(options.Value("port"), "--odd-but-a-value");
  EXPECT_EQ(options.Value("baud"), "9600");
  EXPECT_TRUE(options.Has("erase"));
  EXPECT_EQ(options.Positionals(), std::vector<std::string>{"out.hst"});

  // A repeated option keeps its last value; "=" may give an empty one; what is absent has the fallback.
  ASSERT_TRUE(options.Parse({"--port", "a", "--port=b", "--baud="}, kGrammar, problem)) << problem;
  EXPECT_EQ(options.Value("port"), "b");
  EXPECT_TRUE(options.Has("baud"));
  // The fallback "x" is not used because baud was given, only with nothing after the "=".
  EXPECT_EQ(options.Value("baud", "x"), "");
  // The flag and the positional came from the first Parse on this same object, so a new Parse must
  // drop what the earlier one stored.
  EXPECT_FALSE(options.Has("erase"));
  EXPECT_EQ(options.Value("none", "fallback"), "fallback");
  EXPECT_TRUE(options.Positionals().empty());
}

TEST(Options, SaysWhatIsWrongWithTheCommandLine) {
  // The grammar allows one positional, so "a.hst" passes and "b.hst" is the one refused. An empty
  // argument is refused even while that place is free, and "--" is an unknown option, not an
  // end-of-options mark.
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--baud", "9600"}, "--port is required"},
      {{"--port"}, "--port needs a value"},
      {{"--port", "p", "--speed", "9"}, "unknown option --speed"},
      {{"--port", "p", "--speed=9"}, "unknown option --speed"},
      {{"--port", "p", "-x"}, "unknown option -x"},
      {{"--port", "p", "--"}, "unknown option --"},
      {{"--port", "p", "--erase=yes"}, "--erase takes no value"},
      {{"--port", "p", "a.hst", "b.hst"}, "unexpected argument \"b.hst\""},
      {{"--port", "p", ""}, "unexpected argument \"\""},
  };
  for (const auto& c : cases) {
    Options options;
    std::string problem;
    EXPECT_FALSE(options.Parse(c.args, kGrammar, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(Options, AsksForHelpWhereverHelpStands) {
  const struct {
    std::vector<std::string> args;
    bool help;
  } cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--port", "p", "out.hst", "--help"}, true},
      {{}, false},
      {{"--helpful"}, false},
      {{"--help=yes"}, false},
      {{"help"}, false},
  };
  for (const auto& c : cases) {
    // Calling back() on an empty vector is undefined, so the row without arguments gets a name of
    // its own.
    SCOPED_TRACE(c.args.empty() ? "(nothing)" : c.args.back());
    EXPECT_EQ(AsksForHelp(c.args), c.help);
  }
}

TEST(Options, WholeNumbers) {
  const struct {
    const char* text;
    bool hex;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", false, 0},         {"247", false, 247},      {"010", false, 10},     {"248", false, std::nullopt},
      {"", false, std::nullopt}, {"-1", false, std::nullopt}, {"+1", false, std::nullopt},
      {" 1", false, std::nullopt}, {"1 ", false, std::nullopt}, {"1.0", false, std::nullopt},
      {"0x10", false, std::nullopt}, {"0x10", true, 16},    {"0Xf7", true, 247},    {"0x", true, std::nullopt},
      {"0x-1", true, std::nullopt}, {"99999999999999999999", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWholeNumber(c.text, 0, 247, c.hex), c.value);
  }
  // The largest 64-bit value must still pass, so the overflow check may refuse only what lies
  // beyond it.
  EXPECT_EQ(ParseWholeNumber("18446744073709551615", 0, UINT64_MAX), UINT64_MAX);
}

TEST(Options, NumbersAndChoicesWithTheirProblems) {
  Options options;
  std::string problem;
  const OptionGrammar grammar{.valued = {"address", "timeout", "baud", "parity"}};
  ASSERT_TRUE(options.Parse({"--address", "7", "--timeout", "x", "--baud", "14400", "--parity", "mark"}, grammar,
                            problem));
  uint8_t address = 0;
  int32_t timeout = 150;
  uint64_t baud = 0, missing = 42;
  size_t parity = 9;
  EXPECT_TRUE(options.Number("address", 1, 247, address, problem));
  EXPECT_EQ(address, 7);
  // A refused value leaves the variable alone: timeout keeps its 150.
  EXPECT_FALSE(options.Number("timeout", 0, 32719, timeout, problem, "milliseconds"));
  EXPECT_EQ(problem, "--timeout takes a number of milliseconds from 0 to 32719, not \"x\"");
  EXPECT_EQ(timeout, 150);
  EXPECT_FALSE(options.Number("address", 8, 247, address, problem));
  EXPECT_EQ(problem, "--address takes a number from 8 to 247, not \"7\"");
  EXPECT_FALSE(options.NumberIn("baud", {9600, 19200, 115200}, baud, problem));
  EXPECT_EQ(problem, "--baud takes one of 9600, 19200 or 115200, not \"14400\"");
  EXPECT_FALSE(options.Choice("parity", {"none", "odd", "even"}, parity, problem));
  EXPECT_EQ(problem, "--parity takes one of none, odd or even, not \"mark\"");

  // What was not given keeps its default.
  ASSERT_TRUE(options.Parse({"--parity", "even"}, grammar, problem));
  // An option not given counts as success and its default is not checked: 42 stays although the
  // list below holds only 9600.
  EXPECT_TRUE(options.Number("address", 1, 247, missing, problem));
  EXPECT_TRUE(options.NumberIn("baud", {9600}, missing, problem));
  EXPECT_EQ(missing, 42u);
  EXPECT_TRUE(options.Choice("parity", {"none", "odd", "even"}, parity, problem));
  // Choice stores the position in the list, counted from 0, so "even" gives 2.
  EXPECT_EQ(parity, 2u);
}

TEST(Options, HexadecimalOnlyWhereTheGrammarAllowsIt) {
  for (const bool hex : {false, true}) {
    Options options;
    std::string problem;
    ASSERT_TRUE(options.Parse({"--value", "0xFF00"}, {.valued = {"value"}, .hexNumbers = hex}, problem));
    uint64_t value = 0;
    // Parse accepts "0xFF00" either way, as it stores text; only the conversion in Number depends
    // on hexNumbers.
    EXPECT_EQ(options.Number("value", 0, 65535, value, problem), hex);
    EXPECT_EQ(value, hex ? 0xFF00u : 0u);
  }
}

}  // namespace
}  // namespace ostrevia::cli
