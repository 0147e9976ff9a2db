// The configurator launcher's rules: each configurator's program path is a text value named after it
// under the Configurator key, read back whatever the letter case of the stored name; what is stored for
// configurators not offered stays; the checks made before a program is started.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "base/settings_names.h"
#include "base/settings_store.h"
#include "devices/configurator.h"
#include "support/files.h"

namespace ostrevia {
namespace {

using settings_names::kConfiguratorKey;

// Writes through one store and reads through a second one opened on the same file, so the later
// checks see what reached the file and not what the first store held in memory.
TEST(ConfiguratorPaths, StoredUnderTheConfiguratorKeyAndReadBack) {
  fixture::ScratchFolder scratch;
  const std::string file = scratch.File("ostrevia.reg");
  {
    SettingsStore store(file);
    // With nothing stored, both offered configurators are still listed, each with an empty path.
    EXPECT_EQ(ReadConfiguratorPaths(store),
              (std::vector<ConfiguratorEntry>{{"Murlen Track", ""}, {"Vextrano", ""}}));
    ASSERT_TRUE(WriteConfiguratorPath(store, "Vextrano", "/opt/vex/bin/vextrano cfg"));
    ASSERT_TRUE(WriteConfiguratorPath(store, "Murlen Track", "/usr/local/bin/murlen"));
    // A second write under the same name replaces the path and keeps the value's place: Vextrano,
    // written first, stays first in the stored names.
    ASSERT_TRUE(WriteConfiguratorPath(store, "Murlen Track", "/opt/murlen/murlen track"));
  }
  SettingsStore again(file);
  EXPECT_EQ(again.ReadString("\\Software\\Kova\\Ostrevia\\Configurator", "Murlen Track"), "/opt/murlen/murlen track");
  EXPECT_EQ(again.ValueNames(kConfiguratorKey), (std::vector<std::string>{"Vextrano", "Murlen Track"}));
  // The result follows the fixed order of the offered configurators, not the stored order, and
  // blanks inside a path survive.
  EXPECT_EQ(ReadConfiguratorPaths(again), (std::vector<ConfiguratorEntry>{{"Murlen Track", "/opt/murlen/murlen track"},
                                                                          {"Vextrano", "/opt/vex/bin/vextrano cfg"}}));
}

// MURLEN TRACK is found for "Murlen Track", the number stored under Vextrano reads as an empty
// path, and Outro is left out of the list because it is not offered.
TEST(ConfiguratorPaths, NamesInAnyCaseOthersLeftAloneNonTextIsNoPath) {
  std::string error;
  SettingsStore store = SettingsStore::FromText(
      "Windows Registry Editor Version 5.00\n\n"
      "[Software\\Kova\\Ostrevia\\Configurator]\n"
      "\"MURLEN TRACK\"=\"/bin/m\"\n"
      "\"Vextrano\"=dword:00000001\n"
      "\"Outro\"=\"/bin/o\"\n",
      &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(ReadConfiguratorPaths(store),
            (std::vector<ConfiguratorEntry>{{"Murlen Track", "/bin/m"}, {"Vextrano", ""}}));
}

TEST(ConfiguratorStart, ProblemsFoundBeforeAnythingStarts) {
  fixture::ScratchFolder scratch;
  const std::string program = scratch.File("prog");
  const std::string plain = scratch.File("plain.txt");
  fixture::WriteText(program, "#!/bin/sh\n");
  fixture::WriteText(plain, "text");
  ::chmod(program.c_str(), 0755);
  ::chmod(plain.c_str(), 0644);
  struct Case {
    std::string path;
    const char* problem;  // nullptr: startable
  };
  const Case cases[] = {
      {program, nullptr},
      {scratch.File("missing"), "o arquivo não existe."},
      {scratch.Path(), "é uma pasta, não um programa."},
      {plain, "o arquivo não tem permissão de execução."},
  };
  // Each row fails for one reason only. The folder has its own message, since folders usually
  // carry execute permission too and that check alone would let them pass.
  for (const Case& c : cases) {
    // The result holds a text only when there is a problem; a startable program gives none.
    const auto problem = ProgramProblem(c.path);
    if (c.problem) EXPECT_EQ(problem, std::string(c.problem)) << c.path;
    else EXPECT_FALSE(problem) << c.path << ": " << *problem;
  }
  const MessageTable texts(ConfiguratorBuiltInTexts());
  // The path is quoted whole, so the blank in "/a b/c" stays readable, and the reason follows the
  // colon unchanged.
  EXPECT_EQ(NotStartedMessage(texts, "/a b/c", "o arquivo não existe."),
            "Não foi possível executar o programa \"/a b/c\": o arquivo não existe.");
}

}  // namespace
}  // namespace ostrevia
