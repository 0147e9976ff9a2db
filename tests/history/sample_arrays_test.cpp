// The sample arrays of a history read: the available-memory figure, and a file claiming more samples
// than the machine can hold refused with the reader's message instead of the process being killed.
#include "history/sample_arrays.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "history/history_reader.h"
#include "support/files.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;

TEST(SampleArrays, MemAvailableIsReadFromTheMeminfoText) {
  struct Case {
    const char* text;
    std::optional<uint64_t> bytes;
  };
  // An amount of 0 is a valid answer and differs from no answer: a missing field, a text that is
  // no number and a unit other than kB give nullopt.
  const Case cases[] = {
      {"MemTotal:       24576000 kB\nMemFree:  100 kB\nMemAvailable:   10485760 kB\nBuffers: 1 kB\n",
       10485760ull * 1024},
      {"MemAvailable: 0 kB", 0},
      {"MemTotal: 5 kB\nMemFree: 4 kB\n", std::nullopt},  // an old kernel without the field
      {"MemAvailable: lots\n", std::nullopt},
      {"MemAvailable: 12 MB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MemAvailableOf(c.text), c.bytes) << c.text;
}

// A file of 200,000 samples with 8 pens: 25.6 MB of arrays in the current format, 12.8 MB in the
// legacy one, which keeps no alarm states.
class TooLargeForMemory : public ::testing::Test {
 protected:
  static constexpr uint64_t kSamples = 200'000;

  std::string LargeHistory(HistoryFixture::Format format) {
    HistoryFixture history(format);
    for (int slot = 1; slot <= 8; ++slot) history.Pen(slot, FixturePen{});
    const std::vector<uint8_t> prefix = history.Bytes();
    history.Sample(fixture::OleDate(2020, 1, 1), {1, 2, 3, 4, 5, 6, 7, 8});
    // Bytes is taken before and after adding one sample, so what lies beyond the prefix is exactly
    // that sample. The loop below repeats it, which also gives every sample the same time stamp.
    const std::vector<uint8_t> one = history.Bytes();
    std::vector<uint8_t> bytes = prefix;
    bytes.reserve(prefix.size() + kSamples * history.SampleSize());
    for (uint64_t i = 0; i < kSamples; ++i) bytes.insert(bytes.end(), one.begin() + prefix.size(), one.end());
    const std::string path = folder_.File(format == HistoryFixture::kCurrent ? "current.hst" : "legacy.hst");
    fixture::WriteBytes(path, bytes);
    return path;
  }
  void Available(uint64_t kib) {
    fixture::WriteText(meminfo_, "MemTotal: 99999999 kB\nMemAvailable: " + std::to_string(kib) + " kB\n");
  }
  // The path set by UseMemInfoFile outlives the test, so it is put back here, which also happens
  // when an ASSERT ends the test early.
  void TearDown() override { UseMemInfoFile("/proc/meminfo"); }

  // Must be declared before meminfo_, whose initializer uses it: members are initialized in the
  // order of their declaration.
  fixture::ScratchFolder folder_;
  const std::string meminfo_ = folder_.File("meminfo");
};

TEST_F(TooLargeForMemory, IsRefusedWithTheReadersMessageAndFitsWhenTheMemoryIsThere) {
  UseMemInfoFile(meminfo_);
  struct Case {
    HistoryFixture::Format format;
    HistoryKind kind;
    uint64_t arrayKib;
  };
  // A slot's sample takes 8 bytes for the time, 4 for the value and, in the current format, 4 for
  // the alarm state. That makes 200,000 * 8 * 16 / 1024 = 25000 KiB, and 18750 KiB with the legacy
  // format's 12 bytes.
  const Case cases[] = {
      {HistoryFixture::kCurrent, HistoryKind::Current, kSamples * 8 * 16 / 1024},
      {HistoryFixture::kLegacy, HistoryKind::Legacy, kSamples * 8 * 12 / 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format == HistoryFixture::kCurrent ? "current" : "legacy");
    const std::string path = LargeHistory(c.format);
    HistoryReadResult result;

    // One KiB less than the arrays need is enough for a refusal.
    Available(c.arrayKib - 1);
    auto record = ReadHistoryFile(path, c.kind, &result);
    EXPECT_EQ(result.outcome, HistoryReadResult::kRejected);
    EXPECT_EQ(result.message, "Memória insuficiente para ler o arquivo \"" + path + "\".");
    EXPECT_EQ(record->LastError, 1);
    // A refused read still returns a record, with the error set and no sample arrays allocated.
    EXPECT_TRUE(record->Values.empty());

    // One KiB more than the arrays need lets the same file through, so the two runs pin the limit
    // closely from both sides.
    Available(c.arrayKib + 1);
    record = ReadHistoryFile(path, c.kind, &result);
    EXPECT_EQ(result.outcome, HistoryReadResult::kRead) << result.message;
    EXPECT_EQ(record->SampleCount[7], kSamples);
    // An ASSERT, because the next line would index past the end if the read had left no arrays.
    ASSERT_GT(record->Values.size(), 7u);
    EXPECT_EQ(record->Values[7].size(), kSamples);
  }
}

}  // namespace
}  // namespace ostrevia
