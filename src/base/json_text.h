#pragma once
// JSON texts: the commands that print JSON (info, settings) and the published readings.
#include <string>
#include <string_view>

namespace ostrevia {

// A JSON string: quotes, backslash and control characters escaped; other bytes (UTF-8) as they are.
std::string JsonString(std::string_view text);
void AppendJsonString(std::string& out, std::string_view text);

// The shortest exact forms: 17 significant digits for a double, 9 for a float, so that nothing is
// lost; "null" for a value that is not finite.
void AppendJsonDouble(std::string& out, double value);
void AppendJsonFloat(std::string& out, float value);
std::string JsonDouble(double value);

}  // namespace ostrevia
