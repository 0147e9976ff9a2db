// Where the help comes from: the manual beside the program or in the installed documentation folder,
// the page asked for (with its part after "#"), the index for a page the manual lacks, and the help file
// "Lumeno.chm" (a stand-in made here) only when a viewer for it is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "app/help_files.h"
#include "support/files.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

class Help : public ::testing::Test {
 protected:
  std::string Bin() const { return scratch_.File("prefix/bin"); }
  void Page(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    fixture::WriteText(folder + "/" + name, "<html></html>");
  }
  fixture::ScratchFolder scratch_;
};

TEST_F(Help, ThePageBesideTheProgramComesFirstThenTheInstalledOne) {
  const std::string beside = Bin() + "/manual", installed = scratch_.File("prefix/share/ostrevia/manual");
  EXPECT_EQ(ManualFolders(Bin()), (std::vector<std::string>{beside, installed}));
  EXPECT_EQ(ResolveHelp(Bin(), help_pages::kIndex, false).Kind, HelpKind::None);

  Page(installed, "index.html");
  Page(installed, "coleta.html");
  HelpTarget target = ResolveHelp(Bin(), help_pages::kCollect, false);
  EXPECT_EQ(target.Kind, HelpKind::Manual);
  EXPECT_EQ(target.Path, installed + "/coleta.html");

  Page(beside, "index.html");
  Page(beside, "historico.html");
  target = ResolveHelp(Bin(), "historico.html#zoom", false);
  EXPECT_EQ(target.Path, beside + "/historico.html");
  EXPECT_EQ(target.Fragment, "zoom");
  // A page the manual lacks opens its index, without the part.
  target = ResolveHelp(Bin(), "nada.html#x", false);
  EXPECT_EQ(target.Path, beside + "/index.html");
  EXPECT_EQ(target.Fragment, "");
}

TEST_F(Help, TheHelpFileOpensOnlyWithAViewer) {
  Page(Bin() + "/manual", "index.html");
  fixture::WriteText(Bin() + "/Lumeno.chm", "ITSF stand-in");
  EXPECT_EQ(ResolveHelp(Bin(), help_pages::kIndex, false).Kind, HelpKind::Manual);
  const HelpTarget chm = ResolveHelp(Bin(), "dump.html", true);
  EXPECT_EQ(chm.Kind, HelpKind::Chm);
  EXPECT_EQ(chm.Path, Bin() + "/Lumeno.chm");
  fs::remove(Bin() + "/Lumeno.chm");
  EXPECT_EQ(ResolveHelp(Bin(), help_pages::kIndex, true).Kind, HelpKind::Manual);
}

TEST_F(Help, AViewerIsAnExecutableOfAKnownNameOnThePath) {
  const std::string a = scratch_.File("a"), b = scratch_.File("b");
  fs::create_directories(a);
  fs::create_directories(b);
  fixture::WriteText(a + "/xchm", "");  // not executable
  fixture::WriteText(b + "/kchmviewer", "");
  ::chmod((b + "/kchmviewer").c_str(), 0755);
  EXPECT_EQ(FindChmViewer(a), std::nullopt);
  EXPECT_EQ(FindChmViewer("::" + a + ":" + b), b + "/kchmviewer");
  EXPECT_EQ(FindChmViewer(""), std::nullopt);
}

}  // namespace
}  // namespace ostrevia
