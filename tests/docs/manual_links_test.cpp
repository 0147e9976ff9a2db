// The manual's pages hold together: every link between them and every picture or style sheet they use
// names a file of the manual, and a link's part after "#" names a place on that page; so do the topics
// the program's help calls open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kManual = fs::path(OSTREVIA_SOURCE_DIR) / "docs" / "manual";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The places a page's links may point at: its id="..." and name="..." attributes.
std::set<std::string> Places(const std::string& page) {
  std::set<std::string> places;
  static const std::regex kPlace(R"re(\b(?:id|name)\s*=\s*"([^"]*)")re");
  for (std::sregex_iterator it(page.begin(), page.end(), kPlace), end; it != end; ++it) places.insert((*it)[1]);
  return places;
}

// Whether `target` ("page.html#part", "#part", "figura.png") resolves from the page `from`.
std::string Unresolved(const std::string& from, const std::string& target) {
  std::string file = target, part;
  if (const size_t hash = target.find('#'); hash != std::string::npos) {
    file = target.substr(0, hash);
    part = target.substr(hash + 1);
  }
  if (file.empty()) file = from;
  const fs::path path = kManual / file;
  if (!fs::is_regular_file(path)) return "no file " + file;
  if (!part.empty() && !Places(Read(path)).count(part)) return "no place \"" + part + "\" in " + file;
  return {};
}

class ManualPage : public ::testing::TestWithParam<std::string> {};

TEST_P(ManualPage, EveryLinkAndPictureOfThePageResolves) {
  const std::string page = Read(kManual / GetParam());
  static const std::regex kLink(R"re(\b(?:href|src)\s*=\s*"([^"]*)")re");
  int internal = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), kLink), end; it != end; ++it) {
    const std::string target = (*it)[1];
    if (std::regex_search(target, std::regex("^[a-zA-Z][a-zA-Z0-9+.-]*:"))) continue;  // web, mail: outside
    ++internal;
    EXPECT_EQ(Unresolved(GetParam(), target), "") << GetParam() << " -> " << target;
  }
  // Every page leads somewhere else in the manual (at least back to the index).
  EXPECT_GT(internal, 0) << GetParam();
}

std::vector<std::string> Pages() {
  std::vector<std::string> pages;
  for (const fs::directory_entry& entry : fs::directory_iterator(kManual)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".html") pages.push_back(name);
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

INSTANTIATE_TEST_SUITE_P(Manual, ManualPage, ::testing::ValuesIn(Pages()), [](const auto& info) {
  std::string name = info.param.substr(0, info.param.find('.'));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// The topics the windows' help opens (src/app: the main window's help commands and dialogs).
TEST(ManualTopics, EveryTopicTheProgramOpensIsOnItsPage) {
  for (const char* topic : {"index.html", "rede.html", "monitoracao.html#penas", "coleta.html", "historico.html#zoom",
                            "historico.html#leituras", "preferencias.html", "configuradores.html", "dump.html",
                            "arquivos.html", "linha-de-comando.html"})
    EXPECT_EQ(Unresolved("index.html", topic), "") << topic;
}

// Every page can be reached from the index by following links.
TEST(ManualTopics, EveryPageIsReachableFromTheIndex) {
  std::set<std::string> seen{"index.html"};
  std::vector<std::string> todo{"index.html"};
  static const std::regex kLink(R"re(\bhref\s*=\s*"([^"#:]+\.html)(?:#[^"]*)?")re");
  while (!todo.empty()) {
    const std::string page = Read(kManual / todo.back());
    todo.pop_back();
    for (std::sregex_iterator it(page.begin(), page.end(), kLink), end; it != end; ++it)
      if (seen.insert((*it)[1]).second) todo.push_back((*it)[1]);
  }
  for (const std::string& page : Pages()) EXPECT_TRUE(seen.count(page)) << page << " is not linked from the manual";
}

}  // namespace
