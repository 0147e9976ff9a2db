/*
 * Checks how preferences and communication settings pass between their structs, the store's
 * registry-style text file and the legacy INI file. A test writes raw file text or calls a save
 * function, then loads and compares; opening a second SettingsStore on the same path shows that a
 * value reached the file. At a start, OpenProgramKey runs before the loads and copies the INI file
 * only if the store has no "Settings" key. How a value reads depends on its state: present,
 * missing, of the wrong type or unreadable.
 */
#include "base/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/settings_store.h"
#include "base/translation.h"
#include "support/files.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
using fixture::ReadText;
using fixture::WriteText;

// Spans are stored in days: ten minutes are 10/1440, about 0.00694.
constexpr double kTenMinutes = 10.0 / (24 * 60);
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
// Section headings in the file have no leading backslash, while the key paths passed to the store
// below start with one. Both forms name the same key.
const std::string kPrefsSection = "[Software\\Kova\\Ostrevia\\Settings\\Preferences]\n";
const std::string kCommSection = "[Software\\Kova\\Ostrevia\\Settings\\Communication]\n";
constexpr const char* kPrefsKey = "\\Software\\Kova\\Ostrevia\\Settings\\Preferences";
constexpr const char* kCommKey = "\\Software\\Kova\\Ostrevia\\Settings\\Communication";

// GoogleTest builds a new fixture for each test, so each starts with its own scratch folder and no
// store file.
class PreferencesTest : public testing::Test {
 protected:
  // A store whose file holds the given sections.
  SettingsStore StoreWith(const std::string& sections) {
    // The file must be written first, because the store reads it when constructed.
    WriteText(path_, kHeader + sections);
    SettingsStore store(path_);
    // The sections given here must be well formed, even where a value has the wrong type. Damaged
    // lines are written by the tests that need them, without this helper.
    EXPECT_EQ(store.LoadError(), "");
    return store;
  }

  // Declaration order matters: folder_ is initialised from scratch_, and path_ and noIni_ from
  // folder_.
  fixture::ScratchFolder scratch_;
  const fs::path folder_ = scratch_.Path();
  const std::string path_ = (folder_ / "ostrevia.reg").string();
  // Nothing creates this file, so OpenProgramKey finds nothing to migrate.
  const std::string noIni_ = (folder_ / "no-such.ini").string();
  SettingsNames names_;
};

// EXPECT rather than ASSERT reports all differing fields in one run. A field added to
// PreferenceState must be added here too, or the tests will not notice a wrong value in it.
void ExpectPreferences(const PreferenceState& got, const PreferenceState& want) {
  EXPECT_EQ(got.ChartColor, want.ChartColor);
  EXPECT_EQ(got.GridColor, want.GridColor);
  EXPECT_EQ(got.AutoScale, want.AutoScale);
  EXPECT_DOUBLE_EQ(got.WindowSize, want.WindowSize);
  EXPECT_EQ(got.AutoComm, want.AutoComm);
  EXPECT_EQ(got.AlarmColor, want.AlarmColor);
  EXPECT_EQ(got.AlarmWidth, want.AlarmWidth);
  EXPECT_EQ(got.AlarmDotted, want.AlarmDotted);
  EXPECT_EQ(got.DebugEnabled, want.DebugEnabled);
  EXPECT_EQ(got.Language, want.Language);
}

// The result of loading a Preferences key that exists but holds no values. It differs from
// PreferenceState{}, which is the result when the key itself is absent: a missing "Graph" gives
// colour 0 in the first case and 0xFFFFFF in the second. WindowSize keeps its ten minutes in both.
PreferenceState Zeroed() {
  PreferenceState p;
  p.ChartColor = p.GridColor = p.AlarmColor = 0;
  p.AlarmWidth = 0;
  p.AutoComm = false;
  return p;
}

TEST_F(PreferencesTest, FirstStartGivesTheDefaults) {
  SettingsStore store(path_);
  OpenProgramKey(store, names_, noIni_);
  EXPECT_TRUE(store.KeyExists("\\Software\\Kova\\Ostrevia"));
  // OpenProgramKey must not create "Settings" here, because that key tells later starts that no
  // migration is due.
  EXPECT_FALSE(store.KeyExists("\\Software\\Kova\\Ostrevia\\Settings"));

  const PreferenceState prefs = LoadPreferences(store, names_);
  ExpectPreferences(prefs, PreferenceState{});
  // The comparison above would still pass if a default changed, so these lines pin three of them
  // to literal values.
  EXPECT_EQ(prefs.ChartColor, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(prefs.WindowSize, kTenMinutes);
  EXPECT_TRUE(prefs.AutoComm);

  const CommunicationSettings comm = LoadCommunicationSettings(store);
  EXPECT_EQ(comm.PortIndex, 0);
  EXPECT_EQ(comm.Baud, "9600");
  EXPECT_EQ(comm.Timeout, 150);
  EXPECT_EQ(comm.Parity, 0);
  // The joined text is empty only if all three cells are.
  for (const NetworkRow& row : comm.Rows) EXPECT_EQ(row.Address + row.Device + row.Label, "");

  // No "Settings" key yet: the shutdown write leaves the store as it is.
  const std::string before = ReadText(path_);
  // Writing the flag would create "Settings", and a legacy file that turned up later would then
  // never be copied.
  WriteDebugFlag(store, true);
  EXPECT_EQ(ReadText(path_), before);
}

// A missing value gives zero or false, a value of the wrong type gives the field's fallback, and a
// value of the right type is taken as stored. The window size falls back to ten minutes in the
// first two cases.
TEST_F(PreferencesTest, ReadsEachValueByTheRulesOfItsField) {
  struct Case {
    const char* what;
    std::string values;  // lines of the Preferences key
    PreferenceState expected;
  };
  // Starts from the empty-key result, so a row lists only the fields its values change.
  auto with = [](auto change) {
    PreferenceState p = Zeroed();
    change(p);
    return p;
  };
  const Case cases[] = {
      {"an empty key: zero fields, ten minutes", "", Zeroed()},
      {"no AutoComm value: manual communication", "\"Graph\"=dword:00ffffff\n",
       with([](PreferenceState& p) { p.ChartColor = 0xFFFFFF; })},
      {"all values, any letter case",
       "\"graph\"=dword:00123456\n\"GRID\"=dword:00000011\n\"scale\"=dword:00000001\n\"autocomm\"=dword:00000001\n"
       "\"cor\"=dword:0000ff00\n\"LARGURA\"=dword:00000005\n\"linha pontilhada\"=dword:00000000\n"
       "\"window size\"=hex:55,55,55,55,55,55,a5,3f\n",
       with([](PreferenceState& p) {
         p.ChartColor = 0x123456;
         p.GridColor = 0x11;
         p.AutoScale = true;
         p.AutoComm = true;
         p.AlarmColor = 0xFF00;
         p.AlarmWidth = 5;
         // The eight hex bytes are the double's own bytes, lowest first: 1/24 of a day, one hour.
         p.WindowSize = 1.0 / 24;
       })},
      {"any non-zero integer is true", "\"Scale\"=dword:00000007\n\"AutoComm\"=dword:ffffffff\n",
       with([](PreferenceState& p) {
         // Both 7 and 0xffffffff, which is -1 when signed, count as true; a comparison with 1
         // would miss them.
         p.AutoScale = true;
         p.AutoComm = true;
       })},
      {"wrong types take the fallbacks",
       "\"Graph\"=\"branco\"\n\"Grid\"=hex:01\n\"Scale\"=\"1\"\n\"AutoComm\"=\"0\"\n\"Cor\"=\"red\"\n"
       "\"Largura\"=\"3\"\n\"Linha Pontilhada\"=\"sim\"\n\"Window Size\"=dword:00000001\n",
       with([](PreferenceState& p) {
         // The content of a wrongly typed value is not looked at: `hex:01` does not give a grid
         // colour of 1, and the text "1" leaves AutoScale false.
         p.ChartColor = 0xFFFFFF;
         p.GridColor = 0x808080;
         // The text "0" still turns AutoComm on, because the fallback is true, whereas a missing
         // value turns it off.
         p.AutoComm = true;
         p.AlarmColor = 0x0000FF;
         p.AlarmWidth = 2;
         p.AlarmDotted = true;  // text instead of an integer makes the lines dotted
       })},
      {"a window size of the wrong length or no number", "\"Window Size\"=hex:00,00,00,00\n", Zeroed()},
      {"a window size that is no finite number", "\"Window Size\"=hex:00,00,00,00,00,00,f8,7f\n", Zeroed()},
      {"unknown names are ignored", "\"Extra\"=dword:00000001\n\"Graph \"=dword:00000001\n", Zeroed()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingsStore store = StoreWith(kPrefsSection + c.values);
    ExpectPreferences(LoadPreferences(store, names_), c.expected);
  }
}

// The flag has its own key beside Preferences. It is read even though none of these files has a
// Preferences key, and only a non-zero integer sets it: the text "1" does not.
TEST_F(PreferencesTest, DebugFlagComesFromTheDebugKey) {
  const struct {
    const char* section;
    bool expected;
  } cases[] = {
      {"[Software\\Kova\\Ostrevia\\Settings\\Debug]\n\"enabled\"=dword:00000001\n", true},
      {"[Software\\Kova\\Ostrevia\\Settings\\Debug]\n\"Enabled\"=\"1\"\n", false},
      {"[Software\\Kova\\Ostrevia\\Settings\\Debug]\n", false},
      {"[Software\\Kova\\Ostrevia\\Settings]\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(LoadPreferences(StoreWith(c.section), names_).DebugEnabled, c.expected);
  }
  // Here "Settings" exists, so the write goes through and creates the Debug key, unlike at a first
  // start.
  SettingsStore store = StoreWith("[Software\\Kova\\Ostrevia\\Settings]\n");
  WriteDebugFlag(store, true);
  // A new store reads the file again, which shows the flag was saved and not just held in memory.
  EXPECT_EQ(SettingsStore(path_).ReadInteger("\\Software\\Kova\\Ostrevia\\Settings\\Debug", "Enabled"), 1);
}

TEST_F(PreferencesTest, SavedPreferencesLoadBackInTheirWriteOrder) {
  SettingsStore store(path_);
  PreferenceState prefs;
  // The numbers below differ from both zero and the fallbacks, so one that is not saved or not
  // read back shows up.
  prefs.ChartColor = 0x102030;
  prefs.GridColor = 0x405060;
  prefs.AutoScale = true;
  // Stored as the bytes of the double, a value with this many digits comes back whole; a short
  // decimal text would lose some.
  prefs.WindowSize = 0.1234567890123;
  prefs.AutoComm = false;
  prefs.AlarmColor = 0x00FF00;
  prefs.AlarmWidth = 4;
  prefs.AlarmDotted = true;
  prefs.Language = TranslationLanguage::English;
  ASSERT_TRUE(SavePreferences(store, names_, prefs));
  // The names come back in the order they were written, so this pins the order as well as the set.
  // The debug flag is not among them, as it lives under its own key.
  EXPECT_EQ(store.ValueNames(kPrefsKey), (std::vector<std::string>{"Graph", "Grid", "Cor", "Largura", "Linha Pontilhada",
                                                                   "Scale", "AutoComm", "Window Size", "Language"}));
  EXPECT_EQ(store.ReadInteger(kPrefsKey, "Linha Pontilhada"), 1);  // booleans are the integers 0 and 1
  ExpectPreferences(LoadPreferences(SettingsStore(path_), names_), prefs);
}

// The language choice is read before the translation; anything but 1 (Portuguese) or 2 (English) is
// the automatic choice, which follows the locale.
TEST_F(PreferencesTest, LanguageChoiceReadsOnlyItsTwoLanguagesElseAutomatic) {
  using L = TranslationLanguage;
  struct Case {
    const char* what;
    std::string sections;
    L expected;
  };
  const Case cases[] = {
      {"no store", "", L::Automatic},
      {"no value", kPrefsSection + "\"Graph\"=dword:00000010\n", L::Automatic},
      {"automatic", kPrefsSection + "\"Language\"=dword:00000000\n", L::Automatic},
      {"Portuguese", kPrefsSection + "\"Language\"=dword:00000001\n", L::Portuguese},
      {"English", kPrefsSection + "\"Language\"=dword:00000002\n", L::English},
      {"an unknown number", kPrefsSection + "\"Language\"=dword:00000007\n", L::Automatic},
      {"a text", kPrefsSection + "\"Language\"=\"2\"\n", L::Automatic},
  };
  for (const Case& c : cases) {
    const SettingsStore store = StoreWith(c.sections);
    // This function takes no SettingsNames, since those come from a translation and none is loaded
    // at that point. It has to agree with the Language field that LoadPreferences fills below.
    EXPECT_EQ(LoadLanguageChoice(store), c.expected) << c.what;
    EXPECT_EQ(LoadPreferences(store, names_).Language, c.expected) << c.what;
  }
}

TEST_F(PreferencesTest, TheTranslatedAutoCommNameIsUsed) {
  const fs::path trl = folder_ / "Language.trl";
  std::string lines;
  // These fill indexes 0 to 299, so the line appended next has index 300, the one that supplies
  // the AutoComm name.
  for (int i = 0; i < 300; ++i) lines += "linha " + std::to_string(i) + "\r\n";
  // The translation file has one byte per letter (E7 for ç, E3 for ã), while the loaded name is
  // expected in UTF-8.
  WriteText(trl, lines + "Comunica\xE7\xE3o\r\n");
  TranslationList translation;
  ASSERT_TRUE(translation.Load(trl.string()));
  const SettingsNames translated = SettingsNamesFrom(translation);
  EXPECT_EQ(translated.AutoComm, "Comunicação");
  EXPECT_EQ(SettingsNamesFrom(TranslationList{}).AutoComm, "AutoComm");
  WriteText(trl, lines);  // no line 300
  ASSERT_TRUE(translation.Load(trl.string()));
  EXPECT_EQ(SettingsNamesFrom(translation).AutoComm, "AutoComm");

  SettingsStore store(path_);
  PreferenceState prefs;
  prefs.AutoComm = true;
  // Saving and loading must use the same names, since this name is the key under which the value
  // is looked up.
  ASSERT_TRUE(SavePreferences(store, translated, prefs));
  EXPECT_NE(ReadText(path_).find("\"Comunicação\"=dword:00000001"), std::string::npos);
  EXPECT_TRUE(LoadPreferences(store, translated).AutoComm);
  // Started once without the translation: the key exists, "AutoComm" does not, so manual communication.
  EXPECT_FALSE(LoadPreferences(store, SettingsNames{}).AutoComm);
  // The name matches in any letter case.
  const SettingsStore upper = StoreWith(kPrefsSection + "\"COMUNICAÇÃO\"=dword:00000001\n");
  // Matching has to fold Ç and Ã too, which take two bytes each in UTF-8, so folding ASCII letters
  // alone is not enough.
  EXPECT_TRUE(LoadPreferences(upper, translated).AutoComm);
}

TEST_F(PreferencesTest, CommunicationSettingsRoundTrip) {
  SettingsStore store(path_);
  CommunicationSettings comm;
  comm.PortIndex = 3;
  comm.Baud = "19200";
  comm.Timeout = 500;
  comm.Parity = 2;
  // Rows count from 0 and value names from 1: Rows[0] is "Address1" and Rows[63] is "Address64".
  // The labels carry accents and double quotes, which the file's quoted texts must preserve.
  comm.Rows[0] = {"1", "Murlentrack", "Caldeira Nº 1"};
  comm.Rows[63] = {"247", "Vextrano", "Rótulo \"último\""};
  ASSERT_TRUE(SaveCommunicationSettings(store, comm));
  const auto names = store.ValueNames(kCommKey);
  // Four port values and three cells for each of 64 rows make 196. Empty rows are written as well.
  ASSERT_EQ(names.size(), 4u + 3 * 64);
  // The port values come first, then the cells row by row rather than column by column.
  EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 7)),
            (std::vector<std::string>{"Port", "Baud", "Timeout", "Parity", "Address1", "Device1", "Label1"}));
  EXPECT_EQ(names.back(), "Label64");

  const CommunicationSettings back = LoadCommunicationSettings(SettingsStore(path_));
  EXPECT_EQ(back.PortIndex, 3);
  EXPECT_EQ(back.Baud, "19200");
  EXPECT_EQ(back.Timeout, 500);
  EXPECT_EQ(back.Parity, 2);
  // Covers the rows left empty as well, which must come back empty.
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(back.Rows[i].Address, comm.Rows[i].Address);
    EXPECT_EQ(back.Rows[i].Device, comm.Rows[i].Device);
    EXPECT_EQ(back.Rows[i].Label, comm.Rows[i].Label);
  }
}

// Port, baud, timeout and parity stand or fall together, while each row is a group of its own. A
// failure in one group leaves the others as read.
TEST_F(PreferencesTest, UnreadableCommunicationValuesFallBackByGroup) {
  const std::string group = "\"Port\"=dword:00000002\n\"Baud\"=\"38400\"\n\"Timeout\"=dword:000000c8\n\"Parity\"=dword:00000001\n";
  const std::string rows =
      "\"Address1\"=\"1\"\n\"Device1\"=\"Murlentrack\"\n\"Label1\"=\"A\"\n"
      "\"Address2\"=\"2\"\n\"Device2\"=dword:00000007\n\"Label2\"=\"B\"\n"
      "\"Address3\"=\"3\"\n\"Label3\"=\"C\"\n";
  {
    SCOPED_TRACE("one unreadable row value empties only that row");
    const auto comm = LoadCommunicationSettings(StoreWith(kCommSection + group + rows));
    EXPECT_EQ(comm.PortIndex, 2);
    EXPECT_EQ(comm.Baud, "38400");
    // 0xc8 is 200.
    EXPECT_EQ(comm.Timeout, 200);
    EXPECT_EQ(comm.Parity, 1);
    EXPECT_EQ(comm.Rows[0].Device, "Murlentrack");
    // "Device2" is an integer, so the readable "2" and "B" beside it are dropped too.
    EXPECT_EQ(comm.Rows[1].Address + comm.Rows[1].Device + comm.Rows[1].Label, "");
    // A missing text reads as empty text, as the platform reads it: the row keeps its other cells.
    EXPECT_EQ(comm.Rows[2].Address, "3");
    EXPECT_EQ(comm.Rows[2].Device, "");
    EXPECT_EQ(comm.Rows[2].Label, "C");
  }
  const struct {
    const char* what;
    std::string replaced, by;
  } groupFaults[] = {
      {"timeout stored as text", "\"Timeout\"=dword:000000c8", "\"Timeout\"=\"200\""},
      {"port missing", "\"Port\"=dword:00000002\n", ""},
      {"parity stored as bytes", "\"Parity\"=dword:00000001", "\"Parity\"=hex:01,00,00,00"},
      {"baud stored as an integer", "\"Baud\"=\"38400\"", "\"Baud\"=dword:00009600"},
  };
  for (const auto& f : groupFaults) {
    SCOPED_TRACE(f.what);
    std::string broken = group;
    // If `replaced` no longer occurs in the group, find returns npos and replace throws, so a row
    // cannot pass by testing unbroken text.
    broken.replace(broken.find(f.replaced), f.replaced.size(), f.by);
    const auto comm = LoadCommunicationSettings(StoreWith(kCommSection + broken + rows));
    // All four go back to their defaults, although three of them may be readable: a bad timeout
    // also discards port 2 and baud 38400.
    EXPECT_EQ(comm.PortIndex, 0);
    EXPECT_EQ(comm.Baud, "9600");
    EXPECT_EQ(comm.Timeout, 150);
    EXPECT_EQ(comm.Parity, 0);
    EXPECT_EQ(comm.Rows[0].Label, "A");  // the rows are their own groups
  }
  {
    SCOPED_TRACE("a baud text outside the list is kept for the dialog to leave unselected");
    std::string odd = group;
    odd.replace(odd.find("38400"), 5, "12345");
    // Loading checks the type of the baud value but not whether the text is a known rate.
    EXPECT_EQ(LoadCommunicationSettings(StoreWith(kCommSection + odd)).Baud, "12345");
  }
}

// A line of the file that cannot be read is a value whose read fails, not a missing one: it takes the
// fallback, at the start that finds the damage and at the next ones.
TEST_F(PreferencesTest, UnreadableLinesTakeTheFallbacksOfAFailedRead) {
  // Each of these lines is broken in its type, its digits or its closing quote, so no value can be
  // taken from it.
  const std::string prefs =
      "\"Graph\"=qword:1\n\"Grid\"=dword:xyz\n\"Scale\"=hex:0g\n\"AutoComm\"=dword:\n\"Cor\"=\"red\n"
      "\"Largura\"=qword:2\n\"Linha Pontilhada\"=qword:0\n\"Window Size\"=hex:zz\n";
  const std::string comm =
      "\"Port\"=dword:00000002\n\"Baud\"=\"38400\"\n\"Timeout\"=dword:000000c8\n\"Parity\"=dword:00000001\n"
      "\"Address1\"=\"1\"\n\"Label1\"=\"A\"\n\"Address2\"=\"2\"\n\"Label2\"=\"B\n";
  // The same results as for wrong types. AutoScale and WindowSize need no line, since their
  // fallbacks equal what Zeroed() already holds.
  PreferenceState fallbacks = Zeroed();
  fallbacks.ChartColor = 0xFFFFFF;
  fallbacks.GridColor = 0x808080;
  fallbacks.AutoComm = true;
  fallbacks.AlarmColor = 0x0000FF;
  fallbacks.AlarmWidth = 2;
  fallbacks.AlarmDotted = true;
  WriteText(path_, kHeader + kPrefsSection + prefs + kCommSection + comm);
  // The second pass opens the file as the first one left it.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const SettingsStore store(path_);
    // Damage is reported once, but the second start must still tell a failed value from a missing
    // one. If the bad "Graph" line were simply gone by then, the colour would read 0 instead of
    // 0xFFFFFF.
    EXPECT_EQ(store.FoundDamage(), start == 1) << store.LoadError();
    ExpectPreferences(LoadPreferences(store, names_), fallbacks);
    const CommunicationSettings read = LoadCommunicationSettings(store);
    EXPECT_EQ(read.Baud, "38400");
    EXPECT_EQ(read.Rows[0].Address + read.Rows[0].Label, "1A");  // the missing "Device1" leaves its cell empty
    EXPECT_EQ(read.Rows[1].Address + read.Rows[1].Label, "");    // the unreadable "Label2" empties its row
  }
  // An unreadable "Timeout" resets its group as a failed read does.
  WriteText(path_, kHeader + kCommSection + "\"Port\"=dword:00000002\n\"Baud\"=\"38400\"\n\"Timeout\"=dword:-1\n"
                                            "\"Parity\"=dword:00000001\n");
  // Baud itself was readable as 38400; the default shows that the bad timeout reset the whole
  // group.
  EXPECT_EQ(LoadCommunicationSettings(SettingsStore(path_)).Baud, "9600");
}

TEST_F(PreferencesTest, WritersReportAStoreThatCannotBeWritten) {
  // "plain" is an ordinary file, so a path that uses it as a folder cannot be created. This makes
  // writing fail without changing any permissions.
  WriteText(folder_ / "plain", "x");
  SettingsStore store((folder_ / "plain" / "ostrevia.reg").string());
  EXPECT_FALSE(SavePreferences(store, names_, PreferenceState{}));
  EXPECT_FALSE(SaveCommunicationSettings(store, CommunicationSettings{}));
  // After a failed save the keys must be absent from the store in memory too, not just from the
  // disk.
  EXPECT_FALSE(store.KeyExists(kPrefsKey));
  EXPECT_FALSE(store.KeyExists(kCommKey));
}

// ---- migration of the legacy file ----

class MigrationTest : public PreferencesTest {
 protected:
  // Takes raw bytes because the legacy file has one byte per accented letter, such as \xBA for º;
  // the migrated labels are expected in UTF-8.
  std::string WriteIni(const std::string& bytes) {
    const std::string ini = (folder_ / "Ostrevia.ini").string();
    WriteText(ini, bytes);
    return ini;
  }
};

TEST_F(MigrationTest, CopiesTheLegacyFileOnce) {
  // The text mixes forms the migration has to accept: hex as $00FF00 and 0x10, spaces around the
  // equals sign, names in another letter case, -1 for true and a quoted baud. Some names change on
  // the way: "Grafico" becomes "Graph" and "Escala" becomes "Scale".
  const std::string iniText =
      "[Preferencias]\r\nGrafico=$00FF00\r\ngrid = 0x10\r\nEscala=1\r\nAutoComm=0\r\n"
      "[DEBUG]\r\nEnabled=-1\r\n"
      "[Communication]\r\nPort=2\r\nBaud=\"19200\"\r\nTimeout=300\r\nParity=2\r\n"
      "Address1=1\r\nDevice1=Murlentrack\r\nLabel1=Caldeira n\xBA 1\r\nLabel64=\xDAltimo\r\n";
  const std::string ini = WriteIni(iniText);
  SettingsStore store(path_);
  OpenProgramKey(store, names_, ini);

  // Loads from a newly opened store, so the migration must have saved its result to the file.
  const PreferenceState prefs = LoadPreferences(SettingsStore(path_), names_);
  EXPECT_EQ(prefs.ChartColor, 0x00FF00u);
  EXPECT_EQ(prefs.GridColor, 0x10u);
  EXPECT_TRUE(prefs.AutoScale);
  EXPECT_FALSE(prefs.AutoComm);
  EXPECT_TRUE(prefs.DebugEnabled);
  // The old file knew nothing of the alarm lines and the window span: zero fields, ten minutes.
  EXPECT_EQ(prefs.AlarmColor, 0u);
  EXPECT_EQ(prefs.AlarmWidth, 0);
  EXPECT_DOUBLE_EQ(prefs.WindowSize, kTenMinutes);

  const CommunicationSettings comm = LoadCommunicationSettings(SettingsStore(path_));
  EXPECT_EQ(comm.PortIndex, 2);
  EXPECT_EQ(comm.Baud, "19200");
  EXPECT_EQ(comm.Timeout, 300);
  EXPECT_EQ(comm.Parity, 2);
  EXPECT_EQ(comm.Rows[0].Label, "Caldeira nº 1");
  EXPECT_EQ(comm.Rows[0].Device, "Murlentrack");
  EXPECT_EQ(comm.Rows[63].Label, "Último");
  EXPECT_EQ(comm.Rows[63].Address, "");
  // The full set is written, including the rows the legacy file does not mention.
  EXPECT_EQ(SettingsStore(path_).ValueNames(kCommKey).size(), 4u + 3 * 64);

  EXPECT_EQ(ReadText(ini), iniText);  // never changed
  // The next start finds "Settings" and leaves the store alone, whatever the legacy file says now.
  WriteIni("[Communication]\r\nBaud=1200\r\n");
  const std::string before = ReadText(path_);
  SettingsStore next(path_);
  OpenProgramKey(next, names_, ini);
  // Comparing the whole file shows that nothing was written at all, not just that the baud stayed
  // at 19200.
  EXPECT_EQ(ReadText(path_), before);
}

// In migration a bad number falls back alone: an empty parity becomes 0 and the timeout stays 80.
// This differs from loading the store, where one bad value resets all four.
TEST_F(MigrationTest, UnreadableNumbersTakeTheirDefaultsAndTheRestFollows) {
  const struct {
    const char* what;
    std::string communication;
    int timeout, parity;
  } cases[] = {
      {"timeout not an integer", "Timeout=150ms\r\nParity=1\r\n", 150, 1},
      {"parity empty", "Timeout=80\r\nParity=\r\n", 80, 0},
      {"both out of range", "Timeout=99999999999\r\nParity=two\r\n", 150, 0},
      {"both missing", "", 150, 0},
      {"hex forms", "Timeout=$64\r\nParity= 0x2 \r\n", 100, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second row would find "Settings" from the first one and skip its migration.
    fs::remove(path_);
    // The baud stands before the numbers under test and the label after them, so both show that a
    // bad number does not end the copying.
    const std::string ini = WriteIni("[Communication]\r\nBaud=4800\r\n" + c.communication + "Label7=Forno\r\n");
    SettingsStore store(path_);
    OpenProgramKey(store, names_, ini);
    const CommunicationSettings comm = LoadCommunicationSettings(SettingsStore(path_));
    EXPECT_EQ(comm.Timeout, c.timeout);
    EXPECT_EQ(comm.Parity, c.parity);
    EXPECT_EQ(comm.Baud, "4800");
    EXPECT_EQ(comm.Rows[6].Label, "Forno");
    const PreferenceState prefs = LoadPreferences(SettingsStore(path_), names_);
    // A legacy file without a preferences section gives the full defaults, not the zero fields of
    // an empty key.
    EXPECT_EQ(prefs.ChartColor, 0xFFFFFFu);  // sections that are missing give the defaults
    EXPECT_TRUE(prefs.AutoComm);
  }
}

TEST_F(MigrationTest, ReadsAutoCommUnderTheTranslatedName) {
  // Both names are present with opposite values, so the result shows which one was read.
  const std::string ini = WriteIni("[Preferencias]\r\nAutoComm=1\r\nComunica\xE7\xE3o=0\r\n");
  SettingsNames translated;
  translated.AutoComm = "Comunicação";
  SettingsStore store(path_);
  OpenProgramKey(store, translated, ini);
  EXPECT_EQ(store.ReadInteger(kPrefsKey, "Comunicação"), 0);
  // The value is stored under the translated name only; the plain "AutoComm=1" is not carried
  // over.
  EXPECT_FALSE(store.ReadValue(kPrefsKey, "AutoComm").has_value());
}

// A damaged store was a store in use: the legacy file is not read over what it kept, at this start or a later one.
TEST_F(MigrationTest, ADamagedStoreIsNeverMigratedAgain) {
  // If this file were migrated by mistake, the colour would read 255 and the baud 2400, which
  // match none of the values expected below.
  const std::string iniText = "[Preferencias]\r\nGrafico=255\r\n[Communication]\r\nBaud=2400\r\n";
  const struct {
    const char* what;
    std::string store;
    uint32_t chartColor;  // what the preferences read afterwards
  } cases[] = {
      {"one unreadable value", kHeader + kPrefsSection + "\"Graph\"=dword:00000010\n\"Note\"=qword:5\n", 0x10},
      {"nothing readable", "\x89PNG\r\n\x1a\n binary", 0xFFFFFF},
      {"empty", "", 0xFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the whole folder, so neither the store nor anything written beside it carries over to
    // the next row.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    const std::string ini = WriteIni(iniText);
    // Even an empty file counts as a store in use; only an absent one leads to migration.
    WriteText(path_, c.store);
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      SettingsStore store(path_);
      OpenProgramKey(store, names_, ini);
      EXPECT_EQ(LoadPreferences(store, names_).ChartColor, c.chartColor);
      EXPECT_EQ(LoadCommunicationSettings(store).Baud, "9600");
      // The mark that prevents migration must be in the file after the first start, even if
      // nothing could be read from it, because the second start has only the file to go by.
      EXPECT_TRUE(SettingsStore(path_).KeyExists("\\Software\\Kova\\Ostrevia\\Settings"));
    }
  }
}

TEST_F(MigrationTest, AStoreThatCannotBeWrittenMigratesLater) {
  const std::string ini = WriteIni("[Communication]\r\nBaud=2400\r\n");
  WriteText(folder_ / "plain", "x");
  SettingsStore broken((folder_ / "plain" / "ostrevia.reg").string());
  OpenProgramKey(broken, names_, ini);
  // With no "Settings" key left behind, the migration is still due at the next start.
  EXPECT_FALSE(broken.KeyExists("\\Software\\Kova\\Ostrevia\\Settings"));

  // A store on a writable path then takes the same legacy file, as a later start would once
  // writing works.
  SettingsStore store(path_);
  OpenProgramKey(store, names_, ini);
  EXPECT_EQ(LoadCommunicationSettings(store).Baud, "2400");
}

}  // namespace
}  // namespace ostrevia
