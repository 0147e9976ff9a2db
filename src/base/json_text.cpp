/*
 * Appends JSON strings and numbers to a caller's buffer; the forms that return a string start an
 * empty one and use the same appenders.
 */
#include "base/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrevia {
namespace {

template <typename T>
void AppendNumber(std::string& out, T value, int digits) {
  // JSON has no spelling for infinity or NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[40];
  // Seventeen digits, a sign, the point and an exponent such as "e-308" make at most 24
  // characters, so the buffer cannot run out.
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  out.append(text, r.ptr);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
    // pass as control characters.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", b);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

void AppendJsonDouble(std::string& out, double value) { AppendNumber(out, value, 17); }
void AppendJsonFloat(std::string& out, float value) { AppendNumber(out, value, 9); }

std::string JsonDouble(double value) {
  std::string out;
  AppendJsonDouble(out, value);
  return out;
}

}  // namespace ostrevia
