// History file objects: open modes, the writer lock, and Differs; whole-file replacement and the
// writers that use it.
#include "history/history_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "devices/device_list.h"
#include "history/history_report.h"
#include "history/legacy_writer.h"
#include "monitor/mon_file.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

HistoryFileSource SourceFor(const std::string& name) {
  HistoryFileSource source;
  source.FileName = name;
  source.RateSeconds = 5;
  for (int k = 0; k < 20; ++k) {
    source.DeviceLabels[k] = "Dev" + std::to_string(k);
    source.ParameterNames[k] = "Par" + std::to_string(k);
    source.Tags[k] = "Tag" + std::to_string(k);
    source.Units[k] = "U";
  }
  return source;
}

TEST(HistoryFileObject, ModesCreateAppendAndRead) {
  fixture::ScratchFolder folder;
  const std::string name = folder.File("rec.hst");
  fixture::WriteBytes(name, {1, 2, 3});

  // Mode 2 truncates an existing file at once, even if nothing is ever written.
  std::string error;
  auto fresh = HistoryFile::Create(SourceFor(name), kOpenNew, nullptr, &error);
  ASSERT_TRUE(fresh) << error;
  EXPECT_FALSE(fresh->HeaderWritten);
  EXPECT_FALSE(fresh->Stream.IsOpen());
  EXPECT_TRUE(fixture::ReadBytes(name).empty());
  EXPECT_EQ(fresh->Tags[3], "Tag3");
  EXPECT_EQ(fresh->NextIndex, 1);
  EXPECT_EQ(fresh->StartClock, 0);

  // Mode 1 means the file already holds its header; writes go to its end.
  auto appender = HistoryFile::Create(SourceFor(name), kOpenAppend, nullptr, &error);
  EXPECT_TRUE(appender->HeaderWritten);
  ASSERT_TRUE(appender->Open(kOpenAppend, &error)) << error;
  ASSERT_TRUE(appender->Stream.Write("ab", 2, &error));
  // A second writer is refused while the first appends; a reader is not.
  EXPECT_FALSE(fresh->Open(kOpenAppend, &error));
  EXPECT_NE(error.find(name), std::string::npos);
  auto reader = HistoryFile::Create(SourceFor(name), kOpenRead, nullptr, nullptr);
  ASSERT_TRUE(reader->Open(kOpenRead, &error));
  EXPECT_EQ(reader->Stream.Length(), 2);
  appender->Close();
  ASSERT_TRUE(fresh->Open(kOpenAppend, &error)) << error;
  ASSERT_TRUE(fresh->Stream.Write("c", 1, &error));
  fresh->Close();
  EXPECT_EQ(fixture::ReadBytes(name), (std::vector<uint8_t>{'a', 'b', 'c'}));

  // Files that cannot be opened or created give a message naming them.
  auto missing = HistoryFile::Create(SourceFor(folder.File("none.hst")), kOpenRead, nullptr, nullptr);
  EXPECT_FALSE(missing->Open(kOpenRead, &error));
  EXPECT_FALSE(missing->Open(kOpenAppend, &error));  // a file to be continued must exist
  EXPECT_FALSE(HistoryFile::Create(SourceFor(folder.File("no/such/folder.hst")), kOpenNew, nullptr, &error));
  EXPECT_NE(error.find("no/such/folder.hst"), std::string::npos);
}

TEST(HistoryFileObject, ARecorderIsInTheRecorderListForItsWholeLife) {
  fixture::ScratchFolder folder;
  RecorderList recorders;
  auto first = HistoryFile::Create(SourceFor(folder.File("a.hst")), kOpenNew, nullptr, nullptr, &recorders);
  auto second = HistoryFile::Create(SourceFor(folder.File("b.hst")), kOpenNew, nullptr, nullptr, &recorders);
  auto reader = HistoryFile::Create(SourceFor(folder.File("a.hst")), kOpenRead, nullptr, nullptr);
  ASSERT_EQ(recorders.Count(), 2u);
  first.reset();
  ASSERT_EQ(recorders.Count(), 1u);  // the gap is closed
  EXPECT_EQ(recorders.At(0), second.get());
  // A failed creation leaves nothing in the list.
  EXPECT_FALSE(HistoryFile::Create(SourceFor(folder.File("no/c.hst")), kOpenNew, nullptr, nullptr, &recorders));
  EXPECT_EQ(recorders.Count(), 1u);
  second.reset();
  EXPECT_EQ(recorders.Count(), 0u);
}

TEST(HistoryFileObject, DiffersOnDevicesParametersAndFileNameOnly) {
  const HistoryFileSource base = SourceFor("/tmp/a.hst");
  auto file = HistoryFile::Create(base, kOpenRead, nullptr, nullptr);
  struct Case {
    const char* change;
    void (*apply)(HistoryFileSource&);
    bool differs;
  };
  const Case cases[] = {
      {"nothing", [](HistoryFileSource&) {}, false},
      {"tag", [](HistoryFileSource& s) { s.Tags[0] = "x"; }, false},
      {"unit", [](HistoryFileSource& s) { s.Units[19] = "x"; }, false},
      {"rate", [](HistoryFileSource& s) { s.RateSeconds = 60; }, false},
      {"device label", [](HistoryFileSource& s) { s.DeviceLabels[7] = "Other"; }, true},
      {"label letter case", [](HistoryFileSource& s) { s.DeviceLabels[0] = "DEV0"; }, true},
      {"parameter", [](HistoryFileSource& s) { s.ParameterNames[19] = "x"; }, true},
      {"file name", [](HistoryFileSource& s) { s.FileName = "/tmp/b.hst"; }, true},
  };
  for (const Case& c : cases) {
    HistoryFileSource changed = base;
    c.apply(changed);
    EXPECT_EQ(file->Differs(changed), c.differs) << c.change;
  }
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Every writer that replaces a whole file: the save, the text export and the .mon save.
struct Writer {
  const char* name;
  std::function<bool(const std::string& target, std::string* error)> write;
};
const Writer kWriters[] = {
    {"save", [](const std::string& target, std::string* error) {
       Device record;
       return WriteLegacyHistoryFile(target, record, error);
     }},
    {"export", [](const std::string& target, std::string* error) {
       Device record;
       return ExportHistoryReport(record, target, ReportOptions{}, error);
     }},
    {"mon", [](const std::string& target, std::string* error) {
       MonitoringFile file;
       return SaveMonitoringFile(target, file, error);
     }},
};

TEST(FileReplacement, WritersFollowNoPlantedLinkAndKeepTheTargetsPermissions) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    fixture::ScratchFolder folder;
    const std::string target = folder.File("out.file");
    const std::string victim = folder.File("victim");
    fixture::WriteText(victim, "keep");
    // Links at every name a process-and-counter scheme would pick.
    for (int n = 0; n < 200; ++n) {
      const std::string planted = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
      ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    }
    fixture::WriteText(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(writer.write(target, &error)) << error;
    EXPECT_TRUE(fixture::ReadText(victim) == "keep") << "written through a planted link";
    EXPECT_NE(fixture::ReadText(target), "old");
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(NamesIn(folder.Path()).size(), 2u + 200u);  // no temporary file left

    // A new file gets the usual mode (the umask's), as a plain create gives it.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string fresh = folder.File("fresh.file");
    ASSERT_TRUE(writer.write(fresh, &error)) << error;
    EXPECT_EQ(ModeOf(fresh), 0666u & ~mask);
  }
}

// Where the file system has unnamed files, a write shows no temporary name at all; this is the named one.
TEST(FileReplacement, TheTemporaryFileIsBesideTheTargetAndGoneUnlessCommitted) {
  struct Named {
    Named() { ForceNamedTemporaryFiles(true); }
    ~Named() { ForceNamedTemporaryFiles(false); }
  } named;
  fixture::ScratchFolder folder;
  const std::string target = folder.File("dados.hst");
  fixture::WriteText(target, "old");
  std::string error;
  {
    FileReplacement first, second;
    ASSERT_TRUE(first.Begin(target, &error)) << error;
    ASSERT_TRUE(second.Begin(target, &error)) << error;
    EXPECT_NE(first.TempName(), second.TempName());
    EXPECT_EQ(std::filesystem::path(first.TempName()).parent_path(), folder.Path());
    EXPECT_EQ(first.TempName().find(std::to_string(::getpid())), std::string::npos) << first.TempName();
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(first.TempName())));
    ASSERT_TRUE(first.Stream().Write("abc", 3, &error)) << error;
    EXPECT_EQ(NamesIn(folder.Path()).size(), 3u);
    // Neither is committed: both go when they end.
  }
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"dados.hst"});
  EXPECT_EQ(fixture::ReadText(target), "old");

  // A failing writer leaves the target and the folder as they were.
  EXPECT_FALSE(ReplaceFile(
      target, [](HistoryStream& out, std::string* why) { return out.Write("x", 1, why) && (*why = "full", false); },
      &error));
  EXPECT_EQ(error, "full");
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"dados.hst"});
  EXPECT_EQ(fixture::ReadText(target), "old");

  // A folder that does not exist: the message names the target, not a temporary name.
  EXPECT_FALSE(ReplaceFile(folder.File("none/x.hst"), [](HistoryStream&, std::string*) { return true; }, &error));
  EXPECT_NE(error.find("\"" + folder.File("none/x.hst") + "\": No such file or directory"), std::string::npos)
      << error;

  FileReplacement committed;
  ASSERT_TRUE(committed.Begin(target, &error)) << error;
  ASSERT_TRUE(committed.Stream().Write("new", 3, &error)) << error;
  ASSERT_TRUE(committed.Commit(&error)) << error;
  EXPECT_EQ(fixture::ReadText(target), "new");
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"dados.hst"});
}

}  // namespace
}  // namespace ostrevia
