/*
 * Checks a registry-like store of keys and typed values that lives in one text file. Most tests
 * write through a SettingsStore, or plant the file's text by hand, then open a store on the same
 * path, so that what they compare has passed through the disk. The fixture gives them a scratch
 * folder and a path in it; tests that loop over cases of damaged or unreadable files empty that
 * folder before each case. The tests of failed writes share one helper, which takes a fault as a
 * pair of actions, one to cause it and one to undo it. Some faults change limits of the whole
 * process, so their undo has to run before anything else opens or writes files.
 */
#include "base/settings_store.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
using fixture::ReadText;
using fixture::WriteText;

// Sorted because directory_iterator gives entries in no set order, and callers compare the result
// with fixed lists. Hidden files are listed too, so a forgotten temporary file shows up whatever
// its name.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture object for each test, so tests cannot see each other's files.
// The settings file does not exist until a test writes it or a store creates it.
class SettingsStoreTest : public testing::Test {
 protected:
  // The scratch folder is removed even when a test left it read-only.
  fixture::ScratchFolder scratch_;
  // Members are initialised in the order they are declared: scratch_ has to come before folder_,
  // and folder_ before path_.
  const fs::path folder_ = scratch_.Path();
  const std::string path_ = (folder_ / "ostrevia.reg").string();
};

// Begins with a backslash, while other paths in these tests do not; both forms name the same key.
constexpr const char* kPrefs = "\\Software\\Kova\\Ostrevia\\Settings\\Preferences";

// Compares the whole file, which pins the order as well as the syntax: parent keys get sections of
// their own before their children, and values stand in the order they were written.
TEST_F(SettingsStoreTest, WritesTheRegistryExportSyntax) {
  SettingsStore store(path_);
  // A dword is padded to eight lower-case hex digits: 0xFFFFFF becomes 00ffffff.
  ASSERT_TRUE(store.WriteInteger(kPrefs, "Graph", 0xFFFFFF));
  ASSERT_TRUE(store.WriteString(kPrefs, "Baud", "9600"));
  // Quotes and backslashes must be escaped in the name as well as in the data, or the reader would
  // end the text too early.
  ASSERT_TRUE(store.WriteString(kPrefs, "Caminho \"x\"", "C:\\Programas\\Murlen\\config.exe"));
  ASSERT_TRUE(store.WriteBinary(kPrefs, "Window Size", {0x1c, 0xc7, 0x71, 0x1c, 0xc7, 0x71, 0x7c, 0x3f}));
  // No leading backslash here, yet the key lands under the Settings section already there. -1 is
  // stored as its 32-bit two's complement pattern, ffffffff.
  ASSERT_TRUE(store.WriteInteger("Software\\Kova\\Ostrevia\\Settings\\Debug", "Enabled", -1));
  EXPECT_EQ(ReadText(path_),
            "Windows Registry Editor Version 5.00\n"
            "\n[Software]\n"
            "\n[Software\\Kova]\n"
            "\n[Software\\Kova\\Ostrevia]\n"
            "\n[Software\\Kova\\Ostrevia\\Settings]\n"
            "\n[Software\\Kova\\Ostrevia\\Settings\\Preferences]\n"
            "\"Graph\"=dword:00ffffff\n"
            "\"Baud\"=\"9600\"\n"
            "\"Caminho \\\"x\\\"\"=\"C:\\\\Programas\\\\Murlen\\\\config.exe\"\n"
            "\"Window Size\"=hex:1c,c7,71,1c,c7,71,7c,3f\n"
            "\n[Software\\Kova\\Ostrevia\\Settings\\Debug]\n"
            "\"Enabled\"=dword:ffffffff\n");
}

TEST_F(SettingsStoreTest, ValuesSurviveReopening) {
  std::vector<uint8_t> longBinary;
  // 300 bytes cover every byte value, since the cast wraps 256 to 0, and make about 900 characters
  // of hex, far more than one line may hold.
  for (int i = 0; i < 300; ++i) longBinary.push_back(static_cast<uint8_t>(i));
  // The length 11 is given because the text holds a NUL before its last letter; without it the
  // string would stop at "e". The same text serves as name and as data, so both escapings are
  // tested.
  const std::string awkward = std::string("a\\b\"c\nd\re\0f", 11) + " Rótulo €";
  {
    SettingsStore store(path_);
    ASSERT_TRUE(store.WriteString(kPrefs, awkward, awkward));
    ASSERT_TRUE(store.WriteString(kPrefs, "", "default value"));
    // INT32_MIN has only the sign bit set, so it shows whether the dword is turned back into a
    // signed number.
    ASSERT_TRUE(store.WriteInteger(kPrefs, "Min", INT32_MIN));
    ASSERT_TRUE(store.WriteBinary(kPrefs, "Empty", {}));
    ASSERT_TRUE(store.WriteBinary(kPrefs, "Long", longBinary));
  }
  const SettingsStore store(path_);
  EXPECT_EQ(store.LoadError(), "");
  EXPECT_EQ(store.ReadString(kPrefs, awkward), awkward);
  EXPECT_EQ(store.ReadString(kPrefs, ""), "default value");
  EXPECT_EQ(store.ReadInteger(kPrefs, "Min"), INT32_MIN);
  EXPECT_EQ(store.ReadBinary(kPrefs, "Empty"), std::vector<uint8_t>{});
  EXPECT_EQ(store.ReadBinary(kPrefs, "Long"), longBinary);
  // Names come back in the order they were written, not sorted.
  EXPECT_EQ(store.ValueNames(kPrefs), (std::vector<std::string>{awkward, "", "Min", "Empty", "Long"}));
  // The vector the lambda returns lives until the loop ends, because the range-for binds it to a
  // reference. getline drops the line break, so the limit of 80 counts only the visible
  // characters.
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(ReadText(path_));
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }())
    EXPECT_LE(line.size(), 80u) << "long binary data wraps: " << line;
}

// Each file here must load with an empty LoadError: these spellings are valid input, not damage
// that was salvaged.
TEST_F(SettingsStoreTest, ReadsOtherSpellingsOfTheSyntax) {
  struct Case {
    const char* what;
    std::string file;
    std::function<void(const SettingsStore&)> check;
  };
  // Ends its lines with CR LF, while several cases go on with bare LF, so one file can mix both.
  const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
  // FF FE is the byte-order mark of little-endian UTF-16, so the low byte of each unit comes
  // first.
  std::string utf16 = "\xFF\xFE";
  // Widens the text to UTF-16 by putting a zero byte after each character. That is right for ASCII
  // only; the two UTF-8 bytes C3 A7 are handled apart, C3 dropped and A7 turned into E7, giving E7
  // 00. Another non-ASCII letter would need its own handling.
  for (char c : std::string("Windows Registry Editor Version 5.00\r\n[A]\r\n\"N\"=\"\xC3\xA7\"\r\n")) {
    if (static_cast<unsigned char>(c) == 0xC3) continue;  // "ç" is U+00E7: one UTF-16 unit
    utf16 += static_cast<unsigned char>(c) == 0xA7 ? '\xE7' : c;
    utf16 += '\0';
  }
  const Case cases[] = {
      {"CR LF, comments, root prefix", header + "; a comment\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"V\"=dword:FF\r\n",
       [](const SettingsStore& s) { EXPECT_EQ(s.ReadInteger("Software\\X", "V"), 255); }},
      {"hex continued on the next lines", header + "[K]\n\"B\"=hex:01,02,\\\n  03,\\\n  04\n",
       [](const SettingsStore& s) { EXPECT_EQ(s.ReadBinary("K", "B"), (std::vector<uint8_t>{1, 2, 3, 4})); }},
      {"text and dword in hex", header + "[K]\n\"S\"=hex(1):4f,00,6b,00,00,00\n\"E\"=hex(2):41,00\n\"D\"=hex(4):01,02,00,00\n",
       [](const SettingsStore& s) {
         // 4f,00,6b,00 is "Ok" in UTF-16, low byte first; the closing 00,00 is a terminator and
         // must not become part of the string.
         EXPECT_EQ(s.ReadString("K", "S"), "Ok");
         // 41,00 has no terminator, and the text still reads whole.
         EXPECT_EQ(s.ReadString("K", "E"), "A");
         // Low byte first: 01 + 02 * 256 = 513, which is 0x201.
         EXPECT_EQ(s.ReadInteger("K", "D"), 0x201);
       }},
      {"the largest hex value type is kept as bytes", header + "[K]\n\"b\"=hex(ffffffff):00\n\"c\"=hex(7fffffff):01\n",
       [](const SettingsStore& s) {
         // ffffffff is the largest type number that 32 bits hold; one the store has no type for
         // must still keep its bytes.
         EXPECT_EQ(s.ReadBinary("K", "b"), std::vector<uint8_t>{0});
         EXPECT_EQ(s.ReadBinary("K", "c"), std::vector<uint8_t>{1});
       }},
      {"default value and blanks around =", header + "[K]\n@ = \"d\"\n\"x\" =  dword:00000001 \n",
       [](const SettingsStore& s) {
         // "@" is the file's spelling of the value whose name is empty.
         EXPECT_EQ(s.ReadString("K", ""), "d");
         EXPECT_EQ(s.ReadInteger("K", "x"), 1);
       }},
      {"a key repeated later adds to the first", header + "[K]\n\"a\"=\"1\"\n[L]\n[k]\n\"b\"=\"2\"\n\"A\"=\"3\"\n",
       [](const SettingsStore& s) {
         // [k] is the same key as [K], and "A" the same value as "a": the later data wins, while
         // the first spelling and position stay.
         EXPECT_EQ(s.ValueNames("K"), (std::vector<std::string>{"a", "b"}));
         EXPECT_EQ(s.ReadString("K", "a"), "3");
       }},
      {"UTF-16 with byte-order mark", utf16, [](const SettingsStore& s) { EXPECT_EQ(s.ReadString("A", "N"), "ç"); }},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + header + "[K]\n",
       [](const SettingsStore& s) { EXPECT_TRUE(s.KeyExists("K")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(path_, c.file);
    const SettingsStore store(path_);
    EXPECT_EQ(store.LoadError(), "");
    c.check(store);
  }
}

// The first spelling written is the one that is kept and listed; lookups and later writes match it
// in any letter case, accented letters included.
TEST_F(SettingsStoreTest, NamesIgnoreLetterCaseAndKeepTheirOwn) {
  SettingsStore store(path_);
  ASSERT_TRUE(store.WriteString("\\Software\\Kova\\Comunicação", "Rótulo", "a"));
  // Names the key and value of the line before in capitals, so it replaces "a" with "b" and adds
  // nothing.
  ASSERT_TRUE(store.WriteString("SOFTWARE\\KOVA\\COMUNICAÇÃO", "RÓTULO", "b"));
  // Œ and Š lie outside Latin-1, so a case table that covered only that range would miss them.
  ASSERT_TRUE(store.WriteString("software\\kova\\comunicação", "Œuvre Š", "c"));
  EXPECT_EQ(store.SubkeyNames("\\software\\KOVA"), std::vector<std::string>{"Comunicação"});
  EXPECT_EQ(store.ValueNames("\\Software\\Kova\\COMUNICAçãO"), (std::vector<std::string>{"Rótulo", "Œuvre Š"}));
  EXPECT_EQ(store.ReadString("Software\\Kova\\Comunicação", "rótulo"), "b");
  EXPECT_EQ(store.ReadString("Software\\Kova\\Comunicação", "œUVRE š"), "c");
  // Only case is ignored, not accents: "o" does not match "ó".
  EXPECT_FALSE(store.ReadString("Software\\Kova\\Comunicação", "rotulo").has_value());
  EXPECT_TRUE(NamesEqual("Linha Pontilhada", "LINHA PONTILHADA"));
  // Their codes, D7 and F7, differ by 0x20 just as the Latin-1 capitals around them differ from
  // their small letters, so a rule that merely adds 0x20 would wrongly pair them.
  EXPECT_FALSE(NamesEqual("×", "÷"));  // not letters
  EXPECT_EQ(SettingsStore(path_).ValueNames("Software\\Kova\\Comunicação"),
            (std::vector<std::string>{"Rótulo", "Œuvre Š"}));
}

// A read of the wrong type gives an empty result and converts nothing, so a caller can fall back
// to its default.
TEST_F(SettingsStoreTest, TypedReadsRefuseOtherTypes) {
  SettingsStore store(path_);
  ASSERT_TRUE(store.WriteString("K", "Text", "1"));
  ASSERT_TRUE(store.WriteInteger("K", "Seven", 7));
  // These are the very bytes of a dword 1, yet the value's type is binary, so ReadInteger refuses
  // it.
  ASSERT_TRUE(store.WriteBinary("K", "Bytes", {1, 0, 0, 0}));
  EXPECT_FALSE(store.ReadInteger("K", "Text"));
  EXPECT_FALSE(store.ReadBool("K", "Text"));
  EXPECT_FALSE(store.ReadInteger("K", "Bytes"));
  EXPECT_FALSE(store.ReadString("K", "Seven"));
  EXPECT_FALSE(store.ReadBinary("K", "Seven"));
  EXPECT_EQ(store.ReadBool("K", "Seven"), true);  // any non-zero integer reads true
  EXPECT_FALSE(store.ReadInteger("Missing", "Seven"));
  EXPECT_TRUE(store.ValueNames("Missing").empty());
  // The result tells whether a value was there to remove: true for the first call, in another
  // letter case, and false for the second.
  EXPECT_TRUE(store.DeleteValue("K", "seven"));
  EXPECT_FALSE(store.DeleteValue("K", "Seven"));
  EXPECT_EQ(SettingsStore(path_).ValueNames("K"), (std::vector<std::string>{"Text", "Bytes"}));
}

// Within a batch, writes change memory at once and the file only at CommitBatch.
TEST_F(SettingsStoreTest, ABatchReplacesTheFileOnceAtTheEnd) {
  SettingsStore store(path_);
  ASSERT_TRUE(store.WriteInteger("K", "A", 1));
  const std::string before = ReadText(path_);
  store.BeginBatch();
  // True here means only that memory took the value; whether it reaches the disk is CommitBatch's
  // answer.
  EXPECT_TRUE(store.WriteInteger("K", "A", 2));
  EXPECT_TRUE(store.WriteString("K", "B", "x"));
  EXPECT_EQ(ReadText(path_), before);
  // Reads see the pending value before it is on disk.
  EXPECT_EQ(store.ReadInteger("K", "A"), 2);
  EXPECT_TRUE(store.CommitBatch());
  const SettingsStore reopened(path_);
  EXPECT_EQ(reopened.ReadInteger("K", "A"), 2);
  EXPECT_EQ(reopened.ReadString("K", "B"), "x");
}

// A way to make the file impossible to replace, and to undo it.
struct WriteFault {
  const char* what;
  // Run after the store has made its file, so the fault hits a replacement and not the first
  // write.
  std::function<void()> apply;
  // Has to restore things fully: the checks that follow read files, and the next fault starts in
  // the same process.
  std::function<void()> undo;
};

// A write that cannot replace the file leaves the old file whole and memory as the file is.
void ExpectAFailedWriteKeepsTheOldFileAndMemory(const std::string& path, const WriteFault& fault) {
  SCOPED_TRACE(fault.what);
  const fs::path folder = fs::path(path).parent_path();
  // The run before leaves A and C in the file when the path is shared, and this one counts on
  // finding only what it writes.
  fs::remove(path);
  SettingsStore store(path);
  ASSERT_TRUE(store.WriteInteger("K", "A", 1));
  const std::string before = ReadText(path);
  // Larger than the 4096 bytes that the file size fault allows, while the file with only A fits.
  // That write therefore fails on its way and not at the start.
  const std::string big(10000, 'x');
  // From here to undo, results are only stored. The checks wait until the fault is gone, because
  // they read files themselves and would fail under it for their own reasons.
  fault.apply();
  const bool single = store.WriteString("K", "Big", big);
  // Taken before the batch, whose own failure could replace the message.
  const std::string why = store.WriteError();
  store.BeginBatch();
  // Goes in together with the big value, so the failed commit has to take back both: A returns to
  // 1 and Big disappears.
  store.WriteInteger("K", "A", 2);
  store.WriteString("K", "Big", big);
  const bool batch = store.CommitBatch();
  fault.undo();
  EXPECT_FALSE(single);
  EXPECT_FALSE(batch);
  EXPECT_NE(why.find(path), std::string::npos) << why;
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"ostrevia.reg"});  // no temporary file left
  EXPECT_EQ(store.ReadInteger("K", "A"), 1);
  EXPECT_FALSE(store.ReadString("K", "Big"));
  // The reopened file lists A and C but not Big, so nothing of the refused writes is carried into
  // the next good one.
  ASSERT_TRUE(store.WriteInteger("K", "C", 3));  // once the fault is gone, the store goes on
  EXPECT_EQ(SettingsStore(path).ValueNames("K"), (std::vector<std::string>{"A", "C"}));
}

// Faults that can be made by any user, root too.
TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileAndMemory) {
  // A folder of its own, one level down, can be renamed away by the last fault, and holds nothing
  // but the store's file when its entries are listed.
  const fs::path storeFolder = folder_ / "store";
  const fs::path movedFolder = folder_ / "moved";
  fs::create_directory(storeFolder);
  // These limits bind the whole process, later tests included, so the old values are kept. Only
  // the soft limit is changed: a process without privileges may raise that again up to the hard
  // limit, but could not raise a lowered hard limit.
  rlimit savedSize{}, savedFiles{};
  getrlimit(RLIMIT_FSIZE, &savedSize);
  getrlimit(RLIMIT_NOFILE, &savedFiles);
  const WriteFault faults[] = {
      {"full disk (file size limit)",
       [&] {
         // Passing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
         // lets the write fail with an error that the store can report.
         signal(SIGXFSZ, SIG_IGN);
         rlimit limit = savedSize;
         limit.rlim_cur = 4096;
         // A failed ASSERT in a lambda leaves only the lambda; the helper goes on.
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
       },
       [&] { setrlimit(RLIMIT_FSIZE, &savedSize); }},
      {"no file can be opened",
       [&] {
         // dup returns the lowest free descriptor number. The limit is one above the highest
         // number allowed, so setting it to that number stops each new open while the descriptors
         // in use go on working: with 0 to 4 open, dup gives 5, and a limit of 5 permits no more.
         const int lowestFree = dup(0);
         close(lowestFree);
         rlimit limit = savedFiles;
         limit.rlim_cur = static_cast<rlim_t>(lowestFree);
         ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
       },
       [&] { setrlimit(RLIMIT_NOFILE, &savedFiles); }},
      {"a file where the folder should be",
       [&] {
         // Moved, not deleted, so the old file is still there to compare after undo.
         fs::rename(storeFolder, movedFolder);
         WriteText(storeFolder.string(), "not a folder");
       },
       [&] {
         // The plain file has to go first: a folder cannot be renamed onto a file.
         fs::remove(storeFolder);
         fs::rename(movedFolder, storeFolder);
       }},
  };
  for (const auto& fault : faults)
    ExpectAFailedWriteKeepsTheOldFileAndMemory((storeFolder / "ostrevia.reg").string(), fault);
}

TEST_F(SettingsStoreTest, AReadOnlyFolderKeepsTheOldFileAndMemory) {
  // Takes the folder as a parameter because an ordinary user runs it on the fixture's folder and
  // root's child process on another. Without write permission on the folder, no file can be
  // created in it or renamed over another.
  const auto check = [](const fs::path& folder) {
    ExpectAFailedWriteKeepsTheOldFileAndMemory(
        (folder / "ostrevia.reg").string(),
        {"read-only folder", [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
         [&] { fs::permissions(folder, fs::perms::owner_all); }});
  };
  if (geteuid() != 0) return check(folder_);
  // Permissions do not bind root: the check runs in a child that has become nobody, in a folder of its own.
  constexpr uid_t kNobody = 65534;
  const fs::path folder = folder_ / "nobody";
  fs::create_directory(folder);
  // The child has to pass through this folder to reach its own; the execute bit allows that
  // without letting others list it.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::others_exec);
  // Only a folder's owner, or root, may change its permissions, and the check does so as nobody.
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  // The identity is given up in a child because it cannot be taken back; the parent has to stay
  // root for the tests that follow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters: once the user id is changed, the process may no longer change its groups.
    // The setres calls set the saved ids too, so root cannot be regained.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ADD_FAILURE() << "cannot become nobody: " << std::strerror(errno);
      ::_exit(1);
    }
    // Tells a closed parent folder apart from a fault of the store, which would otherwise look the
    // same. The child leaves by _exit, which skips destructors, so it neither deletes the scratch
    // folder the parent still uses nor runs the remaining tests.
    if (::access(folder.c_str(), W_OK) != 0) {
      ADD_FAILURE() << "nobody cannot write to " << folder << " (is the temporary folder closed to others?)";
      ::_exit(1);
    }
    check(folder);
    // What failed was printed by the child as it happened.
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  // Failures recorded in the child stay in its copy of memory, so the exit status is what brings
  // them here. WIFEXITED comes first because a child ended by a signal has no exit code.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check run as nobody failed (status " << status
                                                             << ")";
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeCreatedRefusesWrites) {
  // A plain file in the middle of the path stops folders from being made below it, for root as
  // well.
  WriteText(folder_ / "plain", "not a folder");
  SettingsStore store((folder_ / "plain" / "sub" / "ostrevia.reg").string());
  EXPECT_FALSE(store.CreateKey("\\Software\\Kova\\Ostrevia"));
  // The refused key must not stay in memory, or reads would show something that was never stored.
  EXPECT_FALSE(store.KeyExists("\\Software\\Kova\\Ostrevia"));
  EXPECT_FALSE(store.WriteInteger("K", "A", 1));
  EXPECT_FALSE(store.ReadInteger("K", "A"));
}

TEST_F(SettingsStoreTest, CreatesItsFolderPrivately) {
  // Neither level exists yet, so the store has to create both.
  const fs::path nested = folder_ / "a" / "b";
  SettingsStore store((nested / "ostrevia.reg").string());
  ASSERT_TRUE(store.CreateKey("\\Software\\Kova\\Ostrevia"));
  // Mode 0700 for the folder and 0600 for the file: others can neither list nor read the settings.
  EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(nested / "ostrevia.reg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A write killed half-way left its temporary file: the next start removes it, in the names of this
// version and of the earlier ones, and nothing else; a planted link is not followed.
TEST_F(SettingsStoreTest, AKilledWritesTemporaryFileGoesAtTheNextStart) {
  WriteText(path_, "Windows Registry Editor Version 5.00\n\n[K]\n\"A\"=dword:00000001\n");
  WriteText((folder_ / "victim").string(), "keep");
  const struct {
    // Length alone does not decide: "backup" has six characters after the dot, like "Xa9QzL", and
    // stays.
    const char* name;
    // Made as a link to the victim file. These carry temporary names too, but only regular files
    // are removed.
    bool link;
    bool removed;
  } entries[] = {
      {"ostrevia.reg.tmp-0123456789abcdef", false, true},
      {"ostrevia.reg.Xa9QzL", false, true},  // an earlier version's temporary name
      {"ostrevia.reg.0k7BTe", false, true},
      {"ostrevia.reg.damaged", false, false},
      {"ostrevia.reg.damaged.1", false, false},
      {"ostrevia.reg.backup", false, false},  // a word the user chose, not a temporary name
      {"ostrevia.reg.bak", false, false},
      {"outro.reg.Xa9QzL", false, false},
      {"ostrevia.reg.Zz9Yy8", true, false},
      {"ostrevia.reg.tmp-1111111111111111", true, false},
  };
  for (const auto& entry : entries) {
    const fs::path path = folder_ / entry.name;
    if (entry.link)
      fs::create_symlink(folder_ / "victim", path);
    else
      WriteText(path.string(), "Windows Registry Ed");
  }
  // Opening is enough to clean up; the store is const and writes no value.
  const SettingsStore store(path_);
  EXPECT_EQ(store.ReadInteger("K", "A"), 1);
  EXPECT_EQ(store.LoadError(), "");
  // symlink_status looks at the link itself; plain exists would follow it and tell of the victim
  // instead.
  for (const auto& entry : entries)
    EXPECT_EQ(fs::exists(fs::symlink_status(folder_ / entry.name)), !entry.removed) << entry.name;
  EXPECT_EQ(ReadText((folder_ / "victim").string()), "keep");
}

// Every line that reads is kept, the file is copied aside once and rewritten with what was read.
TEST_F(SettingsStoreTest, ADamagedFileKeepsWhatReadsAndACopyOfItself) {
  const std::string header = "Windows Registry Editor Version 5.00\n";
  const std::string good = "[K]\n\"A\"=dword:00000001\n";
  const struct {
    const char* what;
    std::string text;
    // Only part of the message, searched for within LoadError. At most three lines are quoted
    // there; with four bad ones the rest becomes "and 1 more".
    const char* reason;
    // An unreadable key line drops the values below it up to the next readable key line: after
    // "[L", C is lost, while D under the later "[L]" stays.
    std::vector<std::string> keptInK, keptInL;  // the value names that stay in K and L
    // When the name reads but its data does not, the value stays listed with type None. This holds
    // even if an earlier line gave it good data, as with A and "dword:".
    std::vector<std::string> typeless;         // those of them whose data could not be read
  } cases[] = {
      {"unknown type", header + good + "\"Note\"=qword:5\n\"B\"=\"x\"\n", "line 4: \"Note\": unknown value type",
       {"A", "Note", "B"}, {}, {"Note"}},
      {"no header", good + "[L]\n\"C\"=\"y\"\n", "line 1: no \"Windows Registry Editor Version 5.00\" header", {"A"},
       {"C"}, {}},
      {"another header in its place", "REGEDIT4\n" + good,
       "1 line could not be read (line 1: no \"Windows Registry Editor Version 5.00\" header)", {"A"}, {}, {}},
      {"value before any key", header + "\"Z\"=dword:00000001\n" + good, "line 2: value outside a key", {"A"}, {}, {}},
      {"unterminated text", header + good + "\"T\"=\"abc\n\"B\"=\"x\"\n", "line 4: \"T\": unreadable text value",
       {"A", "T", "B"}, {}, {"T"}},
      {"dword too long", header + good + "\"D\"=dword:123456789\n", "line 4: \"D\": unreadable dword value",
       {"A", "D"}, {}, {"D"}},
      {"no = after the name", header + good + "\"E\" dword:00000001\n", "line 4: \"E\": no \"=\" after the value name",
       {"A", "E"}, {}, {"E"}},
      {"a readable value made unreadable later", header + good + "\"A\"=dword:\n", "line 4: \"A\": unreadable dword",
       {"A"}, {}, {"A"}},
      {"broken hex over two lines", header + good + "\"H\"=hex:01,\\\n  0g\n\"B\"=\"x\"\n",
       "line 4: \"H\": unreadable hex data", {"A", "H", "B"}, {}, {"H"}},
      {"hex continued past the end", header + good + "\"H\"=hex:01,\\\n", "line 4: \"H\": unreadable hex data",
       {"A", "H"}, {}, {"H"}},
      {"unterminated name", header + good + "\"N=dword:00000001\n", "line 4: unterminated value name", {"A"}, {}, {}},
      {"stray line", header + good + "Graph=1\n\"B\"=\"x\"\n", "line 4: neither a key nor a value", {"A", "B"}, {},
       {}},
      {"unterminated key loses its values only", header + good + "[L\n\"C\"=\"y\"\n[L]\n\"D\"=\"z\"\n",
       "line 4: unterminated key line", {"A"}, {"D"}, {}},
      {"a key deletion", header + good + "[-L]\n\"C\"=\"y\"\n", "line 4: key deletions are not settings", {"A"}, {},
       {}},
      {"several lines", header + good + "x\ny\n\"B\"=\"x\"\nz\nw\n",
       "4 lines could not be read (line 4: neither a key nor a value; line 5: neither a key nor a value; line 7: "
       "neither a key nor a value; and 1 more)",
       {"A", "B"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy left by the case before would push this one's copy to another name.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    WriteText(path_, c.text);
    // Opening does all of the recovery: it reads what it can, keeps the copy and rewrites the
    // file.
    const SettingsStore store(path_);
    EXPECT_TRUE(store.FoundDamage());
    EXPECT_NE(store.LoadError().find(path_ + ": damaged, "), std::string::npos) << store.LoadError();
    EXPECT_NE(store.LoadError().find(c.reason), std::string::npos) << store.LoadError();
    EXPECT_NE(store.LoadError().find("kept as " + path_ + ".damaged"), std::string::npos) << store.LoadError();
    EXPECT_EQ(store.ValueNames("K"), c.keptInK);
    EXPECT_EQ(store.ValueNames("L"), c.keptInL);
    for (const std::string& name : c.typeless) {
      EXPECT_EQ(store.ReadValue("K", name)->type, RegType::None) << name;
      EXPECT_FALSE(store.ReadInteger("K", name) || store.ReadString("K", name) || store.ReadBinary("K", name)) << name;
    }
    // The copy holds the original text byte for byte, unreadable lines included.
    EXPECT_EQ(ReadText(path_ + ".damaged"), c.text);
    // The file now holds what was read, so the next start finds nothing to tell.
    EXPECT_EQ(ReadText(path_), store.ToText());
    const SettingsStore next(path_);
    EXPECT_EQ(next.LoadError(), "");
    EXPECT_FALSE(next.FoundDamage());
    // Values without a type have to survive the rewrite too, or their names would be gone at the
    // second start.
    EXPECT_EQ(next.ValueNames("K"), c.keptInK);
    for (const std::string& name : c.typeless) EXPECT_EQ(next.ReadValue("K", name)->type, RegType::None) << name;
    EXPECT_EQ(FolderEntries(folder_), (std::vector<std::string>{"ostrevia.reg", "ostrevia.reg.damaged"}));
  }
  // A second damaged file does not replace the copy of the first one.
  WriteText(path_, header + good + "junk\n");
  // Relies on the copy that the last case of the loop left in the folder; with that name taken,
  // the new copy gets ".1".
  const SettingsStore again(path_);
  EXPECT_EQ(ReadText(path_ + ".damaged.1"), header + good + "junk\n");
  EXPECT_NE(ReadText(path_ + ".damaged"), ReadText(path_ + ".damaged.1"));
  EXPECT_EQ(again.ReadInteger("K", "A"), 1);
}

// A file with nothing to read in it, or too large to be one, goes aside whole and the store starts empty.
TEST_F(SettingsStoreTest, AnEmptyOrOversizedFileIsMovedAside) {
  const std::string header = "Windows Registry Editor Version 5.00\n[K]\n";
  // 16 * 2^20 = 16777216 bytes.
  const size_t cap = 16u << 20;  // 16 MB
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty file", "", "the file is empty"},
      {"one byte over 16 MB", header + std::string(cap + 1 - header.size(), ';'), "larger than 16 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    WriteText(path_, c.text);
    SettingsStore store(path_);
    EXPECT_TRUE(store.FoundDamage());
    EXPECT_NE(store.LoadError().find(c.reason), std::string::npos) << store.LoadError();
    // The oversized file does contain [K], but nothing is taken from it.
    EXPECT_TRUE(store.SubkeyNames("").empty());
    // Moved, not copied as a damaged file is: the path stays free until the next write creates a
    // new file.
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(fs::file_size(path_ + ".damaged"), c.text.size());
    EXPECT_TRUE(store.WriteInteger("K", "B", 2));
    EXPECT_EQ(SettingsStore(path_).ReadInteger("K", "B"), 2);
  }
  // A file of exactly 16 MB is a settings file.
  fs::remove_all(folder_);
  fs::create_directory(folder_);
  // Header, filler and the final line break add up to exactly the cap. The semicolons make one
  // long comment line, so size is the only thing tested.
  WriteText(path_, header + std::string(cap - header.size() - 1, ';') + "\n");
  const SettingsStore atCap(path_);
  EXPECT_EQ(atCap.LoadError(), "");
  EXPECT_TRUE(atCap.KeyExists("K"));
}

// The writer refuses a file the reader would refuse, and says so.
TEST_F(SettingsStoreTest, AStoreAboveTheSizeCapIsNotWritten) {
  const size_t cap = 16u << 20;  // 16 MB
  SettingsStore store(path_);
  ASSERT_TRUE(store.WriteString("K", "V", ""));
  const std::string before = ReadText(path_);
  // The file already holds the empty "V", so each added "x" makes it exactly one byte longer.
  const size_t room = cap - before.size();  // the text of "V" may grow by this much
  EXPECT_FALSE(store.WriteString("K", "V", std::string(room + 1, 'x')));
  EXPECT_NE(store.WriteError().find("more than 16 MB"), std::string::npos) << store.WriteError();
  EXPECT_EQ(ReadText(path_), before);
  // The refused write is also taken back in memory.
  EXPECT_EQ(store.ReadString("K", "V"), "");
  // Binary data grows threefold in the file: the reader's own count decides.
  EXPECT_FALSE(store.WriteBinary("K", "B", std::vector<uint8_t>(room / 3 + 1)));
  ASSERT_TRUE(store.WriteString("K", "V", std::string(room, 'x')));
  // A write that succeeds clears the message of the failed one before it.
  EXPECT_EQ(store.WriteError(), "");
  EXPECT_EQ(fs::file_size(path_), cap);
  const SettingsStore reread(path_);
  EXPECT_EQ(reread.LoadError(), "");
  EXPECT_EQ(reread.ReadString("K", "V")->size(), room);
}

// Something in the file's place that is not a settings file to read: left as it is, nothing written.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsLeftAlone) {
  // None of these is a regular file, and the store has to find that out before reading: opening a
  // FIFO to read waits for a writer, and /dev/zero never ends. The link is judged by what it
  // points to.
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(path_); }},
      {"a FIFO, which would hold the open", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", path_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    c.make();
    SettingsStore store(path_);
    EXPECT_NE(store.LoadError().find("cannot be read (not a regular file)"), std::string::npos) << store.LoadError();
    // Writing replaces the file, which would destroy what stands there, so it is refused.
    EXPECT_FALSE(store.WriteInteger("K", "A", 1));
    // Nothing was moved aside as damaged, and no temporary file was left.
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"ostrevia.reg"});
    EXPECT_FALSE(fs::is_regular_file(path_));
  }
}

TEST_F(SettingsStoreTest, TextRoundTripIsStable) {
  const std::string header = "Windows Registry Editor Version 5.00\n";
  const struct {
    const char* what;
    // The text expected from ToText, which must also reproduce itself when read again. A missing
    // parent key is written out, and the root prefix stays where the bare name would read as
    // something else: "[-x]" would be a deletion.
    std::string in, out;
  } cases[] = {
      {"own text", header + "\n[A]\n\n[A\\B]\n\"x\"=\"1\"\n\"y\"=dword:0000000a\n\"z\"=hex:ff\n",
       header + "\n[A]\n\n[A\\B]\n\"x\"=\"1\"\n\"y\"=dword:0000000a\n\"z\"=hex:ff\n"},
      {"a key that would read as a deletion", header + "[HKEY_CURRENT_USER\\-x]\n",
       header + "\n[HKEY_CURRENT_USER\\-x]\n"},
      {"a key named like the root", header + "[HKEY_CURRENT_USER\\hkey_current_user\\y]\n",
       header + "\n[HKEY_CURRENT_USER\\hkey_current_user]\n\n[HKEY_CURRENT_USER\\hkey_current_user\\y]\n"},
      {"values of no type", header + "[K]\n\"n\"=hex(0):\n\"m\"=hex(0):01,02\n",
       header + "\n[K]\n\"n\"=hex(0):\n\"m\"=hex(0):01,02\n"},
      {"an unknown escape keeps its backslash", header + "[K]\n\"a\\q\"=\"\\w\"\n",
       header + "\n[K]\n\"a\\\\q\"=\"\\\\w\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with text in it, so the check below proves that a good parse empties it.
    std::string error = "unset";
    const SettingsStore store = SettingsStore::FromText(c.in, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(store.ToText(), c.out);
    EXPECT_EQ(SettingsStore::FromText(c.out, &error).ToText(), c.out);
  }
  std::string error;
  // Text that cannot be used gives a message and an empty store.
  const SettingsStore refused = SettingsStore::FromText("junk", &error);
  EXPECT_NE(error, "");
  EXPECT_TRUE(refused.SubkeyNames("").empty());
  SettingsStore store(path_);
  EXPECT_FALSE(store.CreateKey("A\\line\nbreak"));  // it would split the key's line in the file
}

// The rows give the order of precedence: the program's own variable, then XDG_CONFIG_HOME, then
// HOME. The first names the folder itself, the second gets "ostrevia" added and the third
// ".config/ostrevia". An empty value falls through to the next, and so does a relative
// XDG_CONFIG_HOME.
TEST(SettingsStorePath, FollowsTheEnvironment) {
  const struct {
    const char* configDir;
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/cfg", "/x", "/home/u", "/srv/cfg/ostrevia.reg"},
      {nullptr, "/x/conf", "/home/u", "/x/conf/ostrevia/ostrevia.reg"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/ostrevia/ostrevia.reg"},
      {"", "", "/home/u", "/home/u/.config/ostrevia/ostrevia.reg"},
      {nullptr, "relative", "/home/u", "/home/u/.config/ostrevia/ostrevia.reg"},
  };
  for (const auto& c : cases) {
    // Named objects, so that all three settings last until DefaultPath has been called; unnamed
    // temporaries would end on their own line.
    const fixture::ScopedEnv configDir("OSTREVIA_CONFIG_DIR", c.configDir);
    const fixture::ScopedEnv xdgConfigHome("XDG_CONFIG_HOME", c.xdgConfigHome);
    const fixture::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(SettingsStore::DefaultPath(), c.expected);
  }
}

}  // namespace
}  // namespace ostrevia
