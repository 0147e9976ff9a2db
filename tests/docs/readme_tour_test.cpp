// The README's tour of the folders names the folders the tree holds: none that is not there, and every
// source folder that is.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/files.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

// The names in backticks in the first column of the table after "Folders:", without a trailing "/".
std::set<std::string> TourFolders(const std::string& readme) {
  std::set<std::string> folders;
  const size_t start = readme.find("\nFolders:\n");
  if (start == std::string::npos) return folders;
  std::istringstream lines(readme.substr(start + 10));
  std::string line;
  const std::regex name("`([^`]+)`");
  while (std::getline(lines, line)) {
    if (line.empty() && !folders.empty()) break;
    if (!line.starts_with("| `")) continue;
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (std::sregex_iterator m(first.begin(), first.end(), name), end; m != end; ++m) {
      std::string folder = (*m)[1];
      if (folder.ends_with('/')) folder.pop_back();
      folders.insert(folder);
    }
  }
  return folders;
}

TEST(ReadmeTour, NamesTheFoldersTheTreeHolds) {
  const fs::path top = OSTREVIA_SOURCE_DIR;
  const std::set<std::string> tour = TourFolders(fixture::ReadText(top / "README.md"));
  ASSERT_FALSE(tour.empty());
  for (const std::string& folder : tour) EXPECT_TRUE(fs::is_directory(top / folder)) << folder << " is not in the tree";
  for (const auto& entry : fs::directory_iterator(top / "src")) {
    if (!entry.is_directory()) continue;
    const std::string folder = "src/" + entry.path().filename().string();
    EXPECT_TRUE(tour.count(folder)) << folder << " is missing from the tour";
  }
}

}  // namespace
}  // namespace ostrevia
