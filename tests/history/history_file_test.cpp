// History file objects: open modes, the writer lock, and Differs.
#include "history/history_file.h"

#include <gtest/gtest.h>

#include "devices/device_list.h"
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

}  // namespace
}  // namespace ostrevia
