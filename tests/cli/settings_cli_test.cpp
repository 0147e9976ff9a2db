// ostrevia-cli settings, run as a program against a fresh configuration and home folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/programs.h"

namespace {

namespace fs = std::filesystem;
using ostrevia::fixture::ProgramPath;
using ostrevia::fixture::ProgramRun;
using ostrevia::fixture::ReadText;
using ostrevia::fixture::RunProgram;
using ostrevia::fixture::WriteText;

// Runs ostrevia-cli as a separate process and judges it by its exit status, its two outputs and
// the files it leaves. Each test works in its own scratch folder, and every run gets HOME and
// OSTREVIA_CONFIG_DIR pointing into it, so the store of one run is what the next run in the same
// test finds. SetUp creates only the home folder; a test that wants a store in place must create
// the configuration folder before it writes ostrevia.reg.
class SettingsCliTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home_); }

  // The environment is built anew from home_ and config_ on each call, so a test may change
  // config_ and the next run follows it.
  ProgramRun Settings(const fs::path& program, const std::vector<std::string>& args = {"settings"}) const {
    return RunProgram(program, args,
                      {{"XDG_CONFIG_HOME", std::nullopt},
                       {"OSTREVIA_CONFIG_DIR", config_.string()},
                       {"HOME", home_.string()}});
  }
  ProgramRun Settings() const { return Settings(cli_); }

  // The output is one JSON object to an independent reader, when one is installed.
  void ExpectValidJson(const std::string& text) const {
    // Without an executable python3 at this path the check passes silently, so tests must not rely
    // on it alone.
    if (access("/usr/bin/python3", X_OK) != 0) return;
    const fs::path file = root_ / "check.json";
    WriteText(file, text);
    // A failed assert or a parse error makes Python exit with a non-zero status, which is what the
    // caller sees. "Rows" must have exactly 64 entries.
    const std::string script =
        "import json,sys; d=json.load(open(sys.argv[1])); assert isinstance(d, dict) and len(d[\"Rows\"]) == 64";
    EXPECT_EQ(RunProgram("/usr/bin/python3", {"-c", script, file.string()}).status, 0) << text;
  }

  // Members are initialised in the order they are declared: root_ reads scratch_, and home_ and
  // config_ read root_. Moving one above its source would read an unconstructed object.
  ostrevia::fixture::ScratchFolder scratch_;
  const fs::path cli_ = ProgramPath("ostrevia-cli");
  const fs::path root_ = scratch_.Path();
  const fs::path home_ = root_ / "home";
  // Not const, unlike the other paths, because one test points it at a place where no folder can
  // be made.
  fs::path config_ = root_ / "config";
};

// The search is literal, so a piece must match the spacing and quotes of the output, and a number
// at its end also matches a longer number that begins with the same digits.
void ExpectHas(const std::string& out, const std::string& piece) {
  EXPECT_NE(out.find(piece), std::string::npos) << "missing " << piece << " in\n" << out;
}

TEST_F(SettingsCliTest, FirstStartPrintsTheDefaultsAndCreatesTheProgramKey) {
  const ProgramRun run = Settings();
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectValidJson(run.out);
  const std::string file = (config_ / "ostrevia.reg").string();
  // A braced list in a range-for needs one element type. The first piece is a joined std::string,
  // so the literals are wrapped to match.
  for (const std::string& piece :
       {"\"settingsFile\": \"" + file + "\"", std::string("\"ChartColor\": 16777215"), std::string("\"GridColor\": 8421504"),
        std::string("\"AutoScale\": false"), std::string("\"WindowSize\": 0.0069444444444444441"),
        std::string("\"AutoComm\": true"), std::string("\"AlarmColor\": 255"), std::string("\"AlarmWidth\": 2"),
        std::string("\"AlarmDotted\": false"), std::string("\"DebugEnabled\": false"), std::string("\"PortIndex\": 0"),
        std::string("\"Baud\": \"9600\""), std::string("\"Timeout\": 150"), std::string("\"Parity\": 0"),
        std::string("[\"\", \"\", \"\"]")})
    ExpectHas(run.out, piece);
  const std::string store = ReadText(file);
  ExpectHas(store, "[Software\\Kova\\Ostrevia]");
  // The defaults are printed but not stored: the new file names the program key and has no
  // "Settings" anywhere.
  EXPECT_EQ(store.find("Settings"), std::string::npos);
}

TEST_F(SettingsCliTest, MigratesTheLegacyFileFromTheHomeFolderOnce) {
  // The text is single-byte Latin-1, where \xE1 is "á", and must come out as UTF-8. "$FF" is read
  // as hexadecimal 255, and "lento" is no number, so Timeout falls back to 150.
  const std::string ini =
      "[Preferencias]\r\nGrafico=$FF\r\n[Debug]\r\nEnabled=1\r\n"
      "[Communication]\r\nPort=1\r\nBaud=19200\r\nTimeout=lento\r\nParity=2\r\n"
      "Address1=5\r\nDevice1=Murlentrack\r\nLabel1=Est\xE1gio \"A\"\r\n";
  WriteText(home_ / "Ostrevia.ini", ini);
  const ProgramRun first = Settings();
  ASSERT_EQ(first.status, 0) << first.err;
  ExpectValidJson(first.out);
  for (const char* piece : {"\"ChartColor\": 255", "\"DebugEnabled\": true", "\"PortIndex\": 1", "\"Baud\": \"19200\"",
                            "\"Timeout\": 150", "\"Parity\": 2", "[\"5\", \"Murlentrack\", \"Estágio \\\"A\\\"\"]"})
    ExpectHas(first.out, piece);

  // If the legacy file were read again, Baud would change to 1200; identical output shows that the
  // second run ignored it.
  WriteText(home_ / "Ostrevia.ini", "[Communication]\r\nBaud=1200\r\n");
  const ProgramRun second = Settings();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
}

TEST_F(SettingsCliTest, UsesLine300OfTheTranslationBesideTheProgram) {
  // A copy of the program in a folder of its own, so that its Language.trl concerns no other test.
  const fs::path folder = root_ / "program";
  fs::create_directories(folder);
  fs::copy_file(cli_, folder / "ostrevia-cli");
  std::string lines;
  // With 300 empty lines before it, the text stands at index 300 counted from 0, which is the
  // 301st line of the file.
  for (int i = 0; i < 300; ++i) lines += "\r\n";
  WriteText(folder / "Language.trl", lines + "Comunica\xE7\xE3o\r\n");
  fs::create_directories(config_);
  // The store has the name in capitals and the translation does not, so the lookup must ignore
  // case for "Ç" and "Ã" too.
  WriteText(config_ / "ostrevia.reg",
            "Windows Registry Editor Version 5.00\n\n[Software\\Kova\\Ostrevia\\Settings\\Preferences]\n"
            "\"COMUNICAÇÃO\"=dword:00000001\n\"Graph\"=dword:00000000\n");

  const ProgramRun translated = Settings(folder / "ostrevia-cli");
  ASSERT_EQ(translated.status, 0) << translated.err;
  ExpectHas(translated.out, "\"autoCommName\": \"Comunicação\"");
  ExpectHas(translated.out, "\"AutoComm\": true");
  // Same store, but the program in its usual place: the name is now "AutoComm", which the store
  // lacks. The result is false, although a first start without any store prints true.
  const ProgramRun plain = Settings();
  ASSERT_EQ(plain.status, 0) << plain.err;
  ExpectHas(plain.out, "\"autoCommName\": \"AutoComm\"");
  ExpectHas(plain.out, "\"AutoComm\": false");
}

TEST_F(SettingsCliTest, AStoreThatCannotBeCreatedFails) {
  // A path that goes through a plain file cannot become a folder whatever rights the user has, so
  // this fails even for root.
  WriteText(root_ / "plain", "not a folder");
  config_ = root_ / "plain" / "config";
  const ProgramRun run = Settings();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  ExpectHas(run.err, "cannot be created");
}

TEST_F(SettingsCliTest, ADamagedStoreIsReportedAndKeptAside) {
  fs::create_directories(config_);
  WriteText(config_ / "ostrevia.reg", "REGEDIT4\n[x]\n");
  const ProgramRun run = Settings();
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectValidJson(run.out);
  ExpectHas(run.err, "damaged");
  // The piece stops after "damaged" without a closing quote, leaving the rest of the message open.
  ExpectHas(run.out, "\"settingsLoadError\": \"" + (config_ / "ostrevia.reg").string() + ": damaged");
  EXPECT_EQ(ReadText(config_ / "ostrevia.reg.damaged"), "REGEDIT4\n[x]\n");
}

// Whichever command opens a damaged store first tells it, in one line, and keeps what reads; the next run
// is silent.
TEST_F(SettingsCliTest, ADamagedStoreIsToldOnceByTheFirstCommand) {
  const std::string damaged =
      "Windows Registry Editor Version 5.00\n[Software\\Kova\\Ostrevia\\Settings\\Preferences]\n"
      "\"Graph\"=dword:00000010\n\"Note\"=qword:5\n";
  for (const std::vector<std::string>& command : {std::vector<std::string>{"settings"}, {"ports"}}) {
    SCOPED_TRACE(command[0]);
    // The first run sets the damaged file aside, so each command needs a fresh folder to be the
    // first to meet the damage.
    fs::remove_all(config_);
    fs::create_directories(config_);
    WriteText(config_ / "ostrevia.reg", damaged);
    const ProgramRun first = Settings(cli_, command);
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string file = (config_ / "ostrevia.reg").string();
    const std::string told = "ostrevia-cli: " + file + ": damaged, 1 line could not be read (line 4: \"Note\": "
                             "unknown value type); the settings there take their defaults; the damaged file is kept "
                             "as " + file + ".damaged\n";
    // Only the start of the error output is compared, so a command may add lines of its own, as
    // long as they do not mention the damage again.
    EXPECT_EQ(first.err.substr(0, told.size()), told);
    EXPECT_EQ(first.err.find("damaged", told.size()), std::string::npos) << first.err;
    EXPECT_EQ(ReadText(config_ / "ostrevia.reg.damaged"), damaged);

    const ProgramRun next = Settings();
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    ExpectHas(next.out, "\"settingsLoadError\": \"\"");
    // The comma matters: without it the piece would also match the default 16777215. The 16 is the
    // 0x10 of "Graph", the line that could be read.
    ExpectHas(next.out, "\"ChartColor\": 16,");
  }
}

}  // namespace
