// Whole files replaced safely: what a write leaves in the target's folder while it runs, after it
// ends and after a killed one, with unnamed temporary files and with the named ones of file systems
// that have none.
#include "base/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
using fixture::ReadText;
using fixture::WriteText;

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Named temporary files for one test, as on a file system without unnamed ones.
class NamedTemporaries {
 public:
  explicit NamedTemporaries(bool on) { ForceNamedTemporaryFiles(on); }
  ~NamedTemporaries() { ForceNamedTemporaryFiles(false); }
};

// A write in progress shows nothing in the folder when the file system has unnamed files; without
// them, one regular temporary file beside the target. Either way the target keeps its contents until
// the commit and its permission bits after it, and nothing else is left.
TEST(FileReplacement, AWriteInProgressShowsNoTemporaryNameWhereTheFileSystemAllowsIt) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    NamedTemporaries mode(named);
    fixture::ScratchFolder folder;
    const std::string target = folder.File("dados.hst");
    WriteText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::string error;
    FileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(target, &error)) << error;
    ASSERT_TRUE(replacement.Stream().Write("new contents", 12, &error)) << error;
    const std::vector<std::string> during = NamesIn(folder.Path());
    if (named) {
      ASSERT_EQ(during.size(), 2u);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(replacement.TempName()))) << replacement.TempName();
      EXPECT_EQ(fs::path(replacement.TempName()).parent_path(), folder.Path());
    } else {
      EXPECT_EQ(during, std::vector<std::string>{"dados.hst"});
    }
    EXPECT_EQ(ReadText(target), "old");
    ASSERT_TRUE(replacement.Commit(&error)) << error;
    EXPECT_EQ(ReadText(target), "new contents");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"dados.hst"});

    // A new target takes the mode asked for, less the umask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(ReplaceFile(
        folder.File("novo.reg"), [](HistoryStream& out, std::string* why) { return out.Write("x", 1, why); }, &error,
        0600))
        << error;
    EXPECT_EQ(ModeOf(folder.File("novo.reg")), 0600u & ~mask);
  }
}

// What a write finds in the folder under its target's temporary names: a killed writer's leftover goes;
// another target's, a live writer's, a link and whatever is not a regular file stay, and nothing is
// followed through a link.
TEST(FileReplacement, AKilledWritersLeftoverGoesAtTheTargetsNextWrite) {
  enum Kind { kFile, kLink, kFifo, kFolder };
  const struct {
    const char* name;
    Kind kind;
    bool removed;
  } cases[] = {
      {"dados.hst.tmp-0123456789abcdef", kFile, true},
      {"dados.hst.tmp-fedcba9876543210", kFile, true},
      {"dados.hst.tmp-0123456789abcde", kFile, false},     // not the pattern: one digit short
      {"dados.hst.tmp-0123456789abcdefa", kFile, false},   // one digit more
      {"dados.hst.tmp-0123456789ABCDEF", kFile, false},    // not the digits written
      {"outro.hst.tmp-0123456789abcdef", kFile, false},    // another target's
      {"dados.hst.tmp-1111111111111111", kLink, false},    // a planted link, never followed
      {"dados.hst.tmp-2222222222222222", kFifo, false},    // would hold an open() for ever
      {"dados.hst.tmp-3333333333333333", kFolder, false},
  };
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    NamedTemporaries mode(named);
    fixture::ScratchFolder folder;
    const std::string target = folder.File("dados.hst");
    const std::string victim = folder.File("victim");
    WriteText(target, "old");
    WriteText(victim, "keep");
    for (const auto& c : cases) {
      const std::string path = folder.File(c.name);
      switch (c.kind) {
        case kFile: WriteText(path, "partial"); break;
        case kLink: ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0); break;
        case kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case kFolder: ASSERT_TRUE(fs::create_directory(path)); break;
      }
    }
    // A writer still at work on the same target in this folder keeps its temporary file.
    ForceNamedTemporaryFiles(true);
    FileReplacement live;
    std::string error;
    ASSERT_TRUE(live.Begin(target, &error)) << error;
    ForceNamedTemporaryFiles(named);

    ASSERT_TRUE(ReplaceFile(
        target, [](HistoryStream& out, std::string* why) { return out.Write("new", 3, why); }, &error))
        << error;
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ReadText(victim), "keep");
    for (const auto& c : cases) {
      EXPECT_EQ(fs::exists(fs::symlink_status(folder.File(c.name))), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(live.TempName()))) << "a live writer's file removed";
    ASSERT_TRUE(live.Stream().Write("later", 5, &error)) << error;
    ASSERT_TRUE(live.Commit(&error)) << error;
    EXPECT_EQ(ReadText(target), "later");
  }
}

// A target whose name is at the file system's limit takes a short temporary name; a leftover of that
// short name goes too.
TEST(FileReplacement, ALongTargetsLeftoverGoesToo) {
  NamedTemporaries mode(true);
  fixture::ScratchFolder folder;
  const std::string target = folder.File(std::string(250, 'a') + ".hst");
  const std::string leftover = folder.File(".ostrevia.tmp-00000000deadbeef");
  WriteText(leftover, "partial");
  std::string error;
  FileReplacement replacement;
  ASSERT_TRUE(replacement.Begin(target, &error)) << error;
  EXPECT_FALSE(fs::exists(fs::symlink_status(leftover)));
  EXPECT_EQ(fs::path(replacement.TempName()).filename().string().rfind(".ostrevia.tmp-", 0), 0u)
      << replacement.TempName();
  ASSERT_TRUE(replacement.Commit(&error)) << error;
  EXPECT_EQ(NamesIn(folder.Path()).size(), 1u);
}

// The signal clean-up of named temporary files stays; an unnamed one leaves nothing by itself.
TEST(FileReplacementDeathTest, ASignalLeavesNoTemporaryFileEitherWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool named : {false, true}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
      SCOPED_TRACE(signal);
      fixture::ScratchFolder folder;
      const std::string target = folder.File("dados.hst");
      EXPECT_EXIT(
          {
            ForceNamedTemporaryFiles(named);
            FileReplacement replacement;
            std::string error;
            if (!replacement.Begin(target, &error)) std::_Exit(2);
            replacement.Stream().Write("partial", 7, &error);
            ::raise(signal);
            std::_Exit(3);
          },
          testing::KilledBySignal(signal), "");
      EXPECT_TRUE(NamesIn(folder.Path()).empty());
    }
  }
}

}  // namespace
}  // namespace ostrevia
