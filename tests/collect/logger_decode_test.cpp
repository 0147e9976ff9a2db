// The decode of the logger's memory from built word arrays: one point per base interval and channel,
// the no-value marker between the samples of channels stored less often, mode-2 runs with their zero
// points, the words that count for each firmware, and a wrapped ring read from its oldest acquisition.
#include "collect/logger_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/ole_datetime.h"

namespace ostrevia {
namespace {

constexpr float X = kNoValue;
constexpr double kSecond = 1.0 / 86400;

double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms}).value();
}
LoggerClock Clock(int y, int mo, int d, int h, int mi, int s) {
  return {static_cast<uint16_t>(s << 8 | mi), static_cast<uint16_t>(h << 8 | d),
          static_cast<uint16_t>(mo << 8 | (y - 1998))};
}

// Channels with plain counts (input type 20), a 10 s interval, starting 01/06/2024 12:00:00.
LoggerConfig Config(std::vector<uint16_t> multipliers, uint32_t wordsInUse, int mode = 1, uint16_t firmware = 205) {
  LoggerConfig c;
  c.firmware = firmware;
  c.mode = mode;
  c.seconds = 10;
  c.start = Clock(2024, 6, 1, 12, 0, 0);
  c.memorySize = 65536;
  c.wordsInUse = wordsInUse;
  c.decodeWords = firmware < 200 ? wordsInUse : 0;
  for (size_t k = 0; k < multipliers.size(); ++k) {
    if (multipliers[k] == 0) continue;  // 0 here: channel not enabled
    c.channels[k].enabled = true;
    c.channels[k].inputType = 20;
    c.channels[k].multiplier = multipliers[k];
  }
  return c;
}

Device Decode(const LoggerConfig& c, const std::vector<uint16_t>& memory, double now = At(2024, 6, 30)) {
  Device record;
  FillRecordFromConfig(c, record);
  DecodeAcquisitions(c, memory, now, record);
  return record;
}

std::vector<double> Seconds(const std::vector<double>& times, double from) {
  std::vector<double> out;
  for (double t : times) out.push_back(std::round((t - from) / kSecond * 10) / 10);
  return out;
}

TEST(LoggerDecode, ChannelsStoredLessOftenGetNoValueBetweenTheirSamples) {
  // Channel 1 every interval, channel 3 every third: intervals 0..6.
  const LoggerConfig c = Config({1, 0, 3}, 10);
  const Device r = Decode(c, {10, 30, 11, 12, 13, 31, 14, 15, 16, 32, 0xFFFF});
  EXPECT_EQ(r.ChannelCount, 2);
  ASSERT_EQ(r.Values.size(), 16u);
  EXPECT_EQ(r.Values[0], (std::vector<float>{10, 11, 12, 13, 14, 15, 16}));
  EXPECT_TRUE(r.Values[1].empty());
  EXPECT_EQ(r.SampleCount[1], 0u);
  EXPECT_EQ(r.Values[2], (std::vector<float>{30, X, X, 31, X, X, 32}));
  EXPECT_EQ(r.SampleCount[2], 7u);
  EXPECT_EQ(Seconds(r.Times[0], At(2024, 6, 1, 12)), (std::vector<double>{0, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(r.Times[2], r.Times[0]);
  EXPECT_TRUE(r.Alarms[0].empty());
  EXPECT_DOUBLE_EQ(r.FirstTime, At(2024, 6, 1, 12));
  EXPECT_NEAR(r.LastTime, At(2024, 6, 1, 12, 1, 10), 1e-9);  // the time after the last interval
}

TEST(LoggerDecode, TheWordsEndAfterTheLastWholeInterval) {
  struct Case {
    const char* what;
    std::vector<uint16_t> multipliers;
    std::vector<uint16_t> words;
    std::vector<float> first;
  };
  const Case cases[] = {
      // Intervals after the last word hold no sample of anyone: they are not decoded.
      {"trailing intervals without a sample", {2}, {1, 2, 3}, {1, X, 2, X, 3}},
      // The last interval lacks its second word (the logger was storing it): it is left out.
      {"an interval cut short", {1, 1}, {1, 50, 2, 51, 3}, {1, 2}},
  };
  for (const Case& c : cases) {
    LoggerConfig config = Config(c.multipliers, static_cast<uint32_t>(c.words.size()));
    const Device r = Decode(config, c.words);
    EXPECT_EQ(r.Values.at(0), c.first) << c.what;
  }
  // A multiplier of 0 counts as 1.
  LoggerConfig zero = Config({1}, 3);
  zero.channels[0].multiplier = 0;
  EXPECT_EQ(Decode(zero, {7, 8, 9}).Values[0], (std::vector<float>{7, 8, 9}));
}

TEST(LoggerDecode, NoEnabledChannelDecodesNothing) {
  const Device r = Decode(Config({}, 3), {1, 2, 3});
  EXPECT_EQ(r.ChannelCount, 0);
  for (const auto& values : r.Values) EXPECT_TRUE(values.empty());
  EXPECT_EQ(r.LastTime, 0);
}

TEST(LoggerDecode, ModeTwoRunsRestartTimeAndCountdownsWithZeroPointsBetween) {
  // Run 1 at 06/05 07:08:09.5, three intervals; run 2 at 07/05 10:11:12, two intervals. Channel 2
  // every interval, channel 4 every second, restarting with each run.
  const std::vector<uint16_t> words = {0x8888, 0x0509, 0x0807, 0x0605, 0, 50, 1, 2, 52,
                                       0x8888, 0x000C, 0x0B0A, 0x0705, 3, 53, 4};
  const LoggerConfig c = Config({0, 1, 0, 2}, static_cast<uint32_t>(words.size()), 2);
  const Device r = Decode(c, words, At(2024, 6, 30));
  EXPECT_EQ(r.Values[1], (std::vector<float>{0, 1, 2, 0, 0, 3, 4}));
  EXPECT_EQ(r.Values[3], (std::vector<float>{50, X, 52, 0, 0, 53, X}));
  const double run1 = At(2024, 5, 6, 7, 8, 9, 500), run2 = At(2024, 5, 7, 10, 11, 12);
  const std::vector<double> times = {run1, run1 + 10 * kSecond, run1 + 20 * kSecond, run1 + 30 * kSecond,
                                     run2, run2, run2 + 10 * kSecond};
  ASSERT_EQ(r.Times[1].size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(r.Times[1][i], times[i], 1e-9) << i;
  EXPECT_DOUBLE_EQ(r.FirstTime, At(2024, 6, 1, 12));  // the start registers, from firmware 200 on
  EXPECT_NEAR(r.LastTime, run2 + 20 * kSecond, 1e-9);
}

TEST(LoggerDecode, ModeTwoBelowFirmware200StartsAtTheFirstRun) {
  const std::vector<uint16_t> words = {0x8888, 0x0000, 0x0000, 0x010C, 5, 6, 0x8888, 0x0000, 0x0000, 0x0101, 7};
  const LoggerConfig c = Config({1}, static_cast<uint32_t>(words.size()), 2, 150);
  // Now is February 2024: the December run was in 2023.
  const Device r = Decode(c, words, At(2024, 2, 10));
  EXPECT_DOUBLE_EQ(r.FirstTime, At(2023, 12, 1));
  EXPECT_EQ(r.Values[0], (std::vector<float>{5, 6, 0, 0, 7}));
  EXPECT_DOUBLE_EQ(r.Times[0][4], At(2024, 1, 1));
}

TEST(LoggerDecode, ARunThatEndsInsideAnIntervalLeavesItOut) {
  // Run 1's second interval has channel 1's word only; the next header follows at once.
  const std::vector<uint16_t> words = {0x8888, 0, 0, 0x0106, 1, 51, 2, 0x8888, 0, 0, 0x0206, 3, 53};
  const LoggerConfig c = Config({1, 1}, static_cast<uint32_t>(words.size()), 2);
  const Device r = Decode(c, words);
  EXPECT_EQ(r.Values[0], (std::vector<float>{1, 0, 0, 3}));
  EXPECT_EQ(r.Values[1], (std::vector<float>{51, 0, 0, 53}));
}

TEST(LoggerDecode, InModeOneTheRunMarkerIsASample) {
  const Device r = Decode(Config({1}, 2), {0x8888, 0x8888});
  EXPECT_EQ(r.Values[0], (std::vector<float>{-30584, -30584}));
}

TEST(LoggerDecode, WordsThatCountFollowTheFirmware) {
  // Below 200 the word count of registers 183/184 decides; from 200 on the words in use.
  LoggerConfig old = Config({1}, 5, 1, 150);
  old.decodeWords = 3;
  EXPECT_EQ(Decode(old, {1, 2, 3, 4, 5}).Values[0], (std::vector<float>{1, 2, 3}));
  LoggerConfig ring = Config({1}, 4);
  ring.decodeWords = 2;
  EXPECT_EQ(Decode(ring, {1, 2, 3, 4, 5}).Values[0], (std::vector<float>{1, 2, 3, 4}));
  // Never past the words read.
  EXPECT_EQ(Decode(Config({1}, 9), {1, 2}).Values[0], (std::vector<float>{1, 2}));
}

TEST(LoggerDecode, AWrappedRingIsDecodedFromItsOldestAcquisition) {
  // An 8-word ring that took 15 words: channel 1 every interval, channel 2 every second. The oldest
  // interval still whole with both in step is at position 1; the logger writes word 7 next.
  LoggerConfig c = Config({1, 2}, 15);
  c.memorySize = 8;
  c.seconds = 5;
  c.oldestPosition = 1;
  c.oldest = {0x0000, 0x0000, 0x1D02};  // 29 February, 00:00:00.0, the year of now
  const Device r = Decode(c, {5, 6, 1006, 7, 8, 1008, 9, 1004});
  EXPECT_EQ(r.Values[0], (std::vector<float>{6, 7, 8, 9}));
  EXPECT_EQ(r.Values[1], (std::vector<float>{1006, X, 1008, X}));
  EXPECT_DOUBLE_EQ(r.FirstTime, At(2024, 2, 29));
  EXPECT_DOUBLE_EQ(r.Times[0][0], At(2024, 2, 29));
  EXPECT_NEAR(r.LastTime, At(2024, 2, 29, 0, 0, 20), 1e-9);

  // Round the end of the ring: oldest at 6, next write at 3.
  c.wordsInUse = 8 * 3 + 3;
  c.oldestPosition = 6;
  EXPECT_EQ(AcquisitionWords(c, std::vector<uint16_t>{20, 21, 22, 0, 0, 0, 18, 19}),
            (std::vector<uint16_t>{18, 19, 20, 21, 22}));
  // Oldest acquisition exactly at the write position: the whole ring.
  c.oldestPosition = 3;
  EXPECT_EQ(AcquisitionWords(c, std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}).size(), 8u);
}

TEST(LoggerDecode, TheOldestAcquisitionsTimeIsARunHeadersWithItsYearRule) {
  // Registers 189..191: low second, high tenths; low hour, high minute; low month, high day. The year
  // is now's, or the one before when now's month is lower than the oldest acquisition's.
  struct Case {
    std::array<uint16_t, 3> words;
    double now;
    double first;
  };
  const Case cases[] = {
      {{0x052A, 0x070D, 0x030B}, At(2024, 6, 30), At(2023, 11, 3, 13, 7, 42, 500)},
      {{0x052A, 0x070D, 0x030B}, At(2024, 11, 1), At(2024, 11, 3, 13, 7, 42, 500)},
      {{0x0000, 0x3B17, 0x1F0C}, At(2025, 1, 2), At(2024, 12, 31, 23, 59, 0)},
      {{0x0100, 0x0000, 0x0001}, At(2024, 3, 1), At(2024, 1, 1, 0, 0, 0, 100)},  // day 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.words[0] << " " << c.words[1] << " " << c.words[2]);
    LoggerConfig ring = Config({1}, 12);
    ring.memorySize = 8;
    ring.oldestPosition = 4;
    ring.oldest = c.words;
    const Device r = Decode(ring, {1, 2, 3, 4, 5, 6, 7, 8}, c.now);
    EXPECT_NEAR(r.FirstTime, c.first, 1e-9);
    ASSERT_FALSE(r.Times[0].empty());
    EXPECT_NEAR(r.Times[0][0], c.first, 1e-9);
  }
}

TEST(LoggerDecode, StopsAtThePointLimit) {
  // A channel stored every 65535 intervals: three words make 131071 points; a limit of 1000 points
  // of two channels keeps 500 each.
  const LoggerConfig c = Config({1, 65535}, 2000);
  Device record;
  const DecodeSummary whole = DecodeAcquisitions(Config({65535}, 3), std::vector<uint16_t>{1, 2, 3}, 0, record);
  EXPECT_EQ(whole.points, 2u * 65535 + 1);
  EXPECT_FALSE(whole.truncated);
  const DecodeSummary cut = DecodeAcquisitions(c, std::vector<uint16_t>(2000, 7), 0, record, 1000);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(record.SampleCount[0], 500u);
  EXPECT_EQ(record.Values[1].size(), 500u);
}

TEST(LoggerDecode, ARingOfNoSizeHoldsNothing) {
  LoggerConfig c = Config({1}, 5);
  c.memorySize = 0;
  EXPECT_TRUE(AcquisitionWords(c, std::vector<uint16_t>{1, 2, 3}).empty());
}

}  // namespace
}  // namespace ostrevia
