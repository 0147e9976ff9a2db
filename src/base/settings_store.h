#pragma once
// The settings store: a registry of keys holding named, typed values, kept in one text file in the
// Windows .reg export syntax. Key paths are written from the user's root with "\" separators, with or
// without a leading "\" ("\Software\Kova\Ostrevia\Settings\Preferences"). Key and value names compare
// without regard to letter case and keep the case they were created with.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrevia {

// None is the registry's type-less value; a value whose data cannot be read is kept as one, so that
// its name stays and every typed read of it fails.
enum class RegType { String, Dword, Binary, None };

struct RegValue {
  std::string name;
  RegType type = RegType::String;
  std::string text;            // RegType::String (UTF-8 in memory)
  uint32_t dword = 0;          // RegType::Dword
  std::vector<uint8_t> bytes;  // RegType::Binary and RegType::None
};

class MessageTable;

// What the load of a settings file found, for a message in the program's language; LoadError() tells
// the same in English (the command line's texts).
struct SettingsLoadProblem {
  enum Kind {
    kNone,
    kUnreadable,  // the file cannot be read: it is left as it is and the settings are not saved
    kUnusable,    // empty or oversized: moved aside whole (kept), or left where it was
    kDamaged,     // some lines could not be read: a copy kept beside it and the file rewritten
  };
  Kind kind = kNone;
  std::string reason;                  // kUnreadable: the system's reason
  bool empty = false;                  // kUnusable: the file was empty, not oversized
  std::string kept;                    // the damaged file's new name or copy; "" when none was kept
  size_t damagedLines = 0;             // kDamaged
  std::vector<size_t> firstLines;      // kDamaged: the first few of them, by number
  std::string rewriteError;            // kDamaged: why the file could not be rewritten, "" when it was
};

class SettingsStore {
 public:
  // A settings file holds at most this many bytes: the reader refuses a larger file and the writer
  // refuses to write one.
  static constexpr size_t kMaxFileBytes = 16u << 20;

  // Loads the store from filePath. A missing file is an empty store. In a damaged file every line that
  // reads is kept; a value whose data cannot be read keeps its name with no type (RegType::None), so
  // that its setting takes the fallback of a failed read; other unreadable lines are left out. A copy
  // of the file is kept beside it (".damaged" suffix) and the file is rewritten with what was read, so
  // the damage is found and told once. An empty or oversized file is moved aside whole and the store
  // starts empty. LoadError() tells what happened. The temporary files that a write killed half-way
  // left beside the file (of this version or an earlier one) are removed first.
  explicit SettingsStore(std::string filePath);

  // $OSTREVIA_CONFIG_DIR/ostrevia.reg when that variable is set, else
  // ${XDG_CONFIG_HOME:-~/.config}/ostrevia/ostrevia.reg.
  static std::string DefaultPath();

  const std::string& FilePath() const { return path_; }
  const std::string& LoadError() const { return loadError_; }
  const SettingsLoadProblem& LoadProblem() const { return loadProblem_; }
  // What the load found, in the texts of the main window's message table ("" when nothing).
  std::string LoadMessage(const MessageTable& texts) const;
  // True when the file was found damaged at load, whatever could be kept of it.
  bool FoundDamage() const { return foundDamage_; }
  // Why the last write that returned false failed.
  const std::string& WriteError() const { return writeError_; }

  bool KeyExists(std::string_view keyPath) const;
  // Creates the key and its parents when missing; false when the file cannot be written.
  bool CreateKey(std::string_view keyPath);
  std::vector<std::string> SubkeyNames(std::string_view keyPath) const;
  // Value names of the key in stored order; empty when the key is missing.
  std::vector<std::string> ValueNames(std::string_view keyPath) const;

  std::optional<RegValue> ReadValue(std::string_view keyPath, std::string_view name) const;
  // Typed reads: nullopt when the key or value is missing or the stored type differs.
  std::optional<int32_t> ReadInteger(std::string_view keyPath, std::string_view name) const;
  std::optional<bool> ReadBool(std::string_view keyPath, std::string_view name) const;
  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view name) const;
  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view keyPath, std::string_view name) const;

  // Writes create the key when missing. Each write replaces the file atomically unless a batch is
  // open; false when the file cannot be written (the value stays unwritten in memory too).
  bool WriteInteger(std::string_view keyPath, std::string_view name, int32_t value);
  bool WriteBool(std::string_view keyPath, std::string_view name, bool value);
  bool WriteString(std::string_view keyPath, std::string_view name, std::string_view value);
  bool WriteBinary(std::string_view keyPath, std::string_view name, const std::vector<uint8_t>& value);
  bool DeleteValue(std::string_view keyPath, std::string_view name);

  // A batch collects the writes of one operation into one atomic replace of the file.
  void BeginBatch();
  bool CommitBatch();  // false when the file cannot be written; memory then reverts to the file's state

  // The store read from the text of a settings file, tied to no file (writes fail); it holds what
  // reads, and error tells which lines could not be read ("" when all did). For checks and fuzzing.
  static SettingsStore FromText(std::string_view fileText, std::string* error);
  // The settings file text of the store as it is in memory.
  std::string ToText() const;

 private:
  struct Key {
    std::string name;  // the key's own name as created ("" for the root)
    size_t parent = 0;
    size_t pathSize = 0;  // length of the display path from the root
    std::vector<RegValue> values;
  };
  // keys[0] is the root, which holds keys only; parents precede their subkeys. The two indexes are
  // shared by all keys, so that a key costs little more than its name.
  struct Tree {
    std::vector<Key> keys = std::vector<Key>(1);
    std::unordered_map<std::string, size_t> keyAt;    // IndexName(parent, folded name) -> key
    std::unordered_map<std::string, size_t> valueAt;  // IndexName(key, folded value name) -> its place in values
  };
  struct Damage;
  static constexpr size_t kNoKey = static_cast<size_t>(-1);

  SettingsStore() = default;
  static size_t FindIn(const Tree& tree, std::string_view keyPath);          // kNoKey when missing
  static size_t FindOrCreateIn(Tree& tree, std::string_view keyPath);        // with its missing parents
  static void SetIn(Tree& tree, size_t at, RegValue value);                // replaces in place or appends
  static void ParseInto(std::string_view fileText, Tree& tree, Damage& damage);
  // The file text, or false when it would be longer than limit bytes (out then holds a part of it).
  bool TextWithin(size_t limit, std::string& out) const;
  bool PutValue(std::string_view keyPath, RegValue value);
  void BeforeChange();  // keeps what the file holds, to go back to when the change cannot be written
  void Revert();        // back to what the file holds
  bool Finish();        // after a change: persist it, or revert memory when the file cannot be written
  bool Persist();
  void Load();

  std::string path_;
  std::string loadError_;
  SettingsLoadProblem loadProblem_;
  std::string replaceError_;  // the reason of the last failed replace of the file
  int batchDepth_ = 0;
  bool batchDirty_ = false;
  std::string writeError_;
  bool foundDamage_ = false;
  bool writable_ = true;  // false when the file exists but could not be read, or no copy of its damage kept
  Tree keys_;              // what the program sees
  Tree saved_;             // what the file holds, while keys_ holds changes not yet written
  bool changed_ = false;   // saved_ is taken
};

// Letter case folding for key and value names: ASCII, Latin-1 and Latin Extended-A letters of UTF-8
// text ("COMUNICAÇÃO" folds to "comunicação"); other bytes are kept.
std::string FoldNameCase(std::string_view name);
bool NamesEqual(std::string_view a, std::string_view b);
// A value or name as the settings file writes it: in double quotes, with \, ", line ends and NUL escaped.
std::string QuotedRegText(std::string_view text);

}  // namespace ostrevia
