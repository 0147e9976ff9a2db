// The scripts a new user runs first: scripts/test.sh tests the build it has just made, wherever
// OSTREVIA_BUILD_DIR put it, never a stale build/ beside it; scripts/demo.sh builds only the programs it
// runs. Each script runs in a scratch copy of the tree whose build step is a stand-in: it "builds" the
// targets named in OSTREVIA_TARGETS (all of them when none is named) as small programs that note that they
// ran, and a ctest folder whose one test notes that it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStandInBuild = R"SH(#!/usr/bin/env bash
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OSTREVIA_BUILD_DIR:-$top/build}
mkdir -p "$build/bin"
read -ra targets <<<"${OSTREVIA_TARGETS:-}"
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ostrevia ostrevia-cli ostrevia-sim ostrevia-demo-setup)
  echo "add_test(fresh \"/bin/sh\" \"-c\" \"touch $build/tested\")" >"$build/CTestTestfile.cmake"
fi
for target in "${targets[@]}"; do
  printf '#!/bin/sh\necho %s >>"%s/ran"\n' "$target" "$build" >"$build/bin/$target"
  chmod +x "$build/bin/$target"
done
# The simulator makes its link and serves until it is stopped.
if [ -e "$build/bin/ostrevia-sim" ]; then
  cat >>"$build/bin/ostrevia-sim" <<'EOF'
while [ $# -gt 0 ]; do [ "$1" = --link ] && touch "$2"; shift; done
exec sleep 60
EOF
fi
)SH";

// A scratch tree holding one of the repository's scripts and the stand-in build.
class ScriptTree {
 public:
  explicit ScriptTree(const std::string& script) {
    fs::create_directories(tree_.File("scripts"));
    fs::copy_file(std::string(OSTREVIA_SCRIPTS_DIR) + "/" + script, tree_.File("scripts/" + script));
    fixture::WriteText(tree_.File("scripts/build.sh"), kStandInBuild);
    fs::permissions(tree_.File("scripts/build.sh"), fs::perms::owner_all, fs::perm_options::add);
  }
  std::string File(const std::string& name) const { return tree_.File(name); }
  fixture::ProgramRun Run(const std::string& script, const std::vector<fixture::EnvChange>& env) const {
    return fixture::RunProgram("bash", {tree_.File("scripts/" + script)}, env);
  }

 private:
  fixture::ScratchFolder tree_;
};

TEST(TestScript, RunsTheTestsOfTheBuildItMade) {
  const struct {
    const char* name;
    std::optional<std::string> buildDir;  // OSTREVIA_BUILD_DIR, in the tree
  } cases[] = {
      {"the default build folder", std::nullopt},
      {"a build folder elsewhere", "elsewhere/build"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptTree tree("test.sh");
    // A build left over from before, whose test fails.
    if (c.buildDir) {
      fs::create_directories(tree.File("build"));
      fixture::WriteText(tree.File("build/CTestTestfile.cmake"), "add_test(stale \"/bin/sh\" \"-c\" \"exit 1\")\n");
    }
    const std::string built = c.buildDir ? tree.File(*c.buildDir) : tree.File("build");
    const fixture::ProgramRun r = tree.Run(
        "test.sh", {{"OSTREVIA_QUICK", "1"}, {"OSTREVIA_BUILD_DIR", c.buildDir ? std::optional(built) : std::nullopt}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(built + "/tested")) << r.out << r.err;
  }
}

TEST(DemoScript, BuildsOnlyTheProgramsItRuns) {
  const ScriptTree tree("demo.sh");
  const std::string build = tree.File("build");
  const fixture::ProgramRun r = tree.Run("demo.sh", {{"OSTREVIA_BUILD_DIR", build}, {"DISPLAY", ":0"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // What was built, in the order the demo ran it.
  EXPECT_EQ(fixture::ReadText(build + "/ran"), "ostrevia-sim\nostrevia-demo-setup\nostrevia\n");
  std::vector<std::string> built;
  for (const auto& entry : fs::directory_iterator(build + "/bin")) built.push_back(entry.path().filename());
  std::sort(built.begin(), built.end());
  EXPECT_EQ(built, (std::vector<std::string>{"ostrevia", "ostrevia-demo-setup", "ostrevia-sim"}));
  EXPECT_FALSE(fs::exists(build + "/CTestTestfile.cmake")) << "the tests were built";
}

}  // namespace
}  // namespace ostrevia
