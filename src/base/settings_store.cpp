/*
 * Keeps settings as an in-memory tree of keys and typed values, backed by one text file in the
 * registry export format. On construction Load reads the file, and ParseInto turns the Parser's
 * callbacks into tree entries; a damaged file is copied or moved aside before it is replaced, and
 * if that fails the store stops writing. Lookups go through indexes of case-folded names. A change
 * runs BeforeChange, the tree edit, then Finish, which writes the whole file through Persist or
 * restores the earlier tree. Inside a batch the write waits for the outermost CommitBatch.
 */
#include "base/settings_store.h"

#include "base/file_replacement.h"
#include "base/message_catalogue.h"
#include "base/text_codec.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ostrevia {
namespace {

// Run compares the first meaningful line with this text exactly, and TextWithin writes it first,
// so a change here makes existing files count as damaged.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// In lower case because it is compared with text that FoldNameCase has already folded; a capital
// here would never match.
constexpr std::string_view kRootPrefix = "hkey_current_user\\";
// A settings file is a few kilobytes; anything larger than SettingsStore::kMaxFileBytes is not one.
constexpr size_t kMaxFileBytes = SettingsStore::kMaxFileBytes;

// ---- letter case ----------------------------------------------------------------------------------

char32_t FoldCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1 capitals, not the multiplication sign
  if (c < 0x100 || c > 0x17E) return c;
  if (c == 0x178) return 0xFF;                           // Ÿ
  // In this range the capital is the even number and its small letter the next odd one, so setting
  // the low bit folds both: 0x10C and 0x10D give 0x10D.
  if (c <= 0x137) return c == 0x130 ? c : (c | 1);       // pairs even/odd, İ left alone
  // Here the capitals are the odd numbers instead: 0x141 gives 0x142, and 0x142 stays. The pairing
  // changes again at 0x14A and at 0x179, hence the separate ranges.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c >= 0x179) return (c & 1) ? c + 1 : c;
  return c;
}

// ---- key paths ------------------------------------------------------------------------------------

// Calls part with each non-empty component of a "\"-separated key path in order; false as soon as
// part returns false.
template <typename Part>
bool ForEachPart(std::string_view path, Part part) {
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('\\', i);
    if (end == std::string_view::npos) end = path.size();
    // An empty component, from a leading, trailing or doubled "\", is passed over and does not
    // stop the walk.
    if (end > i && !part(path.substr(i, end - i))) return false;
    i = end + 1;
  }
  return true;
}

// "\Software\Kova\" -> "Software\Kova"; empty components are dropped.
std::string NormalizePath(std::string_view path) {
  std::string out;
  ForEachPart(path, [&](std::string_view name) {
    if (!out.empty()) out += '\\';
    out.append(name);
    return true;
  });
  return out;
}

// The name of a key's subkey or value in the tree's indexes: the key's number and the folded name.
std::string IndexName(size_t key, std::string_view foldedName) {
  // The number holds no "\", so the first one ends it and two keys cannot share an entry, even
  // when a value's name contains "\" itself. Value "Baud" of key 3 is found under "3\baud". The
  // caller must pass the name already folded.
  std::string out = std::to_string(key);
  out += '\\';
  out.append(foldedName);
  return out;
}

// ---- file text ------------------------------------------------------------------------------------

void AppendHex(std::string& out, const std::string& prefix, const std::vector<uint8_t>& bytes) {
  // Each byte takes three characters with its comma, and the prefix counts towards the width. A
  // 12-character prefix leaves room for 22 bytes on the first line (12 + 66 = 78), and each full
  // continuation line holds 25 (2 + 75 = 77). With no bytes only the prefix is written, which
  // ParseHexList reads back as an empty list.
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

// Converts pair by pair of bytes, low byte first; an odd last byte is ignored. A surrogate without
// its partner becomes U+FFFD, since it has no valid UTF-8 form.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint8_t>(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra step of i skips the low half, which would otherwise be read again as a stray unit.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced; i is not moved on, so the unit after it is still read in
        // its own right.
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

// One unreadable place in the text. Lines count from 1, and for a hex value that runs over several
// lines it is the line the value starts on.
struct ParseError {
  size_t line;
  std::string why;
};

// Reads the text line by line, keeping a position that only moves forward, so one Parser serves
// one Run. It stores nothing of the settings itself; keys, values and damage go out through the
// callbacks in file order.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Reads the text into the callbacks. A line that cannot be read is passed to onDamage and skipped;
  // after a key line that cannot be read, its values are skipped with it.
  template <typename OnKey, typename OnValue, typename OnDamage>
  void Run(OnKey onKey, OnValue onValue, OnDamage onDamage) {
    // NoKey is the state before the first key line, where a value is damage. LostKey follows an
    // unreadable key line: its readable values are dropped without a further report, so that they
    // do not land in the key before it.
    enum class In { NoKey, Key, LostKey } in = In::NoKey;
    bool sawHeader = false;
    std::string line;
    while (NextLine(line)) {
      const std::string_view trimmed = Trim(line);
      // Skipped before the header test, so blank lines and comments may stand above the header.
      if (trimmed.empty() || trimmed[0] == ';') continue;
      if (!sawHeader) {
        // Set whether or not the line matches, so a missing header is reported once and not again
        // for each later line.
        sawHeader = true;
        if (trimmed == kHeader) continue;
        onDamage(ParseError{lineNumber_, "no \"" + std::string(kHeader) + "\" header"});
        // A key or value line is read all the same; anything else stood for the header.
        if (trimmed[0] != '[' && trimmed[0] != '"' && trimmed[0] != '@') continue;
      }
      if (trimmed[0] == '[') {
        std::string why;
        if (std::string path = KeyPath(trimmed, why); !path.empty()) {
          onKey(path);
          in = In::Key;
        } else {
          onDamage(ParseError{lineNumber_, std::move(why)});
          in = In::LostKey;
        }
        continue;
      }
      if (trimmed[0] != '"' && trimmed[0] != '@') {
        onDamage(ParseError{lineNumber_, "neither a key nor a value"});
        continue;
      }
      const size_t first = lineNumber_;  // a hex value may go on over the next lines
      RegValue value;
      std::string why;
      bool named = false;
      if (!ParseValue(trimmed, value, why, named)) {
        onDamage(ParseError{first, named ? "\"" + value.name + "\": " + why : why});
        // With no current key there is nowhere to keep the name, so outside a key the damage
        // report is all that remains of the value.
        if (named && in == In::Key) {
          // Its name stays, with no type: a read of it fails and takes the fallback of a value that
          // cannot be read, not the value of one that is absent.
          value.type = RegType::None;
          value.text.clear();
          value.bytes.clear();
          onValue(std::move(value));
        }
      } else if (in == In::NoKey) {
        onDamage(ParseError{first, "value outside a key"});
      } else if (in == In::Key) {
        onValue(std::move(value));
      }
    }
    // Reached when the text held nothing but blank lines and comments; without this such a file
    // would pass as a sound one with no settings.
    if (!sawHeader) onDamage(ParseError{lineNumber_, "no \"" + std::string(kHeader) + "\" header"});
  }

 private:
  // Gives the next line without its ending; "\n", "\r" and "\r\n" each end one line, and a last
  // line needs no ending. The line is copied into the caller's string, so views into that string
  // last only until it is passed here again.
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

  // The normalised path of a key line, or "" with why set.
  static std::string KeyPath(std::string_view line, std::string& why) {
    // The caller has seen "[" at the front, so the line is not empty. A lone "[" fails this test
    // too, which keeps the length minus 2 below from wrapping round.
    if (line.back() != ']') {
      why = "unterminated key line";
      return {};
    }
    std::string_view path = line.substr(1, line.size() - 2);
    if (!path.empty() && path[0] == '-') {
      why = "key deletions are not settings";
      return {};
    }
    // The root is optional and its case does not matter: "[HKEY_CURRENT_USER\Software\Kova]" and
    // "[\Software\Kova]" both give "Software\Kova". On a shorter path substr just returns what
    // there is, and the comparison fails.
    if (FoldNameCase(path.substr(0, kRootPrefix.size())) == kRootPrefix) path.remove_prefix(kRootPrefix.size());
    std::string normal = NormalizePath(path);
    if (normal.empty()) why = "empty key path";
    return normal;
  }

  // A quoted text starting at s[i]; i ends after the closing quote.
  static bool ParseQuoted(std::string_view s, size_t& i, std::string& out) {
    // Undoes what QuotedRegText writes. On false, out may already hold the part read so far, so
    // the caller must not use it.
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      // The text ends in the middle of an escape, so the closing quote is missing as well.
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
    // Joins the continued lines first and only then reads the digits: "01,02,\" followed by "  03"
    // becomes "01,02,03". An empty list is valid and gives no bytes.
    std::string data;
    // A buffer of its own: first is a view into the line that Run holds, which reading into that
    // same string would overwrite.
    std::string next;
    std::string_view piece = Trim(first);
    while (!piece.empty() && piece.back() == '\\') {
      data.append(piece.substr(0, piece.size() - 1));
      // A "\" on the last line promises data that is not there, so the list counts as unreadable.
      if (!NextLine(next)) return false;
      piece = Trim(next);
    }
    data.append(piece);
    std::string_view rest = Trim(data);
    if (rest.empty()) return true;
    while (true) {
      rest = Trim(rest);
      // Each byte needs exactly two digits, so "1,02" is refused and not read as a short number.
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

  // named: the value's name was read, whatever came after it.
  bool ParseValue(std::string_view s, RegValue& value, std::string& why, bool& named) {
    // Reads the name, the "=" and then one of the three data forms: quoted text, "dword:" or
    // "hex". The value's type is set only on success, and why is set on each failure. named turns
    // true as soon as the name is known, which lets Run keep the name of a value whose data is
    // unreadable.
    size_t i = 0;
    if (s[0] == '@') {
      // "@" stands for the key's default value; its name stays empty, and TextWithin writes an
      // empty name back as "@".
      i = 1;
    } else if (!ParseQuoted(s, i, value.name)) {
      why = "unterminated value name";
      return false;
    }
    named = true;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size() || s[i] != '=') {
      why = "no \"=\" after the value name";
      return false;
    }
    ++i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::string_view data = s.substr(i);
    if (!data.empty() && data[0] == '"') {
      size_t j = 0;
      // Anything but blanks after the closing quote makes the value unreadable, so text with an
      // unescaped quote inside is not quietly cut short.
      if (!ParseQuoted(data, j, value.text) || !Trim(data.substr(j)).empty()) {
        why = "unreadable text value";
        return false;
      }
      value.type = RegType::String;
      return true;
    }
    if (data.substr(0, 6) == "dword:") {
      const std::string_view digits = Trim(data.substr(6));
      // Eight hex digits are 32 bits, so the sum below cannot overflow. Fewer are accepted:
      // "dword:96" gives 9 * 16 + 6 = 150.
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
    uint32_t kind = 3;  // plain "hex:" is binary data
    std::string_view list;
    if (data.substr(0, 4) == "hex:") {
      list = data.substr(4);
    } else if (data.substr(0, 4) == "hex(") {
      const size_t close = data.find("):");
      // The digits start at position 4, so a close of 4 means no type was given and one above 12
      // means more than eight digits. "hex(2):" has its close at 5.
      if (close == std::string_view::npos || close == 4 || close > 12) {
        why = "unreadable hex value type";
        return false;
      }
      kind = 0;  // at most 8 digits: fits unsigned
      for (char c : data.substr(4, close - 4)) {
        const int d = HexDigit(c);
        if (d < 0) {
          why = "unreadable hex value type";
          return false;
        }
        kind = kind * 16 + static_cast<uint32_t>(d);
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
      // UTF-16 units are two bytes each; an odd count means a byte is lost, and the conversion
      // would drop the last one without a word.
      if (bytes.size() % 2 != 0) {
        why = "text in hex of odd length";
        return false;
      }
      // Text in this form usually carries its closing zero unit; the trailing zeros are taken off
      // so that it equals the same text written in quotes.
      std::string text = Utf16LeToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      while (!text.empty() && text.back() == '\0') text.pop_back();
      value.type = RegType::String;
      value.text = std::move(text);
    } else if (kind == 4 && bytes.size() == 4) {
      value.type = RegType::Dword;
      // Low byte first: "hex(4):96,00,00,00" gives 150. The top byte is widened to unsigned before
      // its shift, since as a signed int a byte of 0x80 or more would shift into the sign bit.
      value.dword = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    } else {
      // A kind 4 whose length is not four bytes also ends here as Binary, so ReadInteger returns
      // nothing for it. Kind 0 stays None, which is how TextWithin stores a value whose data was
      // unreadable.
      value.type = kind == 0 ? RegType::None : RegType::Binary;  // other kinds are kept as their bytes
      value.bytes = std::move(bytes);
    }
    return true;
  }

  // Only a view: the text given to the constructor must outlive the Parser.
  std::string_view text_;
  size_t pos_ = 0;
  size_t lineNumber_ = 0;
};

// ---- files ----------------------------------------------------------------------------------------

enum class ReadResult { Ok, Missing, Failed };

// Missing is returned only when no file is there, which Load takes as a first start; other
// failures are Failed with error set. On Ok the bytes may exceed kMaxFileBytes, so the caller has
// to check the size.
ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  // Without O_NONBLOCK a FIFO in the file's place would hold open() until something wrote to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    error = std::strerror(errno);
    return ReadResult::Failed;
  }
  struct stat st{};
  // Asked of the open descriptor and not of the path, so the answer is about the very file that is
  // read next.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Load compares error with this exact text to choose the user's wording, so the two must
    // change together.
    error = "not a regular file";
    ::close(fd);
    return ReadResult::Failed;
  }
  bytes.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
      // Stops at the first block past the limit: enough for the caller to see that the file is too
      // large without holding all of it in memory.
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

// "a/b" gives "a", "/b" gives "/" and a bare name gives ".". Both "/" and "." give themselves,
// which is what ends the recursion in MakeFolders.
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
  // EEXIST counts as success because another process may have made the folder since the stat
  // above.
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Replaces the file with text, through the one safe replacement of whole files.
bool ReplaceSettingsFile(const std::string& path, std::string_view text, std::string& error) {
  // The folder has to exist before the replacement starts; on a first start it usually does not.
  const std::string folder = FolderOf(path);
  if (!MakeFolders(folder)) {
    error = "the folder " + folder + " cannot be made";
    return false;
  }
  return ReplaceFile(
      path, [&](HistoryStream& out, std::string* why) { return out.Write(text.data(), text.size(), why); }, &error,
      0600);  // the settings are the user's own
}

// The names a damaged file is kept under, the first free one taken: an earlier copy is never replaced.
std::string DamagedName(const std::string& path, int n) {
  // The first copy is "ostrevia.reg.damaged", the next "ostrevia.reg.damaged.1", and so on.
  return path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
}
// Gives names up to ".damaged.99". When all are taken, MoveAside and KeepCopy return "" and Load
// then stops the store from writing.
constexpr int kDamagedNames = 100;

// Moves a damaged file out of the way; the new name, or "".
std::string MoveAside(const std::string& path) {
  for (int n = 0; n < kDamagedNames; ++n) {
    const std::string target = DamagedName(path, n);
    struct stat st{};
    // rename would replace an existing target, so the name is tested first. lstat also sees a
    // symbolic link that points nowhere, which stat would report as a free name.
    if (::lstat(target.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) == 0) return target;
    return {};
  }
  return {};
}

// Keeps a whole copy of a damaged file's bytes beside it; the copy's name, or "".
std::string KeepCopy(const std::string& path, std::string_view bytes) {
  std::string error;
  FileReplacement copy;
  // The bytes are written once; the loop below then only tries names for that finished copy.
  // Unlike MoveAside this leaves the damaged file at its path, where Load goes on to rewrite it.
  if (!copy.Begin(path, &error, 0600) || !copy.Stream().Write(bytes.data(), bytes.size(), &error)) return {};
  for (int n = 0; n < kDamagedNames; ++n) {
    const std::string target = DamagedName(path, n);
    const int why = copy.CommitAsNewFile(target, &error);  // a new name only: an earlier copy stays
    if (why == 0) return target;
    // Only a taken name is worth another try; any other error ends the search.
    if (why != EEXIST) break;
  }
  return {};
}

// The temporary files that writes of the settings killed half-way left beside path: this version's,
// and the "path.XXXXXX" of earlier ones (six letters and digits of mkstemp, which nearly always mix
// capitals or digits in: a word such as "backup" is left alone).
void RemoveLeftoverSettingsTemporaries(const std::string& path) {
  if (path.empty()) return;
  RemoveLeftoverTemporaries(path);
  const std::string folder = FolderOf(path);
  const size_t slash = path.rfind('/');
  // The "." belongs to the prefix, so a name must be the settings file's own, a dot and exactly
  // six more characters: "ostrevia.reg.aB3xYz" is collected, "ostrevia.reg.damaged" is too long.
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // Names are collected first and removed after closedir, so the folder does not change while it
  // is being read.
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view suffix = name.substr(prefix.size());
    bool alnum = true, lowerOnly = true;
    for (const char c : suffix) {
      alnum = alnum && std::isalnum(static_cast<unsigned char>(c));
      lowerOnly = lowerOnly && c >= 'a' && c <= 'z';
    }
    if (alnum && !lowerOnly) found.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : found) RemoveAbandonedTemporary(folder + "/" + name);
}

// HOME wins over the account's entry, and "/" is the last resort, so the result is not empty
// unless the account's folder is.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

// Makes the quoted form that ParseQuoted reads back. Line breaks must be escaped, since the Parser
// would end the line at them; a tab may stay as it is inside quotes.
std::string QuotedRegText(std::string_view text) {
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

// ---- names ----------------------------------------------------------------------------------------

std::string FoldNameCase(std::string_view name) {
  // Builds the form in which names are compared and indexed; the stored names keep their own case.
  // Bytes that are not a whole two-byte sequence are copied unchanged, so malformed text still
  // gives a stable name.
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
      // The lead byte gives the upper five bits and the next byte the lower six: C3 89 (É) is
      // 0xC9, which folds to 0xE9 and goes out as C3 A9 (é).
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

// OSTREVIA_CONFIG_DIR comes first and holds the file directly, with no "ostrevia" folder added.
// XDG_CONFIG_HOME counts only as an absolute path; otherwise ".config" in the home folder is used.
std::string SettingsStore::DefaultPath() {
  if (const char* dir = std::getenv("OSTREVIA_CONFIG_DIR"); dir && *dir) return std::string(dir) + "/ostrevia.reg";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
  return base + "/ostrevia/ostrevia.reg";
}

// What a load could not read: the count of lines and the first few of them.
struct SettingsStore::Damage {
  static constexpr size_t kShown = 3;
  size_t lines = 0;
  std::vector<ParseError> first;

  // Every damaged line is counted, but only the first three are kept, so a file of pure noise
  // cannot make the report grow with it.
  void Add(ParseError error) {
    if (++lines <= kShown) first.push_back(std::move(error));
  }
  std::string Text() const {
    std::string out = std::to_string(lines) + (lines == 1 ? " line" : " lines") + " could not be read (";
    for (size_t i = 0; i < first.size(); ++i)
      out += (i ? "; line " : "line ") + std::to_string(first[i].line) + ": " + first[i].why;
    // With damage on five lines the text names three and ends in "; and 2 more".
    if (lines > first.size()) out += "; and " + std::to_string(lines - first.size()) + " more";
    return out + ")";
  }
};

// Replaces tree with what the text holds and adds its damage to the caller's record. A key that
// appears twice is merged into one, and of a value given twice in a key the later one stays.
void SettingsStore::ParseInto(std::string_view fileText, Tree& tree, Damage& damage) {
  std::string text;
  if (fileText.size() >= 2 && static_cast<uint8_t>(fileText[0]) == 0xFF && static_cast<uint8_t>(fileText[1]) == 0xFE) {
    text = Utf16LeToUtf8(fileText.substr(2));  // the export's own encoding on its home platform
  } else if (fileText.substr(0, 3) == "\xEF\xBB\xBF") {
    text = fileText.substr(3);
  } else {
    text = fileText;
  }
  // Starts again from the bare root, so nothing of an earlier content is mixed in.
  tree = Tree{};
  size_t current = kNoKey;
  Parser(text).Run([&](const std::string& path) { current = FindOrCreateIn(tree, path); },
                   [&](RegValue value) {
                     if (current != kNoKey) SetIn(tree, current, std::move(value));
                   },
                   [&](ParseError error) { damage.Add(std::move(error)); });
}

// Gives a store for reading only: writable_ is false, so a change that needs a write fails in
// Persist and is taken back. Damage does not stop it; the store holds what could be read and
// error, when given, tells the rest or is emptied.
SettingsStore SettingsStore::FromText(std::string_view fileText, std::string* error) {
  SettingsStore store;
  store.writable_ = false;
  Damage damage;
  ParseInto(fileText, store.keys_, damage);
  if (error) *error = damage.lines ? damage.Text() : std::string();
  return store;
}

void SettingsStore::Load() {
  // Done before the read, whatever state the settings file is in; for a store with an empty path
  // it does nothing.
  RemoveLeftoverSettingsTemporaries(path_);
  std::string bytes, why;
  switch (ReadWholeFile(path_, bytes, why)) {
    case ReadResult::Missing:
      return;
    case ReadResult::Failed:
      // Left as it is: writing now would replace settings that are only unreadable at the moment.
      writable_ = false;
      // The outcome is recorded twice: loadError_ is a finished English text, loadProblem_ holds
      // the facts from which LoadMessage builds the user's text. Each branch that reports a
      // problem has to fill both.
      loadError_ = path_ + ": cannot be read (" + why + "); the settings are not saved this time";
      loadProblem_.kind = SettingsLoadProblem::kUnreadable;
      loadProblem_.reason = why == "not a regular file" ? "não é um arquivo comum" : why;
      return;
    case ReadResult::Ok:
      break;
  }
  // An empty file is not treated like a missing one: TextWithin begins with the header, so the
  // store does not write an empty file and its content must have been lost.
  if (bytes.empty() || bytes.size() > kMaxFileBytes) {
    // Nothing of it can be read: the whole file goes aside.
    foundDamage_ = true;
    why = bytes.empty() ? "the file is empty" : "the file is larger than 16 MB, too large to be a settings file";
    const std::string aside = MoveAside(path_);
    loadProblem_.kind = SettingsLoadProblem::kUnusable;
    loadProblem_.empty = bytes.empty();
    loadProblem_.kept = aside;
    if (aside.empty()) {
      // The unusable file is still at the path, and the next write would replace it, so writing
      // stops.
      writable_ = false;
      loadError_ = path_ + ": damaged (" + why + ") and it cannot be moved aside; the settings are not saved this time";
    } else {
      loadError_ = path_ + ": damaged (" + why + "); kept as " + aside + ", starting with empty settings";
    }
    return;
  }
  Damage damage;
  ParseInto(bytes, keys_, damage);
  if (damage.lines == 0) return;
  foundDamage_ = true;
  loadError_ = path_ + ": damaged, " + damage.Text() + "; the settings there take their defaults";
  // Must come before Persist below, which replaces the damaged file with only what could be read.
  const std::string copy = KeepCopy(path_, bytes);
  loadProblem_.kind = SettingsLoadProblem::kDamaged;
  loadProblem_.damagedLines = damage.lines;
  for (const ParseError& error : damage.first) loadProblem_.firstLines.push_back(error.line);
  loadProblem_.kept = copy;
  if (copy.empty()) {
    // Without a copy the damaged file stays as it is, for whoever wants to look at it.
    writable_ = false;
    loadError_ += "; no copy of the file can be kept beside it, so the settings are not saved this time";
    return;
  }
  loadError_ += "; the damaged file is kept as " + copy;
  // Rewritten with what was read, so that the next start finds it whole.
  if (!Persist()) {
    // The settings that were read stay in memory and the store stays writable, so a later change
    // tries the write again.
    loadError_ += " (the file could not be rewritten: " + writeError_ + ")";
    // replaceError_ is the bare reason without the path; it is empty when Persist gave up before
    // trying to replace the file.
    loadProblem_.rewriteError = replaceError_.empty() ? writeError_ : replaceError_;
  }
}

namespace {

// "linha 4", "linhas 4, 7 e 9", "linhas 4, 7, 9 e outras".
std::string LineNumbers(const std::vector<size_t>& lines, size_t count) {
  std::string out = count == 1 ? "linha " : "linhas ";
  for (size_t i = 0; i < lines.size(); ++i) {
    // " e " joins the last number only when every damaged line is listed; otherwise a comma stands
    // there and " e outras" closes the list.
    if (i > 0) out += i + 1 == lines.size() && count == lines.size() ? " e " : ", ";
    out += std::to_string(lines[i]);
  }
  if (count > lines.size()) out += " e outras";
  return out;
}

}  // namespace

std::string SettingsStore::LoadMessage(const MessageTable& texts) const {
  const SettingsLoadProblem& p = loadProblem_;
  switch (p.kind) {
    case SettingsLoadProblem::kNone:
      return {};
    case SettingsLoadProblem::kUnreadable:
      return FillPlaceholders(texts[kTextSettingsUnreadable], {path_, p.reason});
    // Whether a kept name is present decides the text: without one the file could not be moved
    // aside, and the message must not name a copy.
    case SettingsLoadProblem::kUnusable: {
      const std::string& why = texts[p.empty ? kTextSettingsEmpty : kTextSettingsTooLarge];
      return p.kept.empty() ? FillPlaceholders(texts[kTextSettingsNotMovedAside], {path_, why})
                            : FillPlaceholders(texts[kTextSettingsMovedAside], {path_, why, p.kept});
    }
    case SettingsLoadProblem::kDamaged: {
      // Built in the order the work was done: the damage, then the copy, then the rewrite. Without
      // a copy no rewrite was tried, so the text ends there.
      std::string out = FillPlaceholders(texts[kTextSettingsDamaged],
                               {path_, std::to_string(p.damagedLines), LineNumbers(p.firstLines, p.damagedLines)});
      if (p.kept.empty()) return out + texts[kTextSettingsNoCopy];
      out += FillPlaceholders(texts[kTextSettingsCopyKept], {p.kept});
      if (!p.rewriteError.empty()) out += FillPlaceholders(texts[kTextSettingsNotRewritten], {p.rewriteError});
      return out;
    }
  }
  return {};
}

// Walks down from the root, key 0, by one index lookup per component: "\Software\Kova" looks up
// "0\software", say key 1, then "1\kova". An empty path gives the root itself; a missing component
// gives kNoKey.
size_t SettingsStore::FindIn(const Tree& tree, std::string_view keyPath) {
  size_t at = 0;
  const bool found = ForEachPart(keyPath, [&](std::string_view name) {
    const auto sub = tree.keyAt.find(IndexName(at, FoldNameCase(name)));
    if (sub == tree.keyAt.end()) return false;
    at = sub->second;
    return true;
  });
  return found ? at : kNoKey;
}

// Like FindIn, but adds each missing component at the end of the list. A key therefore always has
// a higher number than its parent, which SubkeyNames and the order of the written file rely on.
size_t SettingsStore::FindOrCreateIn(Tree& tree, std::string_view keyPath) {
  // A line break would end the key's line in the file.
  if (keyPath.find_first_of("\r\n") != std::string_view::npos) return kNoKey;
  size_t at = 0;
  ForEachPart(keyPath, [&](std::string_view name) {
    // The index entry is given the number the new key is about to get, so the key must be appended
    // before anything else is. For an existing key try_emplace changes nothing and returns its
    // entry.
    const auto [sub, added] = tree.keyAt.try_emplace(IndexName(at, FoldNameCase(name)), tree.keys.size());
    if (added) {
      Key key;
      key.name = name;
      key.parent = at;
      // Length of the full path with its separators, kept so that TextWithin can check the size
      // before building the path: "Software" is 8, "Software\Kova" is 8 + 1 + 4 = 13.
      key.pathSize = at == 0 ? name.size() : tree.keys[at].pathSize + 1 + name.size();
      tree.keys.push_back(std::move(key));
    }
    at = sub->second;
    return true;
  });
  return at == 0 ? kNoKey : at;  // the root holds keys only
}

// Adds the value or replaces the one whose name differs only in case; at must be a valid key
// number. valueAt holds positions in the values list, so whatever moves values must correct it, as
// DeleteValue does.
void SettingsStore::SetIn(Tree& tree, size_t at, RegValue value) {
  std::vector<RegValue>& values = tree.keys[at].values;
  const auto [place, added] = tree.valueAt.try_emplace(IndexName(at, FoldNameCase(value.name)), values.size());
  if (added) {
    values.push_back(std::move(value));
    return;
  }
  value.name = values[place->second].name;  // a value keeps the case it was created with
  values[place->second] = std::move(value);
}

bool SettingsStore::KeyExists(std::string_view keyPath) const { return FindIn(keys_, keyPath) != kNoKey; }

// True for a key that already exists, with no write. False when the path holds a line break or the
// file cannot be written, and then the tree is as before.
bool SettingsStore::CreateKey(std::string_view keyPath) {
  if (KeyExists(keyPath)) return true;
  BeforeChange();
  if (FindOrCreateIn(keys_, keyPath) == kNoKey) return false;
  return Finish();
}

std::vector<std::string> SettingsStore::SubkeyNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  // The scan can start just after the key itself and picks only direct subkeys, in the order they
  // were created.
  if (const size_t at = FindIn(keys_, keyPath); at != kNoKey)
    for (size_t sub = at + 1; sub < keys_.keys.size(); ++sub)  // subkeys follow their key
      if (keys_.keys[sub].parent == at) names.push_back(keys_.keys[sub].name);
  return names;
}

std::vector<std::string> SettingsStore::ValueNames(std::string_view keyPath) const {
  std::vector<std::string> names;
  if (const size_t at = FindIn(keys_, keyPath); at != kNoKey)
    for (const RegValue& value : keys_.keys[at].values) names.push_back(value.name);
  return names;
}

// Returns a copy, so the result stays good after later changes. The typed readers build on it and
// treat a value of another type like an absent one; to tell the two apart, call this and look at
// the type.
std::optional<RegValue> SettingsStore::ReadValue(std::string_view keyPath, std::string_view name) const {
  const size_t at = FindIn(keys_, keyPath);
  if (at == kNoKey) return std::nullopt;
  const auto found = keys_.valueAt.find(IndexName(at, FoldNameCase(name)));
  if (found == keys_.valueAt.end()) return std::nullopt;
  return keys_.keys[at].values[found->second];
}

std::optional<int32_t> SettingsStore::ReadInteger(std::string_view keyPath, std::string_view name) const {
  const auto value = ReadValue(keyPath, name);
  if (!value || value->type != RegType::Dword) return std::nullopt;
  // Signed values travel as their 32 bits: -1 is stored as ffffffff by WriteInteger and comes back
  // as -1 here.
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
  // Writing what is already there costs no file write, and it succeeds even in a store that may
  // not write. All fields are compared, and the writers leave the ones their type does not use at
  // their defaults.
  if (const auto old = ReadValue(keyPath, value.name); old && old->type == value.type && old->text == value.text &&
                                                        old->dword == value.dword && old->bytes == value.bytes)
    return true;  // nothing changes
  // Has to come before FindOrCreateIn, which may already add keys; a snapshot taken later would
  // keep them after a failed write.
  BeforeChange();
  const size_t at = FindOrCreateIn(keys_, keyPath);
  if (at == kNoKey) return false;
  SetIn(keys_, at, std::move(value));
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

// False means either that there was no such value or that the write failed; in the second case the
// value is back in the tree.
bool SettingsStore::DeleteValue(std::string_view keyPath, std::string_view name) {
  const size_t at = FindIn(keys_, keyPath);
  if (at == kNoKey) return false;
  const auto found = keys_.valueAt.find(IndexName(at, FoldNameCase(name)));
  if (found == keys_.valueAt.end()) return false;
  BeforeChange();
  std::vector<RegValue>& values = keys_.keys[at].values;
  // Read before the erase below, which makes found invalid.
  const size_t place = found->second;
  keys_.valueAt.erase(found);
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(place));
  // The values behind the gap have moved down by one, so their index entries are set again: when
  // the second of A, B, C goes, C moves from place 2 to 1.
  for (size_t i = place; i < values.size(); ++i) keys_.valueAt[IndexName(at, FoldNameCase(values[i].name))] = i;
  return Finish();
}

// Batches may nest; each call needs its own CommitBatch, since one that is left open keeps later
// changes from reaching the file.
void SettingsStore::BeginBatch() { ++batchDepth_; }

bool SettingsStore::CommitBatch() {
  if (batchDepth_ == 0) return true;
  // An inner commit only lowers the depth and reports true; whether the changes were saved is
  // known from the outermost one.
  if (--batchDepth_ > 0) return true;
  if (!batchDirty_) return true;
  batchDirty_ = false;
  if (Persist()) return true;
  // Takes back the whole batch and not just its last change, because the snapshot dates from the
  // first change since the last write.
  Revert();
  return false;
}

void SettingsStore::BeforeChange() {
  // A snapshot of the state last written is already held; taking another in the middle of a batch
  // would lose the point to return to.
  if (changed_) return;
  saved_ = keys_;  // taken only now: most stores are read and never changed
  changed_ = true;
}

void SettingsStore::Revert() {
  // Without a snapshot saved_ is an empty tree, and moving it in would wipe the settings.
  if (!changed_) return;
  keys_ = std::move(saved_);
  saved_ = Tree{};
  changed_ = false;
}

// Ends each single change. In a batch it only notes that there is something to write, so the true
// it returns there does not yet mean saved.
bool SettingsStore::Finish() {
  if (batchDepth_ > 0) {
    batchDirty_ = true;
    return true;
  }
  if (Persist()) return true;
  Revert();
  return false;
}

// Writes the whole tree as one file. It leaves the tree alone on failure and only sets
// writeError_; taking the change back is up to Finish and CommitBatch, as Load needs to keep what
// it read.
bool SettingsStore::Persist() {
  if (path_.empty()) {
    writeError_ = "the store is tied to no file";
    return false;
  }
  if (!writable_) {
    writeError_ = path_ + " is left as it was found at start";
    return false;
  }
  std::string text;
  if (!TextWithin(kMaxFileBytes, text)) {
    // The next start would refuse such a file.
    writeError_ = "the settings would take more than 16 MB, more than a settings file may hold; " + path_ +
                  " is left as it was";
    return false;
  }
  if (!ReplaceSettingsFile(path_, text, writeError_)) {
    // Kept apart before the path is put in front, because LoadMessage wants the bare reason.
    replaceError_ = writeError_;
    writeError_ = path_ + " cannot be written: " + writeError_;
    return false;
  }
  writeError_.clear();
  // The file now matches the tree, so the snapshot is dropped and the next change takes a new one.
  saved_ = Tree{};
  changed_ = false;
  return true;
}

std::string SettingsStore::ToText() const {
  std::string out;
  // The largest size_t stands for no limit, so the result needs no check.
  TextWithin(static_cast<size_t>(-1), out);
  return out;
}

// Writes the tree in the form the Parser reads, one section per key with its full path, parents
// before their subkeys. False once the text exceeds limit; out is then cut short and must not be
// used.
bool SettingsStore::TextWithin(size_t limit, std::string& out) const {
  out = kHeader;
  out += "\n";
  std::vector<size_t> chain;  // a key and its parents up to the top
  for (size_t at = 1; at < keys_.keys.size(); ++at) {
    const Key& key = keys_.keys[at];
    // The first test keeps the subtraction in the second from wrapping round. Each section repeats
    // its whole path, so deeply nested keys could make the text far larger than the tree.
    if (key.pathSize > limit || out.size() > limit - key.pathSize) return false;  // before the path is built
    chain.clear();
    for (size_t k = at; k != 0; k = keys_.keys[k].parent) chain.push_back(k);
    const Key& top = keys_.keys[chain.back()];
    // A path that would read as something else gets the root written before it.
    const std::string_view root = kRootPrefix.substr(0, kRootPrefix.size() - 1);  // "hkey_current_user"
    // KeyPath would take a leading "-" for a deletion and strip a leading root name. With the root
    // written in front it strips just that one, and the key's own name survives.
    const bool needsRoot = top.name[0] == '-' || FoldNameCase(top.name).compare(0, root.size(), root) == 0;
    out += needsRoot ? "\n[HKEY_CURRENT_USER\\" : "\n[";
    // The chain runs from the key upwards, so it is written from its end: with Kova first and
    // Software second this gives "Software\Kova", and no "\" follows the last name.
    for (size_t i = chain.size(); i-- > 0;) {
      out += keys_.keys[chain[i]].name;
      if (i) out += '\\';
    }
    out += "]\n";
    for (const RegValue& value : key.values) {
      const std::string name = value.name.empty() ? "@" : QuotedRegText(value.name);
      switch (value.type) {
        case RegType::String:
          out += name + "=" + QuotedRegText(value.text) + "\n";
          break;
        case RegType::Dword: {
          char digits[16];
          // 150 is written as "dword:00000096", always eight digits, which is the most that
          // ParseValue accepts.
          std::snprintf(digits, sizeof digits, "%08x", value.dword);
          out += name + "=dword:" + digits + "\n";
          break;
        }
        case RegType::Binary:
          AppendHex(out, name + "=hex:", value.bytes);
          break;
        case RegType::None:
          // Reading "hex(0):" gives type None again, so a value marked unreadable keeps that mark
          // over later starts and is not mistaken for an absent one.
          AppendHex(out, name + "=hex(0):", value.bytes);
          break;
      }
      if (out.size() > limit) return false;
    }
  }
  // Needed besides the test in the loop, which does not run for a key without values.
  return out.size() <= limit;
}

}  // namespace ostrevia
