/*
 * Checks the reading of old INI settings in two halves: turning text into values, and finding the
 * file on disk. The first half feeds literals to ParseLegacyInteger and LegacyIni::FromText and
 * touches no files. The second builds a scratch home folder and points HOME at it, so that the
 * result of LegacyIniFolders and FindLegacyIni depends on the user-dirs.dirs each case writes and
 * not on the account running the test.
 */
#include "base/legacy_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/scoped_env.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

// Hexadecimal input may fill all 32 bits and wraps into the sign, so "$FFFFFFFF" is -1, while
// decimal input must fit the signed range and "2147483648" gives no value. Leading blanks are
// skipped, but a trailing one makes the whole text invalid.
TEST(LegacyIni, ReadsIntegersAsThePlatformConverts) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"150", 150},          {"-7", -7},           {"+7", 7},
      {"  42", 42},          {"$FF", 255},         {"$ff", 255},
      {"0x10", 16},          {"0X10", 16},         {"x1F", 31},
      {"-$10", -16},         {"$FFFFFFFF", -1},    {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},                  {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},                {"", std::nullopt},
      {"$", std::nullopt},   {"12 ", std::nullopt}, {"1.5", std::nullopt},
      {"true", std::nullopt}, {"0x", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLegacyInteger(c.text), c.value);
  }
}

TEST(LegacyIni, FindsSectionsAndKeysAsThePlatformDoes) {
  // The text mixes CR LF, lone LF and lone CR, and holds Windows-1252 bytes: \xBA must come out as
  // º and \x80 as €.
  const LegacyIni ini = LegacyIni::FromText(
      "Orphan=1\r\n"
      "; comment\r\n"
      "[ Preferencias ]\r\n"
      "  Grafico  =  $FF00  \r\n"
      "grafico=1\r\n"
      "Escala=true\r\n"
      "AutoComm=0\r\n"
      "Nome=\"  entre aspas  \"\r\n"
      "Meia='x\r\n"
      "Vazio=\r\n"
      "not a key\r\n"
      "[COMMUNICATION]\nLabel1=Caldeira n\xBA 1 \x80\rLabel2=b\n"
      "[Preferencias]\r\nExtra=5\r\n");
  EXPECT_EQ(ini.ReadInteger("preferencias", "GRAFICO", 7), 0xFF00);  // the first of duplicates wins
  EXPECT_EQ(ini.ReadBool("Preferencias", "Escala", false), false);   // no integer: the default
  EXPECT_EQ(ini.ReadBool("Preferencias", "Escala", true), true);
  EXPECT_EQ(ini.ReadBool("Preferencias", "AutoComm", true), false);
  // A matching pair of quotes is removed and protects the blanks inside it; the single quote of
  // the next case has no partner and stays.
  EXPECT_EQ(ini.ReadString("Preferencias", "Nome", "?"), "  entre aspas  ");
  EXPECT_EQ(ini.ReadString("Preferencias", "Meia", "?"), "'x");
  EXPECT_EQ(ini.ReadString("Preferencias", "Vazio", "?"), "");
  EXPECT_EQ(ini.ReadString("Preferencias", "Extra", "?"), "5");  // a repeated section adds to the first
  EXPECT_EQ(ini.ReadString("Preferencias", "Orphan", "?"), "?");
  EXPECT_EQ(ini.ReadString("Communication", "Label1", "?"), "Caldeira nº 1 €");
  EXPECT_EQ(ini.ReadString("Communication", "Label2", "?"), "b");
  EXPECT_EQ(ini.ReadInteger("Missing", "Port", 3), 3);
}

class LegacyIniPlaceTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home_ / ".config"); }
  void UserDirs(const std::string& line) { fixture::WriteText(home_ / ".config" / "user-dirs.dirs", line + "\n"); }

  // The order of these members matters: each is initialised from the ones above it.
  fixture::ScratchFolder scratch_;
  const fs::path root_ = scratch_.Path();
  const fs::path home_ = root_ / "home";
  fixture::ScopedEnv homeVariable_{"HOME", home_.c_str()};
  fixture::ScopedEnv noXdgConfigHome_{"XDG_CONFIG_HOME", nullptr};
};

// The folder searched is the one holding the desktop: "$HOME/work/Desktop/" adds home/work. A
// desktop directly in the home folder adds nothing new, and a relative path is ignored.
TEST_F(LegacyIniPlaceTest, LooksInTheHomeFolderThenBesideTheDesktop) {
  const struct {
    const char* userDirs;
    std::vector<std::string> expected;  // relative to the temporary root
  } cases[] = {
      {"", {"home"}},
      {"XDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"", {"home"}},
      {"XDG_DESKTOP_DIR=\"$HOME/work/Desktop/\"", {"home", "home/work"}},
      {"XDG_DESKTOP_DIR=\"@ROOT@/srv/Desktop\"", {"home", "srv"}},
      {"XDG_DESKTOP_DIR=relative/Desktop", {"home"}},
  };
  for (const auto& c : cases) {
    std::string line = c.userDirs;
    if (const size_t at = line.find("@ROOT@"); at != std::string::npos) line.replace(at, 6, root_.string());
    SCOPED_TRACE(line);
    UserDirs(line);
    std::vector<std::string> expected;
    for (const auto& e : c.expected) expected.push_back((root_ / e).string());
    EXPECT_EQ(LegacyIniFolders(), expected);
  }
}

TEST_F(LegacyIniPlaceTest, TheFirstFileFoundWinsInAnyLetterCase) {
  fs::create_directories(root_ / "srv" / "Desktop");
  UserDirs("XDG_DESKTOP_DIR=\"" + (root_ / "srv" / "Desktop").string() + "\"");
  EXPECT_EQ(FindLegacyIni(), "");
  fixture::WriteText(root_ / "srv" / "OSTREVIA.INI", "[Debug]\n");
  EXPECT_EQ(FindLegacyIni(), (root_ / "srv" / "OSTREVIA.INI").string());
  fs::create_directory(home_ / "Ostrevia.ini");  // a folder of that name is no file
  EXPECT_EQ(FindLegacyIni(), (root_ / "srv" / "OSTREVIA.INI").string());
  // The folder has to go first, since a file cannot be written under its name.
  fs::remove(home_ / "Ostrevia.ini");
  fixture::WriteText(home_ / "Ostrevia.ini", "[Debug]\n");
  EXPECT_EQ(FindLegacyIni(), (home_ / "Ostrevia.ini").string());
}

}  // namespace
}  // namespace ostrevia
