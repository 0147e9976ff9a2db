#pragma once
// The legacy "Ostrevia.ini" of older versions: a Windows-1252 INI text read the way the platform's INI
// access reads it (section and key names without regard to letter case, the first of duplicates wins,
// blanks around keys and values and one pair of enclosing quotes dropped).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia {

class LegacyIni {
 public:
  static LegacyIni FromText(std::string_view bytes);
  // False (and nothing loaded) when the file cannot be read.
  bool Load(const std::string& path);

  // UTF-8 text of the key, nullopt when the section or key is missing.
  std::optional<std::string> Lookup(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The text read as an integer (decimal, or hex after "$" or "0x"); fallback when missing or no integer.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  // An integer that is not 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

 private:
  struct Entry {
    std::string foldedKey;
    std::string value;
  };
  struct Section {
    std::string folded;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

// A text as the platform's string-to-integer conversion reads it: leading blanks, an optional sign,
// decimal digits or "$"/"0x"/"x" and hex digits, nothing after; nullopt when it is no 32-bit integer.
std::optional<int32_t> ParseLegacyInteger(std::string_view text);

// The folders where the legacy file is looked for, in order: the home folder, then the parent of the
// desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop).
std::vector<std::string> LegacyIniFolders();
// The first "Ostrevia.ini" found there (any letter case), or "".
std::string FindLegacyIni();

}  // namespace ostrevia
