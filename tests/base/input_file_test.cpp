// Input files: only regular files are read, at once and without waiting; text inputs stop at their
// limit. Every reader of an outside file goes through it: a FIFO, a device or an endless file given to
// any of them is refused with its reason instead of hanging or filling the memory.
#include "base/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "base/legacy_ini.h"
#include "base/translation.h"
#include "history/history_reader.h"
#include "monitor/mon_file.h"
#include "support/files.h"

namespace ostrevia {
namespace {

class InputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::WriteText(folder.File("small.txt"), "abc\r\n");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // Two megabytes of nothing, made in an instant.
    fixture::WriteText(large, "");
    ASSERT_EQ(::truncate(large.c_str(), 2 << 20), 0);
  }

  // Runs `read`; when it still waits after a few seconds (a FIFO's open() waiting for a writer), a
  // writer comes and goes so that it ends, and the test fails.
  template <class Read>
  auto WithoutWaiting(Read read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the read waited for a writer";
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    return done.get();
  }

  fixture::ScratchFolder folder;
  const std::string fifo = folder.File("fifo");
  const std::string zero = folder.File("zero");
  const std::string dir = folder.File("dir");
  const std::string large = folder.File("large");
};

TEST_F(InputFiles, OnlyRegularFilesWithinTheLimitAreRead) {
  struct Case {
    std::string path;
    InputFileFailure::Kind kind;
    std::string reason;
  };
  const Case cases[] = {
      {folder.File("small.txt"), InputFileFailure::kNone, ""},
      {folder.File("none"), InputFileFailure::kOpen, "No such file or directory"},
      {fifo, InputFileFailure::kNotRegular, "não é um arquivo comum (é um FIFO)"},
      {zero, InputFileFailure::kNotRegular, "não é um arquivo comum (é um dispositivo)"},
      {dir, InputFileFailure::kNotRegular, "não é um arquivo comum (é uma pasta)"},
      {large, InputFileFailure::kTooLarge, "o arquivo passa de 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "old";
    InputFileFailure failure;
    const bool read = WithoutWaiting([&] { return ReadInputFile(c.path, 1 << 20, bytes, &failure); });
    EXPECT_EQ(read, c.kind == InputFileFailure::kNone);
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.Reason(), c.reason);
    EXPECT_EQ(bytes, read ? "abc\r\n" : "");
  }
  // The limit is the largest size read: a file of exactly that size is read whole.
  std::string bytes;
  EXPECT_TRUE(ReadInputFile(folder.File("small.txt"), 5, bytes, nullptr));
  EXPECT_FALSE(ReadInputFile(folder.File("small.txt"), 4, bytes, nullptr));

  // The descriptor of a regular file reads as a blocking one.
  const int fd = OpenInputFile(folder.File("small.txt"), nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
}

TEST_F(InputFiles, EveryReaderRefusesAFifoADeviceAndAnEndlessFile) {
  // Each reader, given a path: true when it read the file.
  const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> readers = {
      {".mon",
       [](const std::string& path) {
         MonitoringFile file;
         return LoadMonitoringFile(path, file).outcome != MonitoringLoadResult::kNotOpened;
       }},
      {"Language.trl", [](const std::string& path) { return TranslationList().Load(path); }},
      {"legacy settings", [](const std::string& path) { return LegacyIni().Load(path); }},
      {".hst", [](const std::string& path) { return ReadHistoryFile(path, HistoryKind::Current)->LastError == 0; }},
      {"legacy .hst",
       [](const std::string& path) { return ReadHistoryFile(path, HistoryKind::Legacy)->LastError == 0; }},
  };
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    for (const std::string& path : {fifo, zero, dir}) {
      SCOPED_TRACE(path);
      EXPECT_FALSE(WithoutWaiting([&] { return read(path); }));
    }
  }
  // The text inputs stop at their limit.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(readers[i].first);
    EXPECT_FALSE(readers[i].second(large));
  }

  // A .mon that is not read says which file and why.
  MonitoringFile file;
  const MonitoringLoadResult r = WithoutWaiting([&] { return LoadMonitoringFile(fifo, file); });
  EXPECT_EQ(r.message, "Não foi possível abrir o arquivo \"" + fifo + "\": não é um arquivo comum (é um FIFO)");
}

}  // namespace
}  // namespace ostrevia
