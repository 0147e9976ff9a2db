// A history file long enough to be read in several pieces, whose values are written while the next
// piece is read: every sample lands at its own place, across embedded headers that straddle the
// pieces' ends, up to a damaged time stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "history/history_reader.h"
#include "support/history_fixture.h"
#include "support/history_reads.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

// Sample i: 01/01/2025 00:00:00 plus i seconds; slot 1 (one decimal) the raw value i % 20000 - 10000 and
// the alarm state i % 3 - 1 (the raw value -9999 is the no-value marker), slot 3 (no decimals) the raw value i * 7 % 30000, -9999 every 1000th.
int16_t RawOfSlot1(int i) { return static_cast<int16_t>(i % 20000 - 10000); }
int16_t RawOfSlot3(int i) { return static_cast<int16_t>(i % 1000 == 999 ? -9999 : i * 7 % 30000); }
double TimeOf(int i) { return OleDate(2025, 1, 1) + i / 86400.0; }

// A second recording's header block, its first eight bytes no date (a NaN): the reader skips it whole.
std::vector<uint8_t> HeaderBlock() {
  std::vector<uint8_t> block(2044, 0);
  const uint8_t nan[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  std::copy(nan, nan + 8, block.begin());
  return block;
}

TEST(LongHistory, EverySampleLandsInItsPlaceAcrossPiecesHeadersAndUpToTheDamage) {
  constexpr int kSamples = 120'000;  // 10.6 MB of samples: six pieces of 2 MiB
  FixturePen one, three;
  one.decimals = 1;
  three.decimals = 0;
  HistoryFixture history;
  history.Pen(1, one).Pen(3, three);
  for (int i = 0; i < kSamples; ++i) {
    history.Sample(TimeOf(i), {RawOfSlot1(i), 0, RawOfSlot3(i)}, {static_cast<int16_t>(i % 3 - 1)});
    // Headers across the end of the second piece (4 MiB / 88 bytes is 47662.5 samples), just before
    // it, and inside the fourth.
    if (i == 47'660 || i == 47'661 || i == 70'000) history.Raw(HeaderBlock());
  }
  // 29 February moved into 2025 does not exist: the reading stops there and keeps what came before.
  history.Sample(OleDate(2024, 2, 29, 12, 0, 0), {1, 0, 1});
  for (int i = 0; i < 100; ++i) history.Sample(TimeOf(kSamples + i), {5, 0, 5});

  const auto r = fixture::ReadCurrentBytes(history.Bytes());
  ASSERT_EQ(r.result.outcome, HistoryReadResult::kDamaged) << r.result.message;
  EXPECT_EQ(r.result.damagedSample, static_cast<uint32_t>(kSamples));
  ASSERT_EQ(r.record.SampleCount[0], static_cast<uint32_t>(kSamples));
  ASSERT_EQ(r.record.Values[0].size(), static_cast<size_t>(kSamples));
  ASSERT_EQ(r.record.Values[2].size(), static_cast<size_t>(kSamples));
  std::vector<float> values1, values3, alarms1;
  std::vector<double> times;
  for (int i = 0; i < kSamples; ++i) {
    values1.push_back(RawOfSlot1(i) == -9999 ? -9999.0f : static_cast<float>(RawOfSlot1(i) / 10.0));
    values3.push_back(RawOfSlot3(i) == -9999 ? -9999.0f : static_cast<float>(RawOfSlot3(i)));
    alarms1.push_back(static_cast<float>(i % 3 - 1));
    times.push_back(TimeOf(i));
  }
  EXPECT_TRUE(r.record.Values[0] == values1);
  EXPECT_TRUE(r.record.Values[2] == values3);
  EXPECT_TRUE(r.record.Alarms[0] == alarms1);
  EXPECT_TRUE(r.record.Times[0] == times);
  EXPECT_TRUE(r.record.Times[2] == times);
  EXPECT_EQ(r.record.LastTime, TimeOf(kSamples - 1));
}

}  // namespace
}  // namespace ostrevia
