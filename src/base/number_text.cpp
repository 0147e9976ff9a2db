#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace ostrevia {
namespace {

std::string Formatted(double value, std::chars_format format, int precision, int width = 0) {
  // The longest "%.3f" of a double is some 310 characters; 400 leaves room for every precision used here.
  char buffer[400];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision < 0 ? 0 : precision);
  if (done.ec != std::errc()) return {};
  std::string text(buffer, done.ptr);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// What from_chars is given: no blanks around, no "+" (which it refuses), a point for a taken comma.
// None when the text holds anything but a number's characters (this keeps out "inf", "nan" and "0x1").
std::optional<std::string> NumberCharacters(std::string_view text, DecimalComma comma) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  std::string s(text);
  int separators = 0;
  for (char& c : s) {
    if (c == ',' && comma == DecimalComma::Taken) c = '.';
    if (c == '.') {
      ++separators;
    } else if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  if (separators > 1) return std::nullopt;
  return s;
}

template <class Number>
std::optional<Number> Parsed(std::string_view text, DecimalComma comma) {
  const std::optional<std::string> s = NumberCharacters(text, comma);
  if (!s) return std::nullopt;
  Number value = 0;
  const auto [end, error] = std::from_chars(s->data(), s->data() + s->size(), value);
  if (error != std::errc() || end != s->data() + s->size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string FixedText(double value, int decimals, int width) {
  return Formatted(value, std::chars_format::fixed, decimals, width);
}

std::string ScientificText(double value, int precision) {
  return Formatted(value, std::chars_format::scientific, precision);
}

std::string GeneralText(double value, int precision) {
  // printf takes a precision of 0 for %g as 1.
  return Formatted(value, std::chars_format::general, precision == 0 ? 1 : precision);
}

std::optional<double> ParseNumber(std::string_view text, DecimalComma comma) { return Parsed<double>(text, comma); }

std::optional<float> ParseFloatNumber(std::string_view text, DecimalComma comma) {
  return Parsed<float>(text, comma);
}

}  // namespace ostrevia
