// scripts/test.sh runs the tests of the build it has just made, wherever OSTREVIA_BUILD_DIR put it, and
// never a stale build/ beside it. The script runs in a scratch copy of the tree whose build step is a
// stand-in: it "builds" one test into the build folder it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

// A CTest folder holding one test that runs `command`.
void WriteCtestFolder(const std::string& folder, const std::string& command) {
  fs::create_directories(folder);
  fixture::WriteText(folder + "/CTestTestfile.cmake", "add_test(only \"/bin/sh\" \"-c\" \"" + command + "\")\n");
}

TEST(TestScript, RunsTheTestsOfTheBuildItMade) {
  const struct {
    const char* name;
    std::optional<std::string> buildDir;  // OSTREVIA_BUILD_DIR, relative to the tree
  } cases[] = {
      {"the default build folder", std::nullopt},
      {"a build folder elsewhere", "elsewhere/build"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::ScratchFolder tree;
    fs::create_directories(tree.File("scripts"));
    fs::copy_file(std::string(OSTREVIA_SCRIPTS_DIR) + "/test.sh", tree.File("scripts/test.sh"));
    // The stand-in build writes its test where the real build would put the build.
    fixture::WriteText(tree.File("scripts/build.sh"),
                       "#!/usr/bin/env bash\n"
                       "set -e\n"
                       "top=$(cd \"$(dirname \"$0\")/..\" && pwd)\n"
                       "build=${OSTREVIA_BUILD_DIR:-$top/build}\n"
                       "mkdir -p \"$build\"\n"
                       "echo 'add_test(fresh \"/bin/sh\" \"-c\" \"touch '\"$build\"'/tested\")' > \"$build/CTestTestfile.cmake\"\n");
    fs::permissions(tree.File("scripts/build.sh"), fs::perms::owner_all, fs::perm_options::add);
    // A build left over from before, whose test fails.
    if (c.buildDir) WriteCtestFolder(tree.File("build"), "exit 1");

    std::vector<fixture::EnvChange> env = {{"OSTREVIA_QUICK", "1"}, {"OSTREVIA_BUILD_DIR", std::nullopt}};
    const std::string built = c.buildDir ? tree.File(*c.buildDir) : tree.File("build");
    if (c.buildDir) env[1].value = built;
    const fixture::ProgramRun r = fixture::RunProgram("bash", {tree.File("scripts/test.sh")}, env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(built + "/tested")) << r.out << r.err;
  }
}

}  // namespace
}  // namespace ostrevia
