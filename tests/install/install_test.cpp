// The programs installed under a prefix as `cmake --install` puts them there: they run from there and
// find their drivers, and the desktop's files (entry, metainfo, file types, manual pages, completion)
// pass their validators.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/help_files.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
#ifdef OSTREVIA_INSTALLS_GUI
// A constant rather than an #ifdef around the tests: the checks of the desktop program are
// compiled in both builds, and left out at run time where it is not installed.
constexpr bool kDesktopProgram = true;
#else
constexpr bool kDesktopProgram = false;
#endif
using fixture::EnvChange;
using fixture::ProgramRun;
using fixture::RunProgram;
using fixture::ScratchFolder;

// One install serves the whole suite. SetUpTestSuite runs `cmake --install` once into a scratch
// prefix, and the tests share what it left there, so none may change a file under the prefix; a
// test that has to write makes a ScratchFolder of its own.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the folder lives as long as the suite: made here, deleted in
    // TearDownTestSuite rather than when the process's statics go.
    prefix_ = new ScratchFolder();
    // The outcome is only stored here; SetUp asserts on it before each test.
    install_ = RunProgram(OSTREVIA_CMAKE, {"--install", OSTREVIA_BUILD_DIR, "--prefix", prefix_->Path()});
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  // A fatal failure in SetUp keeps the test's body from running, so a failed install shows cmake's
  // own output instead of a string of missing files.
  void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out << install_.err; }

  // Takes a path relative to the prefix. Usable only between SetUpTestSuite and TearDownTestSuite,
  // while prefix_ is set.
  static std::string Under(const std::string& relative) { return prefix_->File(relative); }
  // Run from the prefix, with nothing of the build tree in reach.
  static ProgramRun Run(const std::string& program, const std::vector<std::string>& args,
                        std::vector<EnvChange> env = {}) {
    // Passed without a value, so that a driver path set in the shell that runs the tests does not
    // decide which drivers are found.
    env.push_back({"OSTREVIA_DRIVER_PATH", std::nullopt});
    // The prefix's bin comes first, so a program looked up by name is the installed one even where
    // /usr/bin has another of that name.
    env.push_back({"PATH", Under("bin") + ":/usr/bin:/bin"});
    return RunProgram(program, args, env);
  }

  static ScratchFolder* prefix_;
  static ProgramRun install_;
};
ScratchFolder* Installed::prefix_ = nullptr;
ProgramRun Installed::install_;

TEST_F(Installed, FilesLandWhereTheDesktopLooksForThem) {
  if (kDesktopProgram) {
    EXPECT_TRUE(fs::is_regular_file(Under("bin/ostrevia")));
    EXPECT_TRUE(fs::is_regular_file(Under("share/man/man1/ostrevia.1.gz")));
  }
  // This list holds for both builds: the desktop entry, icons and metainfo are expected even where
  // the desktop program is not built. EXPECT lets one run name every file that is absent.
  for (const char* file : {"bin/ostrevia-cli", "bin/ostrevia-sim", "lib/ostrevia/drivers/Vextrano.so",
                           "share/ostrevia/manual/index.html", "share/applications/org.ostrevia.Ostrevia.desktop",
                           "share/icons/hicolor/scalable/apps/ostrevia.svg", "share/icons/hicolor/48x48/apps/ostrevia.png",
                           "share/icons/hicolor/256x256/apps/ostrevia.png", "share/mime/packages/ostrevia.xml",
                           "share/metainfo/org.ostrevia.Ostrevia.metainfo.xml",
                           "share/man/man1/ostrevia-cli.1.gz", "share/man/man1/ostrevia-sim.1.gz",
                           "share/bash-completion/completions/ostrevia-cli", "share/doc/ostrevia/copyright",
                           "lib/systemd/system/ostrevia-monitor@.service"})
    EXPECT_TRUE(fs::is_regular_file(Under(file))) << file;
}

// The help of the installed program finds the whole manual with the program's data, every page the
// build ships (a system without /usr/share/doc keeps it).
// The translations land where the installed program looks for them: Portuguese in share/ostrevia,
// English in share/ostrevia/en, as the same files the tree ships.
TEST_F(Installed, TranslationsLandWhereTheProgramLooksForThem) {
  // Each pair is the path under the prefix, then the path under the tree's translations folder.
  // Both are spelt out because Portuguese loses its pt_BR folder on the way while English keeps
  // its en.
  const std::pair<const char*, const char*> files[] = {{"share/ostrevia/Language.trl", "pt_BR/Language.trl"},
                                                       {"share/ostrevia/en/Language.trl", "en/Language.trl"}};
  for (const auto& [installed, shipped] : files) {
    ASSERT_TRUE(fs::is_regular_file(Under(installed))) << installed;
    // OSTREVIA_SOURCE_TREE has to be a string literal, as it is joined to "/translations/" at
    // compile time; the std::string around them then lets + append the name.
    EXPECT_EQ(fixture::ReadText(Under(installed)), fixture::ReadText(std::string(OSTREVIA_SOURCE_TREE "/translations/") + shipped));
  }
}

TEST_F(Installed, TheInstalledProgramFindsItsManual) {
  const fs::path shipped = OSTREVIA_MANUAL_DIR;
  size_t pages = 0;
  // The names come from the build's own manual folder, so a page added there is checked without a
  // change here.
  for (const fs::directory_entry& page : fs::directory_iterator(shipped)) {
    const std::string name = page.path().filename().string();
    EXPECT_TRUE(fs::is_regular_file(Under("share/ostrevia/manual/" + name))) << name;
    ++pages;
  }
  // An empty manual folder would pass the loop without checking anything.
  EXPECT_GT(pages, 1u);
  EXPECT_FALSE(fs::exists(Under("share/doc/ostrevia/manual")));
  // Starts from the program's folder, <prefix>/bin, and must arrive at its sibling
  // share/ostrevia/manual. The topic is split at the '#': the path ends in historico.html and the
  // fragment is "leituras", without the mark.
  const HelpTarget topic = ResolveHelp(Under("bin"), "historico.html#leituras", false);
  EXPECT_EQ(topic.Kind, HelpKind::Manual);
  // Compared as paths, element by element: a doubled slash makes no difference, but a ".." left in
  // the result would.
  EXPECT_EQ(fs::path(topic.Path), fs::path(Under("share/ostrevia/manual/historico.html")));
  EXPECT_EQ(topic.Fragment, "leituras");
}

TEST_F(Installed, ProgramsRunFromThePrefixAndFindTheirDrivers) {
  const ProgramRun version = Run(Under("bin/ostrevia-cli"), {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  // Compared whole, so nothing but the name, the version and one newline may reach standard
  // output.
  EXPECT_EQ(version.out, "ostrevia-cli " OSTREVIA_VERSION "\n");

  // The drivers come from <prefix>/lib/ostrevia/drivers: none is left beside the installed program.
  ASSERT_FALSE(fs::exists(Under("bin/drivers")));
  const ProgramRun devices = Run(Under("bin/ostrevia-cli"), {"devices"});
  EXPECT_EQ(devices.status, 0) << devices.err;
  for (const char* type : {"Murlentrack", "Vextrano", "Vextrano_QC", "K740", "K740_HUM", "K74x_LOP"})
    EXPECT_NE(devices.out.find(type), std::string::npos) << type << " in:\n" << devices.out;

  if (kDesktopProgram) {
    const ProgramRun gui = Run(Under("bin/ostrevia"), {"--version"});
    EXPECT_EQ(gui.status, 0) << gui.err;
    EXPECT_EQ(gui.out, "ostrevia " OSTREVIA_VERSION "\n");
  }
  const ProgramRun sim = Run(Under("bin/ostrevia-sim"), {"--help"});
  EXPECT_EQ(sim.status, 0) << sim.err;
}

TEST_F(Installed, DesktopProgramOpensTheHistoryFileOnItsCommandLine) {
  if (!kDesktopProgram) GTEST_SKIP() << "built without the windows";
  // Holds both the history file and the program's configuration, which keeps the shared prefix as
  // installed and the user's own settings out of the run.
  const ScratchFolder work;
  fixture::FixturePen pen;
  pen.tag = "Alfa";
  pen.unit = "u";
  pen.decimals = 1;
  pen.multiplier = 1;
  fixture::HistoryFixture file;
  file.Title("Forno").Pen(1, pen);
  // Six samples a minute apart, 10:00 to 10:05, with the words 100 to 105; one word each, as there
  // is one pen.
  for (int k = 0; k <= 5; ++k) file.Sample(fixture::OleDate(2026, 12, 30, 10, k, 0), {static_cast<int16_t>(100 + k)});
  // A name in mixed letter case, as a file manager hands it over.
  const std::string hst = work.File("forno.Hst");
  file.WriteTo(hst);
  // The offscreen platform lets Qt run without a display. The test counts on
  // OSTREVIA_QUIT_AFTER_SHOW for the program to end by itself, as its status and output are read
  // afterwards.
  const ProgramRun run = Run(Under("bin/ostrevia"), {hst},
                             {{"QT_QPA_PLATFORM", "offscreen"}, {"OSTREVIA_QUIT_AFTER_SHOW", "1"},
                              {"OSTREVIA_CONFIG_DIR", work.Path()}});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole path must come back with its letter case unchanged.
  EXPECT_NE(run.err.find("ostrevia: window \"" + hst + "\""), std::string::npos) << run.err;
  // Its windows name the installed menu entry, so that a Wayland desktop shows them under it.
  const std::string said = "ostrevia: desktop entry \"";
  const size_t at = run.err.find(said);
  ASSERT_NE(at, std::string::npos) << run.err;
  // Takes what stands between the quotes. The opening quote is part of `said`, so the search from
  // its end finds the closing one: for "org.ostrevia.Ostrevia" the length comes to 21.
  const std::string entry = run.err.substr(at + said.size(), run.err.find('"', at + said.size()) - at - said.size());
  EXPECT_TRUE(fs::is_regular_file(Under("share/applications/" + entry + ".desktop"))) << entry;
}

TEST_F(Installed, DesktopFilesPassTheirValidators) {
  // Each row is a program and then its arguments. `--no-net` keeps appstreamcli from fetching the
  // links in the metainfo, so the result does not hang on a network.
  const std::vector<std::vector<std::string>> checks = {
      {"desktop-file-validate", Under("share/applications/org.ostrevia.Ostrevia.desktop")},
      {"appstreamcli", "validate", "--no-net", "--pedantic", Under("share/metainfo/org.ostrevia.Ostrevia.metainfo.xml")},
      {"xmllint", "--noout", Under("share/mime/packages/ostrevia.xml")},
  };
  for (const auto& check : checks) {
    // RunProgram rather than Run: the validators are the system's tools and need nothing from the
    // prefix's environment.
    const ProgramRun run = RunProgram(check[0], {check.begin() + 1, check.end()});
    EXPECT_EQ(run.status, 0) << check[0] << ":\n" << run.out << run.err;
    // desktop-file-validate prints only what it finds wrong, hints included.
    if (check[0] == "desktop-file-validate") {
      EXPECT_EQ(run.out + run.err, "");
    }
  }
}

// The monitoring service, as one instance of its template, running the installed ostrevia-cli (the unit
// names the configured prefix's program; a scratch prefix has its own).
TEST_F(Installed, MonitoringServiceUnitVerifies) {
  std::string unit = fixture::ReadText(Under("lib/systemd/system/ostrevia-monitor@.service"));
  const std::string exec = "ExecStart=";
  const size_t at = unit.find(exec);
  ASSERT_NE(at, std::string::npos);
  // Searched from `at`, so that the program's path is what lies between the two:
  // "ExecStart=/usr/bin/ostrevia-cli monitor /etc/ostrevia/%i.mon" gives "/usr/bin/ostrevia-cli".
  const size_t end = unit.find(" monitor /etc/ostrevia/%i.mon", at);
  ASSERT_NE(end, std::string::npos) << unit;
  // Any configured prefix will do. This has to come before the replacement below, which overwrites
  // the path it looks at.
  EXPECT_TRUE(unit.substr(at + exec.size(), end - at - exec.size()).ends_with("/bin/ostrevia-cli"));
  // systemd-analyze checks that the program of ExecStart exists and can be run, which the
  // configured prefix's need not do on the machine that runs the tests.
  unit.replace(at + exec.size(), end - at - exec.size(), Under("bin/ostrevia-cli"));
  const ScratchFolder units;
  // The instance name is in the file name: here %i stands for "linha1", so the unit's argument
  // becomes /etc/ostrevia/linha1.mon.
  fixture::WriteText(units.File("ostrevia-monitor@linha1.service"), unit);
  const ProgramRun verify =
      RunProgram("systemd-analyze", {"verify", "--man=no", units.File("ostrevia-monitor@linha1.service")});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  // A warning can leave the status at 0, so the output has to be empty as well.
  EXPECT_EQ(verify.out + verify.err, "");
}

TEST_F(Installed, FileTypesFollowNameInAnyCaseAndTheCurrentFormatsMark) {
  const ScratchFolder data;
  fs::create_directories(data.File("mime/packages"));
  // A copy, because update-mime-database writes its results into the mime folder it is given, and
  // the prefix is shared.
  fs::copy_file(Under("share/mime/packages/ostrevia.xml"), data.File("mime/packages/ostrevia.xml"));
  // XDG_DATA_HOME makes the scratch database the user's own, while /usr/share still supplies the
  // system's types. The desktop variables are cleared because xdg-mime may otherwise hand the
  // question to a desktop's own tool.
  const std::vector<EnvChange> env = {{"XDG_DATA_HOME", data.Path()}, {"XDG_DATA_DIRS", "/usr/share"},
                                      {"XDG_CURRENT_DESKTOP", std::nullopt}, {"DE", std::nullopt}};
  const ProgramRun update = RunProgram("update-mime-database", {data.File("mime")}, env);
  ASSERT_EQ(update.status, 0) << update.err;

  const ScratchFolder files;
  fixture::HistoryFixture current;
  fixture::HistoryFixture legacy(fixture::HistoryFixture::kLegacy);
  current.WriteTo(files.File("forno.hst"));
  // The legacy format goes under a name with its extension, in capitals; only the current one is
  // also tried without a name to go by.
  legacy.WriteTo(files.File("ANTIGO.HST"));
  current.WriteTo(files.File("forno-sem-nome"));  // known by its first bytes alone
  fixture::WriteText(files.File("planta.Mon"), "[Geral]\r\nTitulo=Planta\r\n");
  struct Case {
    const char* name;
    const char* type;
  };
  for (const Case& c : {Case{"forno.hst", "application/x-ostrevia-history"},
                        Case{"ANTIGO.HST", "application/x-ostrevia-history"},
                        Case{"forno-sem-nome", "application/x-ostrevia-history"},
                        Case{"planta.Mon", "application/x-ostrevia-monitoring"}}) {
    const ProgramRun query = RunProgram("xdg-mime", {"query", "filetype", files.File(c.name)}, env);
    EXPECT_EQ(query.status, 0) << c.name << ": " << query.err;
    EXPECT_EQ(query.out, std::string(c.type) + "\n") << c.name;
  }
}

TEST_F(Installed, ManualPagesRenderFromTheProgramsHelp) {
  struct Case {
    const char* page;
    const char* fromHelp;  // a line the program's --help has
  };
  for (const Case& c : {Case{"ostrevia", "FILE, when given, is opened at start"},
                        Case{"ostrevia-cli", "OSTREVIA_DRIVER_PATH"}, Case{"ostrevia-sim", "--logger-words N"}}) {
    // Made a std::string because == on two `const char*` would compare addresses, not text.
    if (!kDesktopProgram && std::string(c.page) == "ostrevia") continue;
    // `-l` reads the given file instead of searching the manual path, and `--warnings` sends the
    // formatter's complaints to standard error, which has to stay empty. A fixed width keeps the
    // help's lines from breaking differently from one terminal to another.
    const ProgramRun run = RunProgram("man", {"--warnings", "-l", Under(std::string("share/man/man1/") + c.page + ".1.gz")},
                                      {{"MANPAGER", "cat"}, {"MANWIDTH", "100"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(run.status, 0) << c.page << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.page;
    EXPECT_NE(run.out.find("NAME"), std::string::npos) << c.page;
    EXPECT_NE(run.out.find(c.fromHelp), std::string::npos) << c.page << ":\n" << run.out;
  }
  // ostrevia-cli's page holds every command's own help.
  const ProgramRun cli = RunProgram("man", {"-l", Under("share/man/man1/ostrevia-cli.1.gz")}, {{"MANPAGER", "cat"}});
  EXPECT_NE(cli.out.find("Usage: ostrevia-cli devices"), std::string::npos) << cli.out;
}

TEST_F(Installed, BashCompletionOffersCommandsAndOptionsFromTheHelp) {
  // The few helpers of the bash-completion package the function uses, stood in for here.
  const std::string script =
      "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; cur=${words[cword]};"
      " prev=${words[cword-1]}; }\n"
      "_filedir() { COMPREPLY=(FILES); }\n"
      "complete() { :; }\n"
      "source " + Under("share/bash-completion/completions/ostrevia-cli") + "\n"
      "COMP_WORDS=(ostrevia-cli dev); COMP_CWORD=1; _ostrevia_cli; echo \"${COMPREPLY[*]}\"\n"
      "COMP_WORDS=(ostrevia-cli read --ad); COMP_CWORD=2; _ostrevia_cli; echo \"${COMPREPLY[*]}\"\n"
      "COMP_WORDS=(ostrevia-cli info ''); COMP_CWORD=2; _ostrevia_cli; echo \"${COMPREPLY[*]}\"\n";
  const ProgramRun run = Run("bash", {"-c", script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "devices\n--address\nFILES\n") << run.err;
}

}  // namespace
}  // namespace ostrevia
