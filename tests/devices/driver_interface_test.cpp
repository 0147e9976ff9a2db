#include "devices/driver_interface.h"
#include "devices/fake_drivers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

using ostrevia::testing::DriverFolder;

TEST_F(DriverFolder, ListsOnlyLibrariesThatDeclareThemselvesDrivers) {
  Install("FakeGood", "Acme_Mod740");
  Install("FakeNoMark", "NoMark");
  Install("FakeRefuses", "Refuses");
  std::ofstream(root_ / "a" / "Garbage.so") << "not a library";
  std::ofstream(root_ / "a" / "Notes.txt") << "text";
  fs::create_directories(root_ / "a" / "Folder.so");
  Use({"a"});

  EXPECT_EQ(InstalledDeviceTypes(), std::vector<std::string>{"Acme_Mod740"});
}

TEST_F(DriverFolder, ListsFolderByFolderAndByNameWithinAFolder) {
  Install("FakeGood", "Zeta", "first");
  Install("FakeGood", "Alfa", "first");
  Install("FakeGood", "Beta", "second");
  Install("FakeRefuses", "Zeta", "second");   // shadowed by the first folder's Zeta
  Install("FakeRefuses", "Gama", "first");     // refuses in the first folder ...
  Install("FakeGood", "Gama", "second");       // ... so its name is not offered again
  Use({"first", "second"});

  EXPECT_EQ(InstalledDeviceTypes(), (std::vector<std::string>{"Alfa", "Zeta", "Beta"}));
  EXPECT_EQ(DriverLibraryPath("Zeta"), (root_ / "first" / "Zeta.so").string());
}

TEST_F(DriverFolder, ChannelCountsAreLimitedAndNonNumbersCountAsZero) {
  struct Case {
    const char* library;
    int channels;
    int params;
  };
  const Case cases[] = {
      {"FakeGood", 3, 3},
      {"FakeWide", 21, 21},      // 30 is limited to the 21 channel slots
      {"FakeNegative", 0, 0},    // -4 channels and the parameter count "abc"
      {"FakeBare", 3, -1},       // no DV_GetDeviceParam
  };
  for (const auto& c : cases) Install(c.library, c.library);
  Use({"a"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(DriverChannelCount(c.library), c.channels);
    EXPECT_EQ(DriverParamCount(c.library), c.params);
  }
}

TEST_F(DriverFolder, MissingLibraryAndMissingEntriesGiveTheFailureResults) {
  Install("FakeBare", "Bare");
  Install("FakeGood", "Good");
  Use({"a"});

  // No library for the type: -1, nothing written, and the empty input-type name.
  EXPECT_EQ(DriverChannelCount("Absent"), -1);
  EXPECT_EQ(DriverParamText("Absent", 1), std::nullopt);
  EXPECT_EQ(DriverInitReg("Absent"), -1);
  EXPECT_EQ(DriverOffsetReg("Absent", "Alfa"), -1);
  EXPECT_EQ(DriverCommandType("Absent"), -1);
  EXPECT_EQ(DriverInputTypeName("Absent", 3), std::string());
  EXPECT_FALSE(DriverAvailable("Absent"));

  // The library is there but lacks the entries: -1 and nothing written, also for the input type.
  EXPECT_TRUE(DriverAvailable("Bare"));
  EXPECT_EQ(DriverParamText("Bare", 1), std::nullopt);
  EXPECT_EQ(DriverInitReg("Bare"), -1);
  EXPECT_EQ(DriverOffsetReg("Bare", "Alfa"), -1);
  EXPECT_EQ(DriverCommandType("Bare"), -1);
  EXPECT_EQ(DriverInputTypeName("Bare", 3), std::nullopt);

  // A complete library answers.
  EXPECT_EQ(DriverParamText("Good", 0), "3");
  EXPECT_EQ(DriverParamText("Good", 2), "Beta");
  EXPECT_EQ(DriverInitReg("Good"), 40);
  EXPECT_EQ(DriverOffsetReg("Good", "Gama"), 4);
  EXPECT_EQ(DriverCommandType("Good"), 3);
  EXPECT_EQ(DriverInputTypeName("Good", 18), "Tipo 18");
}

TEST_F(DriverFolder, TypeNamesAreFileNamesWithTheirLetterCase) {
  Install("FakeGood", "Good");
  Use({"a"});
  EXPECT_TRUE(DriverAvailable("Good"));
  EXPECT_FALSE(DriverAvailable("good"));
  EXPECT_FALSE(DriverAvailable("Good.so"));
}

TEST_F(DriverFolder, NeverLoadsFromTheWorkingDirectoryOrOutsideTheFolders) {
  // The working directory holds a driver, and so does the parent of the only folder searched.
  Install("FakeGood", "Planted", "cwd");
  Install("FakeGood", "Outside", ".");
  fs::create_directories(root_ / "drivers" / "sub");
  Install("FakeGood", "Inner", "drivers/sub");
  Use({"drivers"});
  const fs::path previous = fs::current_path();
  fs::current_path(root_ / "cwd");

  EXPECT_FALSE(DriverAvailable("Planted"));
  EXPECT_FALSE(DriverAvailable("./Planted"));
  EXPECT_FALSE(DriverAvailable("../Outside"));
  EXPECT_FALSE(DriverAvailable("sub/Inner"));
  EXPECT_FALSE(DriverAvailable(".."));
  EXPECT_EQ(DriverChannelCount("../Outside"), -1);
  EXPECT_TRUE(InstalledDeviceTypes().empty());
  fs::current_path(previous);
}

TEST_F(DriverFolder, ExtraFoldersMustBeAbsolute) {
  ASSERT_EQ(setenv("OSTREVIA_DRIVER_PATH", (".:relative/drivers::" + root_.string() + "/x/../a").c_str(), 1), 0);
  const auto folders = DefaultDriverFolders();
  unsetenv("OSTREVIA_DRIVER_PATH");

  EXPECT_EQ(folders.back(), (root_ / "a").string());
  for (const auto& folder : folders) EXPECT_EQ(folder.front(), '/') << folder;
  // The program's own folder comes first.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(folders.front(), (fs::path(self).parent_path() / "drivers").string());
}

TEST_F(DriverFolder, ALibraryInstalledLaterIsFound) {
  Use({"a"});
  EXPECT_EQ(DriverChannelCount("Late"), -1);
  Install("FakeGood", "Late");
  EXPECT_EQ(DriverChannelCount("Late"), 3);
}

// The libraries the program ships, as found beside the executable: each answers consistently, and the
// register layout of each suits the way the live read fetches that type.
TEST(ShippedDrivers, AnswerConsistentlyAndSuitTheirReadingRule) {
  UseDefaultDriverFolders();
  const std::vector<std::string> expected = {"K740", "K740_HUM", "K74x_LOP", "Murlentrack", "Vextrano", "Vextrano_QC"};
  const auto installed = InstalledDeviceTypes();
  for (const auto& type : expected) {
    EXPECT_NE(std::find(installed.begin(), installed.end(), type), installed.end()) << type;
  }

  for (const auto& type : expected) {
    SCOPED_TRACE(type);
    const int n = DriverChannelCount(type);
    ASSERT_GT(n, 0);
    EXPECT_EQ(DriverParamCount(type), n);
    EXPECT_EQ(DriverCommandType(type), 3);
    const int first = DriverInitReg(type);
    ASSERT_GE(first, 0);
    std::set<std::string> names;
    std::set<int> offsets;
    for (int k = 1; k <= n; ++k) {
      const std::string name = DriverParamText(type, k).value_or("");
      EXPECT_FALSE(name.empty());
      EXPECT_LT(name.size(), kDriverTextSize);
      names.insert(name);
      const int offset = DriverOffsetReg(type, name);
      EXPECT_GE(offset, 0) << name;
      offsets.insert(offset);
      if (type == "Vextrano_QC") {
        EXPECT_TRUE((std::set<int>{0, 1, 2, 3, 10, 12, 14, 16}).contains(offset)) << name;
      } else if (type != "K740") {
        EXPECT_LT(offset, n) << name << ": outside the block of n words";
      }
    }
    EXPECT_EQ(static_cast<int>(names.size()), n) << "channel names must be distinct";
    EXPECT_EQ(static_cast<int>(offsets.size()), n) << "two channels share a register";
    EXPECT_EQ(DriverOffsetReg(type, "Nada"), -1);
    EXPECT_FALSE(DriverInputTypeName(type, 31).value_or("").empty());
    if (type == "K740_HUM") {
      // The second read starts at n / 2 + 1, so it continues the first only when they meet there.
      EXPECT_EQ(n, 4);
      EXPECT_EQ(first + n / 2, n / 2 + 1);
    }
  }
  EXPECT_EQ(DriverChannelCount("Murlentrack"), 8);
  EXPECT_EQ(DriverInputTypeName("Murlentrack", 8), "Pt100");
  EXPECT_EQ(DriverInputTypeName("Murlentrack", 18), "Linear 4-20 mA");
}

}  // namespace
}  // namespace ostrevia
