/*
 * Follows a translation from the bytes of Language.trl to the texts the program shows.
 * TranslationList splits and decodes the file, then TranslateMainWindow passes captions and hints
 * to callbacks, writes messages into a MessageTable and changes the program-wide history texts;
 * the pass it returns tells the first line the file lacked. Many tests use a file whose line n
 * reads "L<n>", so an expected value names the line it came from. Other tests cover which file is
 * picked for a language and what the built-in tables hold.
 */
#include "base/message_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/history_texts.h"
#include "base/translation.h"
#include "support/files.h"

namespace ostrevia {
namespace {

using fixture::ScratchFolder;

// Language.trl in the folder, holding these bytes.
std::string WriteTrl(const ScratchFolder& folder, const std::string& bytes) {
  const std::string file = folder.File("Language.trl");
  fixture::WriteText(file, bytes);
  return file;
}

// A translation file whose line n reads "L<n>", CR LF ended, except the lines given.
std::string NumberedFile(int lineCount, const std::map<int, std::string>& overrides = {}) {
  // Lines count from 0, so NumberedFile(307) ends with "L306" and is the shortest file that counts
  // as complete. An override of "" still writes its line end: that line is empty, not missing.
  std::string bytes;
  for (int n = 0; n < lineCount; ++n) {
    auto found = overrides.find(n);
    bytes += found != overrides.end() ? found->second : "L" + std::to_string(n);
    bytes += "\r\n";
  }
  return bytes;
}

// What one run of TranslateMainWindow left behind. The table starts with the built-in texts, so an
// index without a translation still shows its own; a target absent from the maps had no callback
// at all.
struct Translated {
  MessageTable table{MainBuiltInTexts()};
  std::map<std::string, std::string> captions, hints;
  int firstMissing = -1;
  std::string warning;
};

// The history texts change as a side effect and are not part of the result, so tests read them
// through HistoryText before another call changes them again.
Translated TranslateFile(const ScratchFolder& folder, const std::string& bytes) {
  TranslationList list;
  EXPECT_TRUE(list.Load(WriteTrl(folder, bytes)));
  Translated out;
  TranslationPass pass = TranslateMainWindow(
      list, out.table, [&](std::string_view t, const std::string& s) { out.captions[std::string(t)] = s; },
      [&](std::string_view t, const std::string& s) { out.hints[std::string(t)] = s; });
  out.firstMissing = pass.FirstMissingLine();
  out.warning = pass.Warning();
  return out;
}

// The history texts outlive a test, so they are reset on both sides: a test neither starts from
// another's translation nor leaves its own behind, whatever the order of the tests.
class MainTranslation : public ::testing::Test {
 protected:
  void SetUp() override { ResetHistoryTexts(); }
  void TearDown() override { ResetHistoryTexts(); }
  ScratchFolder folder_;
};

TEST(TranslationFile, SplitsLinesAtEveryKindOfLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // In the last case the letter e is written as \x65 because a plain e after \xf5 would be read as
  // one more hexadecimal digit of that escape.
  const Case cases[] = {
      {"CR LF, lone CR and lone LF mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"empty lines are kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      {"CR CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"last line without a terminator counts", "a\r\nlast", {"a", "last"}},
      {"blanks are part of the line", "  x  \r\n\t", {"  x  ", "\t"}},
      {"one line end alone is one empty line", "\r\n", {""}},
      {"an empty file has no lines", "", {}},
      {"Windows-1252 letters become UTF-8", "Configura\xe7\xf5\x65s\r\n\x80 \xc9", {"Configurações", "€ É"}},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    TranslationList list;
    ASSERT_TRUE(list.Load(WriteTrl(folder, c.bytes))) << c.name;
    EXPECT_TRUE(list.Loaded()) << c.name;
    std::vector<std::string> got;
    for (size_t n = 0; n < list.Size(); ++n) got.push_back(*list.Line(n));
    EXPECT_EQ(got, c.lines) << c.name;
    // One past the last line gives a null pointer, while an empty line gives a pointer to an empty
    // string. Translators can thus tell a missing line from one left empty.
    EXPECT_EQ(list.Line(c.lines.size()), nullptr) << c.name;
  }
}

TEST(TranslationFile, MissingOrUnreadableFileLoadsNothing) {
  ScratchFolder folder;
  TranslationList list;
  // A good load comes first so that the failing ones must also drop the old content, not just
  // return false.
  ASSERT_TRUE(list.Load(WriteTrl(folder, "old\r\n")));
  EXPECT_FALSE(list.Load(folder.Path() + "/absent.trl"));
  EXPECT_FALSE(list.Loaded());
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_FALSE(list.Load(folder.Path()));  // a folder cannot be read as a file
  EXPECT_FALSE(list.Loaded());
}

TEST(TranslationFile, LivesBesideTheExecutable) {
  const std::string folder = ExecutableFolder();
  // The test program's own name is the probe here, so the check fails if its build target is
  // renamed.
  EXPECT_TRUE(std::filesystem::exists(folder + "/message_catalogue_test")) << folder;
  EXPECT_EQ(TranslationFilePath(), folder + "/Language.trl");
}

// An installed program keeps its translations in <prefix>/share/ostrevia (Portuguese) and
// <prefix>/share/ostrevia/en (English); the language chosen, or else the locale, picks one of them, a
// missing English file falls back on the Portuguese one, and a file beside the executable always wins.
TEST(TranslationFile, BesideTheExecutableThenTheChosenLanguageInTheSharedFolder) {
  using L = TranslationLanguage;
  struct Case {
    bool beside, portuguese, english;
    L chosen, locale;
    const char* expected;  // relative to the scratch prefix
  };
  // When no usable file exists the path beside the executable is returned all the same, as in the
  // first row. The fallback works one way only: in the last row Portuguese is chosen, just the
  // English file exists, and it is not taken.
  const Case cases[] = {
      {false, false, false, L::Automatic, L::Portuguese, "/bin/Language.trl"},
      {true, false, false, L::Automatic, L::Portuguese, "/bin/Language.trl"},
      {false, true, false, L::Automatic, L::Portuguese, "/share/ostrevia/Language.trl"},
      {true, true, true, L::English, L::English, "/bin/Language.trl"},
      {false, true, true, L::Automatic, L::Portuguese, "/share/ostrevia/Language.trl"},
      {false, true, true, L::Automatic, L::English, "/share/ostrevia/en/Language.trl"},
      {false, true, true, L::English, L::Portuguese, "/share/ostrevia/en/Language.trl"},
      {false, true, true, L::Portuguese, L::English, "/share/ostrevia/Language.trl"},
      {false, true, false, L::English, L::English, "/share/ostrevia/Language.trl"},
      {false, false, true, L::Portuguese, L::English, "/bin/Language.trl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "beside " << c.beside << ", portuguese " << c.portuguese << ", english "
                                      << c.english << ", chosen " << static_cast<int>(c.chosen) << ", locale "
                                      << static_cast<int>(c.locale));
    const ScratchFolder prefix;
    std::filesystem::create_directories(prefix.File("bin"));
    std::filesystem::create_directories(prefix.File("share/ostrevia/en"));
    if (c.beside) fixture::WriteText(prefix.File("bin/Language.trl"), "a\r\n");
    if (c.portuguese) fixture::WriteText(prefix.File("share/ostrevia/Language.trl"), "b\r\n");
    if (c.english) fixture::WriteText(prefix.File("share/ostrevia/en/Language.trl"), "c\r\n");
    EXPECT_EQ(TranslationFilePathIn(prefix.File("bin"), c.chosen, c.locale), prefix.Path() + c.expected);
  }
}

// Qt's own texts follow the shipped English file, known by where it was read.
TEST(TranslationFile, TheShippedEnglishFileIsKnownByItsPlace) {
  const ScratchFolder prefix;
  std::filesystem::create_directories(prefix.File("share/ostrevia/en"));
  const std::pair<const char*, bool> cases[] = {{"share/ostrevia/en/Language.trl", true},
                                                {"share/ostrevia/Language.trl", false},
                                                {"bin/Language.trl", false}};
  std::filesystem::create_directories(prefix.File("bin"));
  // All the files hold the same English caption, so nothing but the path can tell them apart.
  for (const auto& [file, english] : cases) {
    fixture::WriteText(prefix.File(file), "&File\r\n");
    TranslationList list;
    EXPECT_FALSE(IsEnglishTranslation(list)) << "nothing loaded";
    ASSERT_TRUE(list.Load(prefix.File(file)));
    EXPECT_EQ(IsEnglishTranslation(list), english) << file;
  }
}

// The first of LC_ALL, LC_MESSAGES and LANG that says something decides; only English is not Portuguese.
TEST(TranslationFile, LocaleLanguageFromTheEnvironmentVariables) {
  using L = TranslationLanguage;
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    L expected;
  };
  // Null and "" both pass the decision on, so {"", "", "en"} is settled by LANG. A set LC_ALL ends
  // the search: "pt_BR" there wins over "en_US" in the other two. "C.UTF-8" and "de_DE" count as
  // Portuguese because they are not English.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, L::Portuguese},       {nullptr, nullptr, "en_GB.UTF-8", L::English},
      {nullptr, nullptr, "pt_BR.UTF-8", L::Portuguese}, {nullptr, nullptr, "C.UTF-8", L::Portuguese},
      {nullptr, "en_US", "pt_BR.UTF-8", L::English},    {"pt_BR", "en_US", "en_US", L::Portuguese},
      {"", "", "en", L::English},                       {nullptr, nullptr, "de_DE", L::Portuguese},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleLanguage(c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(MainMessageTable, BuiltInTextsSampled) {
  const MessageTable table(MainBuiltInTexts());
  EXPECT_EQ(table.Size(), kMainMessageCount);
  // Messages are joined from pieces around a name or number, so the blanks at the joints belong to
  // the texts. A table entry trimmed at either end would run words together.
  EXPECT_EQ(table[kTextFilePrefix] + "x.mon" + table[kTextNotExistSuffix], "Arquivo x.mon não existe!");
  EXPECT_EQ(table[kTextFilterMon], "Monitoração Ostrevia (*.mon)|*.mon");
  EXPECT_EQ(table[51], "\\Software\\Kova\\Ostrevia");
  EXPECT_EQ(table[59], "\\Software\\Kova\\Ostrevia\\Settings");
  EXPECT_EQ(table[kTextAutoCommName], "AutoComm");
  EXPECT_EQ(table[50].size(), 98u);
  // These indexes are gaps in the table. They read as empty texts, just like an index past its
  // end.
  for (int unlisted : {0, 11, 31, 32, 35, 36, 37, 49, 75, 90}) EXPECT_EQ(table[unlisted], "") << unlisted;
  EXPECT_EQ(table[kTextLinkLost] + "7" + table[kTextLinkRetrying], "Conexão perdida na porta COM7. Tentando reconectar...");
  EXPECT_EQ(table[kTextFilterHstLegacy], "Arquivo Histórico Ostrevia, versões anteriores (*.hst)|*.hst");
  EXPECT_EQ(table[kTextFilterCsv], "Arquivo CSV (*.csv)");
  EXPECT_EQ(table[kMainMessageCount], "");  // beyond the table
}

// Another window showing one of the main window's texts gets it as the main window's table has it.
TEST_F(MainTranslation, AnotherWindowGetsTheMainWindowsTextAsTranslated) {
  TranslationList none;
  EXPECT_EQ(MainWindowText(none, 71), "Erro ao salvar configurações !");
  TranslationList list;
  ASSERT_TRUE(list.Load(WriteTrl(folder_, NumberedFile(307))));
  struct Case {
    int index;
    std::string text;
  };
  const Case cases[] = {{71, "L260"}, {70, "L163"}, {30, "L86"}, {1, "L57"}, {45, "L131"},
                        {51, "\\Software\\Kova\\Ostrevia"},  // not translated
                        {91, "Conexão perdida na porta COM"},  // a complete file ends before its line
                        {kMainMessageCount, ""}};
  for (const Case& c : cases) EXPECT_EQ(MainWindowText(list, c.index), c.text) << c.index;
  TranslationList shortFile;
  ASSERT_TRUE(shortFile.Load(WriteTrl(folder_, NumberedFile(200))));
  EXPECT_EQ(MainWindowText(shortFile, 71), "Erro ao salvar configurações !");  // the file lacks line 260
}

TEST(MainMessageTable, EveryTranslatedTargetHasABuiltInText) {
  // insert().second is false for a name already in the set, so the first two loops also prove that
  // no target is listed twice. The last two then look up each translated target among those with a
  // built-in text.
  std::set<std::string_view> captions, hints;
  for (const BuiltInText& t : MainMenuCaptions()) EXPECT_TRUE(captions.insert(t.target).second) << t.target;
  for (const BuiltInText& t : MainToolHints()) EXPECT_TRUE(hints.insert(t.target).second) << t.target;
  for (const TranslationTarget& t : MainMenuCaptionLines()) EXPECT_TRUE(captions.count(t.target)) << t.target;
  for (const TranslationTarget& t : MainToolHintLines()) EXPECT_TRUE(hints.count(t.target)) << t.target;
}

TEST_F(MainTranslation, CompleteFileReplacesCaptionsHintsAndTexts) {
  const Translated t = TranslateFile(folder_, NumberedFile(307));
  EXPECT_EQ(t.firstMissing, -1);
  EXPECT_EQ(t.warning, "");
  EXPECT_EQ(t.captions.at("Arquivo1"), "L0");
  EXPECT_EQ(t.captions.at("ItemExport"), "L4");
  EXPECT_EQ(t.captions.at("ExpAll"), "L4");
  EXPECT_EQ(t.captions.at("ItemConfiguracoes"), "L21");
  EXPECT_EQ(t.captions.at("ItemDeviceConfigure"), "L21");
  EXPECT_EQ(t.captions.at("ItemAbout"), "L36");
  EXPECT_EQ(t.captions.at("Fechar1"), "L152");
  EXPECT_EQ(t.captions.at("ExpXLS"), "L284");
  EXPECT_EQ(t.captions.count("Pena11"), 0u);
  EXPECT_EQ(t.hints.at("SpeedButtonOpen"), "L37");
  EXPECT_EQ(t.hints.at("SpeedButtonHelp"), "L55");
  EXPECT_EQ(t.table[1], "L57");
  EXPECT_EQ(t.table[44], "L100");
  EXPECT_EQ(t.table[48], "L189");
  EXPECT_EQ(t.table[88], "L300");
  // Texts without a line stay built in.
  EXPECT_EQ(t.table[33], "\\Software\\Kova\\Ostrevia");
  EXPECT_EQ(t.table[52], "Settings");
  EXPECT_EQ(t.table[89], "Parity");
  EXPECT_EQ(HistoryText(kHistTitle), "L154");
  EXPECT_EQ(HistoryText(kHistInvalidFormat), "L218");
  // No line of this file is longer than four characters, so 170 bytes can only be the built-in
  // text.
  EXPECT_EQ(HistoryText(kHistDashLine16).size(), 170u);
}

TEST_F(MainTranslation, EmptyLinesGiveEmptyTexts) {
  const Translated one = TranslateFile(folder_, NumberedFile(307, {{60, ""}}));
  EXPECT_EQ(one.table[4], "");  // "Selecione um gráfico de arquivo ou coleta!" becomes an empty message
  EXPECT_EQ(one.table[5], "L61");

  // 307 bare line feeds make 307 empty lines, which is a complete file: nothing is reported
  // missing, and the texts really become empty.
  const Translated all = TranslateFile(folder_, std::string(307, '\n'));
  EXPECT_EQ(all.firstMissing, -1);
  for (const auto& [target, text] : all.captions) EXPECT_EQ(text, "") << target;
  // The captions of the lines added after 306 keep their built-in texts: such a file is not short.
  const auto original = std::count_if(MainMenuCaptionLines().begin(), MainMenuCaptionLines().end(),
                                      [](const TranslationTarget& t) { return t.line < kFirstAddedLine; });
  EXPECT_EQ(all.captions.size(), static_cast<size_t>(original));
  for (const MessageLine& entry : MainMessageLines()) EXPECT_EQ(all.table[entry.index], "") << entry.index;
  EXPECT_EQ(all.table[51], "\\Software\\Kova\\Ostrevia");
}

TEST_F(MainTranslation, Line300NamesTheAutomaticCommunicationValue) {
  // The bytes e7 and e3 are ç and ã in Windows-1252, and the table receives them as UTF-8. The
  // line replaces the built-in name "AutoComm".
  const Translated t = TranslateFile(folder_, NumberedFile(307, {{300, "Comunica\xe7\xe3o"}}));
  EXPECT_EQ(t.table[kTextAutoCommName], "Comunicação");
}

// The texts added at the table's end have lines past the last one a complete file must hold: a file
// with them translates them, a complete file without them is not short.
TEST_F(MainTranslation, AddedTextsTakeTheirLinesWhenTheFileHasThem) {
  const Translated longer = TranslateFile(folder_, NumberedFile(309));
  EXPECT_EQ(longer.firstMissing, -1);
  EXPECT_EQ(longer.table[kTextLinkLost], "L307");
  EXPECT_EQ(longer.table[kTextLinkRetrying], "L308");
  TranslationList list;
  ASSERT_TRUE(list.Load(WriteTrl(folder_, NumberedFile(308))));
  EXPECT_EQ(MainWindowText(list, kTextLinkLost), "L307");
  EXPECT_EQ(MainWindowText(list, kTextLinkRetrying), ". Tentando reconectar...");

  const Translated complete = TranslateFile(folder_, NumberedFile(307));
  EXPECT_EQ(complete.firstMissing, -1);
  EXPECT_EQ(complete.warning, "");
  EXPECT_EQ(complete.table[kTextLinkLost], "Conexão perdida na porta COM");
  EXPECT_EQ(complete.table[kTextLinkRetrying], ". Tentando reconectar...");
}

TEST_F(MainTranslation, ShortFileKeepsBuiltInsAndNamesTheFirstMissingLine) {
  const Translated t = TranslateFile(folder_, NumberedFile(100));
  EXPECT_EQ(t.firstMissing, 100);
  EXPECT_NE(t.warning.find(folder_.Path() + "/Language.trl"), std::string::npos) << t.warning;
  EXPECT_NE(t.warning.find("line 100"), std::string::npos) << t.warning;
  // Present lines are used ...
  EXPECT_EQ(t.captions.at("ItemAbout"), "L36");
  EXPECT_EQ(t.table[43], "L99");
  // ... missing ones keep their built-in text.
  EXPECT_EQ(t.table[44], "Arquivo Texto (*.txt)|*.txt");
  EXPECT_EQ(t.table[45], "Coleta");
  EXPECT_EQ(t.table[88], "AutoComm");
  // No callback runs for a missing line, so the caption is absent from the map rather than empty,
  // and the menu item would keep the text it already has.
  EXPECT_EQ(t.captions.count("Fechar1"), 0u);
  EXPECT_EQ(HistoryText(kHistTitle), "Arquivo Histórico");

  // An empty file still loads, with no lines, so the very first line is the missing one. A file
  // that cannot be read is a different case, in which Load itself fails.
  const Translated empty = TranslateFile(folder_, "");
  EXPECT_EQ(empty.firstMissing, 0);
  EXPECT_TRUE(empty.captions.empty());
}

TEST_F(MainTranslation, FirstMissingLineIsTheLowestAmongSeveralTranslators) {
  // 140 lines: the main window first lacks line 152, the history texts table line 140.
  const Translated t = TranslateFile(folder_, NumberedFile(140));
  EXPECT_EQ(t.firstMissing, 140);
  EXPECT_EQ(HistoryText(kHistTitleLine), "L138");
  EXPECT_EQ(HistoryText(12), "Pena");
}

}  // namespace
}  // namespace ostrevia
