#pragma once
// Windows-1252 on disk, UTF-8 inside the program; every file boundary converts through here.
#include <string>
#include <string_view>

namespace ostrevia {

std::string Cp1252ToUtf8(std::string_view bytes);
// A character Windows-1252 cannot hold becomes "?"; malformed UTF-8 bytes become "?" too.
std::string Utf8ToCp1252(std::string_view text);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace ostrevia
