/*
 * Finds an old INI settings file, parses it and answers typed queries on it. FindLegacyIni walks
 * the folders of LegacyIniFolders and returns a path; Load reads a file and hands its bytes to
 * FromText, which builds UTF-8 sections and entries with folded names. The Read methods go through
 * Lookup, which folds the asked names the same way; folding on one side only would make names miss
 * each other. Missing files, sections and keys end in an empty result or the caller's fallback.
 */
#include "base/legacy_ini.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "base/input_file.h"
#include "base/settings_names.h"
#include "base/settings_store.h"
#include "base/text_codec.h"

namespace ostrevia {
namespace {

// The legacy settings file and the desktop folder's list are a few kilobytes.
constexpr uint64_t kTextFileLimit = 1 << 20;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// A lone "/" stays, so the root does not turn into an empty path.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG_DESKTOP_DIR from user-dirs.dirs: "$HOME/Path" or "/Path"; "" when not given there.
std::string XdgDesktopFolder(const std::string& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and ~/.config is taken.
  const std::string config = (xdg && xdg[0] == '/') ? std::string(xdg) : home + "/.config";
  std::string text;
  if (!ReadInputFile(config + "/user-dirs.dirs", kTextFileLimit, text, nullptr)) return {};
  std::istringstream in(text);
  std::string line;
  std::string found;
  // There is no break on a match: when the name is set more than once, the last usable line wins.
  while (std::getline(in, line)) {
    std::string_view s = Trim(line);
    constexpr std::string_view kName = "XDG_DESKTOP_DIR=";
    if (s.substr(0, kName.size()) != kName) continue;
    s.remove_prefix(kName.size());
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') continue;
    s = s.substr(1, s.size() - 2);
    // With home "/home/u", "$HOME/Area" becomes "/home/u/Area" and "$HOME" alone the home folder;
    // "$HOMEX" is refused, because a slash or the end must follow the name.
    if (s.substr(0, 5) == "$HOME" && (s.size() == 5 || s[5] == '/'))
      found = home + std::string(s.substr(5));
    else if (!s.empty() && s[0] == '/')
      found = s;
  }
  return found;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links, so a link to a regular file counts, while a folder of that name
  // does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<int32_t> ParseLegacyInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix without digits, such as "-" or "$", is no integer, and neither is an empty
  // text.
  if (i >= text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // 64 bits cannot overflow, however long the text.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Hex covers the whole 32 bits: "$FFFFFFFF" is -1.
    const auto bits = static_cast<uint32_t>(value);
    // Unsigned subtraction wraps: "-$1" gives 0xFFFFFFFF, which is -1.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (negative) {
    // The negative range reaches one further: "-2147483648" passes, "2147483648" fails below.
    // Negating in 64 bits keeps that value from overflowing.
    if (value > 2147483648ull) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(value));
  }
  if (value > 2147483647ull) return std::nullopt;
  return static_cast<int32_t>(value);
}

LegacyIni LegacyIni::FromText(std::string_view bytes) {
  LegacyIni ini;
  std::string text;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    text = bytes.substr(3);  // a file saved as UTF-8 says so
  else
    text = Cp1252ToUtf8(bytes);
  // Points into ini.sections_, whose elements push_back may move; it is set anew right after the
  // push_back, so it does not dangle.
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    // CR LF counts as one line end, and so does a lone CR or LF. After the last line pos is past
    // the end and the loop stops.
    pos = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // A header without "]" takes the rest of the line as its name.
      const std::string folded = FoldNameCase(Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      current = nullptr;
      for (Section& s : ini.sections_)
        if (s.folded == folded) current = &s;  // a repeated section adds to the first one
      if (!current) {
        ini.sections_.push_back(Section{folded, {}});
        current = &ini.sections_.back();
      }
      continue;
    }
    const size_t equals = line.find('=');
    // Entries before the first section header belong to no section and are dropped.
    if (!current || equals == std::string_view::npos) continue;
    // Only the first "=" splits: "a=b=c" has the value "b=c".
    std::string_view value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // Duplicate keys are all stored, in file order; Lookup stops at the first.
    current->entries.push_back(Entry{FoldNameCase(Trim(line.substr(0, equals))), std::string(value)});
  }
  return ini;
}

// A successful load replaces the earlier contents; a failed one leaves them as they were.
bool LegacyIni::Load(const std::string& path) {
  std::string bytes;
  if (!ReadInputFile(path, kTextFileLimit, bytes, nullptr)) return false;
  *this = FromText(bytes);
  return true;
}

std::optional<std::string> LegacyIni::Lookup(std::string_view section, std::string_view key) const {
  const std::string foldedSection = FoldNameCase(section);
  const std::string foldedKey = FoldNameCase(key);
  for (const Section& s : sections_) {
    if (s.folded != foldedSection) continue;
    for (const Entry& e : s.entries)
      if (e.foldedKey == foldedKey) return e.value;
    // FromText keeps one Section per folded name, so no later one can match.
    return std::nullopt;
  }
  return std::nullopt;
}

std::string LegacyIni::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto value = Lookup(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

int32_t LegacyIni::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
  const auto value = Lookup(section, key);
  if (!value) return fallback;
  return ParseLegacyInteger(*value).value_or(fallback);
}

bool LegacyIni::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // The fallback travels as 1 or 0, so a text that is no integer, such as "true", gives the
  // fallback too.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> LegacyIniFolders() {
  std::vector<std::string> folders;
  const std::string home = HomeFolder();
  if (home.empty()) return folders;
  folders.push_back(WithoutTrailingSlash(home));
  std::string desktop = XdgDesktopFolder(home);
  if (desktop.empty()) desktop = home + "/Desktop";
  desktop = WithoutTrailingSlash(desktop);
  const size_t slash = desktop.rfind('/');
  // For "/home/u/Desktop" the parent is "/home/u", often the home folder itself and then not
  // listed twice; "/Desktop" gives "/".
  const std::string parent = slash == std::string::npos ? std::string() : slash == 0 ? "/" : desktop.substr(0, slash);
  if (!parent.empty() && parent != folders.front()) folders.push_back(parent);
  return folders;
}

std::string FindLegacyIni() {
  for (const std::string& folder : LegacyIniFolders()) {
    const std::string exact = folder + "/" + std::string(settings_names::kLegacyIniName);
    // An exact match spares the directory scan and takes precedence over other spellings in the
    // same folder.
    if (IsRegularFile(exact)) return exact;
    // A file copied from the old platform may have changed its letter case.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
      // readdir promises no order, so of several spellings the first one met is taken. The name is
      // compared first, so that stat runs only on candidates.
      if (SameAsciiCase(entry->d_name, settings_names::kLegacyIniName) &&
          IsRegularFile(folder + "/" + entry->d_name)) {
        found = folder + "/" + entry->d_name;
        break;
      }
    }
    ::closedir(dir);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace ostrevia
