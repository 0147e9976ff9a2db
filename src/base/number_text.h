#pragma once
// Numbers as texts, the same whatever the user's locale. The C library's printf and strtod follow
// LC_NUMERIC, which the windows' start-up (QApplication) and the export command take from the user's
// environment: on a Brazilian desktop they would write "26,8" where the program writes "26.8" and
// refuse the "-24.681" it wrote itself. Every number the program writes or reads goes through here.
// The texts are printf's in the C locale (std::to_chars is specified so): a point as the decimal
// separator, correct rounding (a tie of the exact binary value goes to the even neighbour).
#include <optional>
#include <string>
#include <string_view>

namespace ostrevia {

// "%.<decimals>f"; with a width, "%<width>.<decimals>f" (blanks on the left up to `width` characters).
std::string FixedText(double value, int decimals, int width = 0);
// "%.<precision>e": one digit, the point, `precision` digits, "e", a sign and at least two digits.
std::string ScientificText(double value, int precision);
// "%.<precision>g".
std::string GeneralText(double value, int precision);

// Whether a text read as a number may have a comma as its decimal separator (the point is always taken).
enum class DecimalComma { Refused, Taken };

// The whole text (blanks around it aside) as a number: a sign, digits with at most one decimal separator,
// an exponent. No hexadecimal, no "inf" or "nan", nothing out of the type's range: none for those.
std::optional<double> ParseNumber(std::string_view text, DecimalComma comma);
// The same read straight into a 32-bit float (no double rounding through a 64-bit one).
std::optional<float> ParseFloatNumber(std::string_view text, DecimalComma comma);

}  // namespace ostrevia
