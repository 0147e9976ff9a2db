// Number texts: printf's "%f", "%e" and "%g" in the C locale, and reading a number with a point or, when
// allowed, a comma; the same under a locale whose decimal separator is a comma.
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "support/files.h"
#include "support/peers.h"
#include "support/programs.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

struct FormatCase {
  double value;
  int precision;
};

const FormatCase kFormatCases[] = {
    {26.8, 1},   {-16.0, 1},  {0.125, 2}, {0.375, 2}, {2.5, 0},  {-0.0004, 3}, {12.34f, 2}, {-24.681, 4},
    {23.0, 3},   {1e21, 2},   {1e-7, 3},  {123456789.0, 10},     {-9999.0, 0}, {0.0, 3},    {99.95, 1},
};

std::string Printf(const char* format, double value, int precision, int width = 0) {
  char text[512];
  if (width) std::snprintf(text, sizeof text, format, width, precision, value);
  else std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

// The texts must be printf's in the C locale, and stay so whatever locale is in effect.
void ExpectPrintfTexts() {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.precision));
    const std::string fixed = FixedText(c.value, c.precision), padded = FixedText(c.value, c.precision, 9),
                      scientific = ScientificText(c.value, c.precision), general = GeneralText(c.value, c.precision);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(fixed, Printf("%.*f", c.value, c.precision));
    EXPECT_EQ(padded, Printf("%*.*f", c.value, c.precision, 9));
    EXPECT_EQ(scientific, Printf("%.*e", c.value, c.precision));
    EXPECT_EQ(general, Printf("%.*g", c.value, c.precision));
    std::setlocale(LC_NUMERIC, previous.c_str());
  }
}

TEST(NumberText, WritesPrintfsTextsOfTheCLocale) { ExpectPrintfTexts(); }

TEST(NumberText, ReadsAPointAndACommaOnlyWhenTaken) {
  using C = DecimalComma;
  const struct {
    const char* text;
    C comma;
    std::optional<double> value;
  } cases[] = {
      {"-24.681", C::Refused, -24.681}, {"-24,681", C::Taken, -24.681}, {"-24,681", C::Refused, std::nullopt},
      {" 23 ", C::Refused, 23.0},       {"+1.5e3", C::Refused, 1500.0}, {"1,2E-2", C::Taken, 0.012},
      {".5", C::Refused, 0.5},          {"1,2,3", C::Taken, std::nullopt}, {"1.2,3", C::Taken, std::nullopt},
      {"", C::Taken, std::nullopt},     {"-", C::Taken, std::nullopt},  {"+-1", C::Refused, std::nullopt},
      {"inf", C::Refused, std::nullopt}, {"nan", C::Refused, std::nullopt}, {"0x10", C::Refused, std::nullopt},
      {"1e999", C::Refused, std::nullopt}, {"12abc", C::Refused, std::nullopt}, {"1 2", C::Refused, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text, c.comma), c.value) << '"' << c.text << '"';
  // Straight into a float: the nearest float, not the float nearest the nearest double.
  EXPECT_EQ(ParseFloatNumber("12,7", C::Taken), 12.7f);
  EXPECT_EQ(ParseFloatNumber("1e39", C::Refused), std::nullopt);
  EXPECT_EQ(ParseFloatNumber("3.4028235e38", C::Refused), std::numeric_limits<float>::max());
}

// A Brazilian locale in effect for the C library: the texts and the reading do not change.
TEST(NumberText, IsTheSameUnderALocaleWithADecimalComma) {
  fixture::ScratchFolder scratch;
  const std::string locales = scratch.File("locales");
  std::filesystem::create_directories(locales);
  const fixture::ProgramRun build =
      fixture::RunProgram("localedef", {"-i", "pt_BR", "-f", "UTF-8", locales + "/pt_BR.UTF-8"});
  SKIP_WITHOUT_PEER(build.status == 0, "localedef cannot build pt_BR.UTF-8 here: " + build.err);
  fixture::ScopedEnv path("LOCPATH", locales.c_str());
  ASSERT_NE(std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"), nullptr);
  char comma[16];
  std::snprintf(comma, sizeof comma, "%.1f", 26.8);
  EXPECT_STREQ(comma, "26,8");  // what printf itself now writes
  ExpectPrintfTexts();
  EXPECT_EQ(FixedText(26.8, 1), "26.8");
  EXPECT_EQ(ParseNumber("-24.681", DecimalComma::Refused), -24.681);
  EXPECT_EQ(ParseNumber("-24,681", DecimalComma::Taken), -24.681);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace ostrevia
