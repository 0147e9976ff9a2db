#include "app/settings_store.h"

#include "app/text_codec.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ostrevia {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRootPrefix = "hkey_current_user\\";
// A settings file is a few kilobytes; anything this large is not one.
constexpr size_t kMaxFileBytes = 16u << 20;

// ---- letter case ----------------------------------------------------------------------------------

char32_t FoldCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1 capitals, not the multiplication sign
  if (c < 0x100 || c > 0x17E) return c;
  if (c == 0x178) return 0xFF;                           // Ÿ
  if (c <= 0x137) return c == 0x130 ? c : (c | 1);       // pairs even/odd, İ left alone
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c >= 0x179) return (c & 1) ? c + 1 : c;
  return c;
}

// ---- key paths ------------------------------------------------------------------------------------

// "\Software\Kova\" -> "Software\Kova"; empty components are dropped.
std::string NormalizePath(std::string_view path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('\\', i);
    if (end == std::string_view::npos) end = path.size();
    if (end > i) {
      if (!out.empty()) out += '\\';
      out.append(path.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

// ---- file text ------------------------------------------------------------------------------------

std::string EscapeQuoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c; break;
    }
  }
  out += '"';
  return out;
}

void AppendHex(std::string& out, const std::string& prefix, const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line = prefix;
  for (size_t i = 0; i < bytes.size(); ++i) {
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 15];
    if (i + 1 < bytes.size()) {
      line += ',';
      if (line.size() >= 76) {  // the export wraps long data with a "\" continuation
        out += line;
        out += "\\\n";
        line = "  ";
      }
    }
  }
  out += line;
  out += '\n';
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint8_t>(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

struct ParseError {
  size_t line;
  std::string why;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Fills keys through the callbacks; false with error set when the text is not a settings file.
  template <typename OnKey, typename OnValue>
  bool Run(OnKey onKey, OnValue onValue, ParseError& error) {
    bool sawHeader = false;
    bool inKey = false;
    std::string line;
    while (NextLine(line)) {
      const std::string_view trimmed = Trim(line);
      if (trimmed.empty() || trimmed[0] == ';') continue;
      if (!sawHeader) {
        if (trimmed != kHeader) return Fail(error, "no \"" + std::string(kHeader) + "\" header");
        sawHeader = true;
        continue;
      }
      if (trimmed[0] == '[') {
        if (trimmed.back() != ']') return Fail(error, "unterminated key line");
        std::string_view path = trimmed.substr(1, trimmed.size() - 2);
        if (!path.empty() && path[0] == '-') return Fail(error, "key deletions are not settings");
        if (FoldNameCase(path.substr(0, kRootPrefix.size())) == kRootPrefix) path.remove_prefix(kRootPrefix.size());
        const std::string normal = NormalizePath(path);
        if (normal.empty()) return Fail(error, "empty key path");
        onKey(normal);
        inKey = true;
        continue;
      }
      if (trimmed[0] != '"' && trimmed[0] != '@') return Fail(error, "neither a key nor a value");
      if (!inKey) return Fail(error, "value outside a key");
      RegValue value;
      std::string why;
      if (!ParseValue(std::string(trimmed), value, why)) return Fail(error, why);
      onValue(std::move(value));
    }
    if (!sawHeader) return Fail(error, "no \"" + std::string(kHeader) + "\" header");
    return true;
  }

 private:
  bool NextLine(std::string& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    line.assign(text_.substr(pos_, end - pos_));
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    ++lineNumber_;
    return true;
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  bool Fail(ParseError& error, std::string why) const {
    error = {lineNumber_, std::move(why)};
    return false;
  }

  // A quoted text starting at s[i]; i ends after the closing quote.
  static bool ParseQuoted(std::string_view s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) return false;
      const char e = s[i++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        default: out += '\\'; out += e; break;  // not an escape: both characters stay
      }
    }
    return false;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // "xx,xx,...", possibly continued on the next lines after a trailing "\".
  bool ParseHexList(std::string_view first, std::vector<uint8_t>& bytes) {
    std::string data;
    std::string next;
    std::string_view piece = Trim(first);
    while (!piece.empty() && piece.back() == '\\') {
      data.append(piece.substr(0, piece.size() - 1));
      if (!NextLine(next)) return false;
      piece = Trim(next);
    }
    data.append(piece);
    std::string_view rest = Trim(data);
    if (rest.empty()) return true;
    while (true) {
      rest = Trim(rest);
      if (rest.size() < 2) return false;
      const int hi = HexDigit(rest[0]), lo = HexDigit(rest[1]);
      if (hi < 0 || lo < 0) return false;
      bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      rest = Trim(rest.substr(2));
      if (rest.empty()) return true;
      if (rest[0] != ',') return false;
      rest.remove_prefix(1);
      if (Trim(rest).empty()) return true;  // a trailing comma is tolerated
    }
  }

  bool ParseValue(const std::string& s, RegValue& value, std::string& why) {
    size_t i = 0;
    if (s[0] == '@') {
      i = 1;
    } else if (!ParseQuoted(s, i, value.name)) {
      why = "unterminated value name";
      return false;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size() || s[i] != '=') {
      why = "no \"=\" after the value name";
      return false;
    }
    ++i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::string_view data = std::string_view(s).substr(i);
    if (!data.empty() && data[0] == '"') {
      size_t j = 0;
      if (!ParseQuoted(data, j, value.text) || !Trim(data.substr(j)).empty()) {
        why = "unreadable text value";
        return false;
      }
      value.type = RegType::String;
      return true;
    }
    if (data.substr(0, 6) == "dword:") {
      const std::string_view digits = Trim(data.substr(6));
      if (digits.empty() || digits.size() > 8) {
        why = "unreadable dword value";
        return false;
      }
      uint32_t v = 0;
      for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) {
          why = "unreadable dword value";
          return false;
        }
        v = v * 16 + static_cast<uint32_t>(d);
      }
      value.type = RegType::Dword;
      value.dword = v;
      return true;
    }
    int kind = 3;  // plain "hex:" is binary data
    std::string_view list;
    if (data.substr(0, 4) == "hex:") {
      list = data.substr(4);
    } else if (data.substr(0, 4) == "hex(") {
      const size_t close = data.find("):");
      if (close == std::string_view::npos || close == 4 || close > 12) {
        why = "unreadable hex value type";
        return false;
      }
      kind = 0;
      for (char c : data.substr(4, close - 4)) {
        const int d = HexDigit(c);
        if (d < 0) {
          why = "unreadable hex value type";
          return false;
        }
        kind = kind * 16 + d;
      }
      list = data.substr(close + 2);
    } else {
      why = data == "-" ? "value deletions are not settings" : "unknown value type";
      return false;
    }
    std::vector<uint8_t> bytes;
    if (!ParseHexList(list, bytes)) {
      why = "unreadable hex data";
      return false;
    }
    if (kind == 1 || kind == 2) {  // text (or text with variables) as UTF-16
      if (bytes.size() % 2 != 0) {
        why = "text in hex of odd length";
        return false;
      }
      std::string text = Utf16LeToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      while (!text.empty() && text.back() == '\0') text.pop_back();
      value.type = RegType::String;
      value.text = std::move(text);
    } else if (kind == 4 && bytes.size() == 4) {
      value.type = RegType::Dword;
      value.dword = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    } else {
      value.type = RegType::Binary;  // other kinds are kept as their bytes
      value.bytes = std::move(bytes);
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t lineNumber_ = 0;
};

// ---- files ----------------------------------------------------------------------------------------

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    error = std::strerror(errno);
    return ReadResult::Failed;
  }
  bytes.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
      if (bytes.size() > kMaxFileBytes) break;
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      ::close(fd);
      return ReadResult::Failed;
    }
  }
  ::close(fd);
  return ReadResult::Ok;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates the folder and its missing parents, private to the user.
bool MakeFolders(const std::string& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces the file with text: a temporary file in the same folder, flushed, renamed over the old one.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::string folder = FolderOf(path);
  if (!MakeFolders(folder)) return false;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // the rename is done; a folder that cannot be flushed changes nothing now
    ::close(dir);
  }
  return true;
}

// Moves a damaged file out of the way without replacing an earlier damaged copy; the new name, or "".
std::string MoveAside(const std::string& path) {
  for (int n = 0; n < 100; ++n) {
    const std::string target = path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) == 0) return target;
    return {};
  }
  return {};
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

// ---- names ----------------------------------------------------------------------------------------

std::string FoldNameCase(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<uint8_t>(name[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
      ++i;
      continue;
    }
    // Only two-byte sequences hold letters that fold here (U+0080..U+07FF).
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < name.size() && (static_cast<uint8_t>(name[i + 1]) & 0xC0) == 0x80) {
      const char32_t cp = ((lead & 0x1F) << 6) | (static_cast<uint8_t>(name[i + 1]) & 0x3F);
      AppendUtf8(out, FoldCodePoint(cp));
      i += 2;
      continue;
    }
    out += name[i++];
  }
  return out;
}

bool NamesEqual(std::string_view a, std::string_view b) { return FoldNameCase(a) == FoldNameCase(b); }

// ---- the store ------------------------------------------------------------------------------------

SettingsStore::SettingsStore(std::string filePath) : path_(std::move(filePath)) { Load(); }

std::string SettingsStore::DefaultPath() {
  if (const char* dir = std::getenv("OSTREVIA_CONFIG_DIR"); dir && *dir) return std::string(dir) + "/ostrevia.reg";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
  return base + "/ostrevia/ostrevia.reg";
}

bool SettingsStore::ParseInto(std::string_view fileText, Tree& keys, std::string& error) {
  std::string text;
  if (fileText.size() >= 2 && static_cast<uint8_t>(fileText[0]) == 0xFF && static_cast<uint8_t>(fileText[1]) == 0xFE) {
    text = Utf16LeToUtf8(fileText.substr(2));  // the export's own encoding on its home platform
  } else if (fileText.substr(0, 3) == "\xEF\xBB\xBF") {
    text = fileText.substr(3);
  } else {
    text = fileText;
  }
  keys.clear();
  Key* current = nullptr;
  std::string currentPath;
  ParseError failure;
  const bool ok = Parser(text).Run(
      [&](const std::string& path) {
        FindOrCreateIn(keys, path);
        current = nullptr;  // creating may move the keys: look the section up when a value comes
        currentPath = path;
      },
      [&](RegValue value) {
        if (!current) current = FindOrCreateIn(keys, currentPath);
        SetIn(*current, std::move(value));
      },
      failure);
  if (!ok) {
    keys.clear();
    error = "line " + std::to_string(failure.line) + ": " + failure.why;
  }
  return ok;
}

SettingsStore SettingsStore::FromText(std::string_view fileText, std::string* error) {
  SettingsStore store;
  store.writable_ = false;
  std::string why;
  ParseInto(fileText, store.keys_, why);
  store.saved_ = store.keys_;
  if (error) *error = why;
  return store;
}

void SettingsStore::Load() {
  std::string bytes, why;
  switch (ReadWholeFile(path_, bytes, why)) {
    case ReadResult::Missing:
      return;
    case ReadResult::Failed:
      // Left as it is: writing now would replace settings that are only unreadable at the moment.
      writable_ = false;
      loadError_ = path_ + ": cannot be read (" + why + "); the settings are not saved this time";
      return;
    case ReadResult::Ok:
      break;
  }
  bool ok = false;
  if (bytes.empty()) {
    why = "the file is empty";
  } else if (bytes.size() > kMaxFileBytes) {
    why = "the file is too large to be a settings file";
  } else {
    ok = ParseInto(bytes, keys_, why);
  }
  if (ok) {
    saved_ = keys_;
    return;
  }
  keys_.clear();
  const std::string aside = MoveAside(path_);
  if (aside.empty()) {
    writable_ = false;
    loadError_ = path_ + ": damaged (" + why + ") and it cannot be moved aside; the settings are not saved this time";
  } else {
    loadError_ = path_ + ": damaged (" + why + "); kept as " + aside + ", starting with empty settings";
  }
}

const SettingsStore::Key* SettingsStore::FindIn(const Tree& keys, std::string_view keyPath) {
  const std::string folded = FoldNameCase(NormalizePath(keyPath));
  for (const Key& key : keys)
    if (key.folded == folded) return &key;
  return nullptr;
}

SettingsStore::Key* SettingsStore::FindOrCreateIn(Tree& keys, std::string_view keyPath) {
  const std::string normal = NormalizePath(keyPath);
  // A line break would end the key's line in the file.
  if (normal.empty() || normal.find_first_of("\r\n") != std::string::npos) return nullptr;
  Key* found = nullptr;
  size_t end = 0;
  while (end != std::string::npos) {
    end = normal.find('\\', end + 1);
    const std::string prefix = normal.substr(0, end);
    const std::string folded = FoldNameCase(prefix);
    found = nullptr;
    for (Key& key : keys) {
      if (key.folded == folded) {
        found = &key;
        break;
      }
    }
    if (!found) {
      keys.push_back(Key{prefix, folded, {}, {}});
      found = &keys.back();
    }
  }
  return found;
}

void SettingsStore::SetIn(Key& key, RegValue value) {
  std::string folded = FoldNameCase(value.name);
  for (size_t i = 0; i < key.values.size(); ++i) {
    if (key.foldedNames[i] == folded) {
      value.name = key.values[i].name;  // a value keeps the case it was created with
      key.values[i] = std::move(value);
      return;
    }
  }
  key.values.push_back(std::move(value));
  key.foldedNames.push_back(std::move(folded));
}

bool SettingsStore::KeyExists(std::string_view keyPath) const {
  return NormalizePath(keyPath).empty() || FindIn(keys_, keyPath) != nullptr;
}

bool SettingsStore::CreateKey(std::string_view keyPath) {
  if (KeyExists(keyPath)) return true;
  if (!FindOrCreateIn(keys_, keyPath)) return false;
  return Finish();
}

std::vector<std::string> SettingsStore::SubkeyNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  const std::string parent = FoldNameCase(NormalizePath(keyPath));
  const std::string prefix = parent.empty() ? std::string() : parent + "\\";
  for (const Key& key : keys_) {
    if (key.folded.size() <= prefix.size() || key.folded.compare(0, prefix.size(), prefix) != 0) continue;
    if (key.folded.find('\\', prefix.size()) != std::string::npos) continue;
    const size_t slash = key.path.rfind('\\');
    names.push_back(slash == std::string::npos ? key.path : key.path.substr(slash + 1));
  }
  return names;
}

std::vector<std::string> SettingsStore::ValueNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  if (const Key* key = FindIn(keys_, keyPath))
    for (const RegValue& value : key->values) names.push_back(value.name);
  return names;
}

std::optional<RegValue> SettingsStore::ReadValue(std::string_view keyPath, std::string_view name) const {
  const Key* key = FindIn(keys_, keyPath);
  if (!key) return std::nullopt;
  const std::string folded = FoldNameCase(name);
  for (size_t i = 0; i < key->values.size(); ++i)
    if (key->foldedNames[i] == folded) return key->values[i];
  return std::nullopt;
}

std::optional<int32_t> SettingsStore::ReadInteger(std::string_view keyPath, std::string_view name) const {
  const auto value = ReadValue(keyPath, name);
  if (!value || value->type != RegType::Dword) return std::nullopt;
  return static_cast<int32_t>(value->dword);
}

std::optional<bool> SettingsStore::ReadBool(std::string_view keyPath, std::string_view name) const {
  const auto value = ReadInteger(keyPath, name);
  if (!value) return std::nullopt;
  return *value != 0;
}

std::optional<std::string> SettingsStore::ReadString(std::string_view keyPath, std::string_view name) const {
  auto value = ReadValue(keyPath, name);
  if (!value || value->type != RegType::String) return std::nullopt;
  return std::move(value->text);
}

std::optional<std::vector<uint8_t>> SettingsStore::ReadBinary(std::string_view keyPath, std::string_view name) const {
  auto value = ReadValue(keyPath, name);
  if (!value || value->type != RegType::Binary) return std::nullopt;
  return std::move(value->bytes);
}

bool SettingsStore::PutValue(std::string_view keyPath, RegValue value) {
  if (NormalizePath(keyPath).empty()) return false;  // the root holds keys only
  if (const auto old = ReadValue(keyPath, value.name); old && old->type == value.type && old->text == value.text &&
                                                        old->dword == value.dword && old->bytes == value.bytes)
    return true;  // nothing changes
  Key* key = FindOrCreateIn(keys_, keyPath);
  if (!key) return false;
  SetIn(*key, std::move(value));
  return Finish();
}

bool SettingsStore::WriteInteger(std::string_view keyPath, std::string_view name, int32_t value) {
  RegValue v;
  v.name = name;
  v.type = RegType::Dword;
  v.dword = static_cast<uint32_t>(value);
  return PutValue(keyPath, std::move(v));
}

bool SettingsStore::WriteBool(std::string_view keyPath, std::string_view name, bool value) {
  return WriteInteger(keyPath, name, value ? 1 : 0);
}

bool SettingsStore::WriteString(std::string_view keyPath, std::string_view name, std::string_view value) {
  RegValue v;
  v.name = name;
  v.type = RegType::String;
  v.text = value;
  return PutValue(keyPath, std::move(v));
}

bool SettingsStore::WriteBinary(std::string_view keyPath, std::string_view name, const std::vector<uint8_t>& value) {
  RegValue v;
  v.name = name;
  v.type = RegType::Binary;
  v.bytes = value;
  return PutValue(keyPath, std::move(v));
}

bool SettingsStore::DeleteValue(std::string_view keyPath, std::string_view name) {
  const std::string folded = FoldNameCase(NormalizePath(keyPath));
  const std::string foldedName = FoldNameCase(name);
  for (Key& key : keys_) {
    if (key.folded != folded) continue;
    for (size_t i = 0; i < key.values.size(); ++i) {
      if (key.foldedNames[i] == foldedName) {
        key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(i));
        key.foldedNames.erase(key.foldedNames.begin() + static_cast<std::ptrdiff_t>(i));
        return Finish();
      }
    }
  }
  return false;
}

void SettingsStore::BeginBatch() { ++batchDepth_; }

bool SettingsStore::CommitBatch() {
  if (batchDepth_ == 0) return true;
  if (--batchDepth_ > 0) return true;
  if (!batchDirty_) return true;
  batchDirty_ = false;
  if (Persist()) return true;
  keys_ = saved_;
  return false;
}

bool SettingsStore::Finish() {
  if (batchDepth_ > 0) {
    batchDirty_ = true;
    return true;
  }
  if (Persist()) return true;
  keys_ = saved_;
  return false;
}

bool SettingsStore::Persist() {
  if (!writable_ || path_.empty()) return false;
  if (!ReplaceFile(path_, ToText())) return false;
  saved_ = keys_;
  return true;
}

std::string SettingsStore::ToText() const {
  std::string out(kHeader);
  out += "\n";
  for (const Key& key : keys_) {
    // A path that would read as something else gets the root written before it.
    const bool needsRoot = key.path[0] == '-' || key.folded.compare(0, kRootPrefix.size() - 1,
                                                                    kRootPrefix.substr(0, kRootPrefix.size() - 1)) == 0;
    out += needsRoot ? "\n[HKEY_CURRENT_USER\\" + key.path + "]\n" : "\n[" + key.path + "]\n";
    for (const RegValue& value : key.values) {
      const std::string name = value.name.empty() ? "@" : EscapeQuoted(value.name);
      switch (value.type) {
        case RegType::String:
          out += name + "=" + EscapeQuoted(value.text) + "\n";
          break;
        case RegType::Dword: {
          char digits[16];
          std::snprintf(digits, sizeof digits, "%08x", value.dword);
          out += name + "=dword:" + digits + "\n";
          break;
        }
        case RegType::Binary:
          AppendHex(out, name + "=hex:", value.bytes);
          break;
      }
    }
  }
  return out;
}

}  // namespace ostrevia
