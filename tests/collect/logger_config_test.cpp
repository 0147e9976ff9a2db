// The logger's configuration block as the download reads it: register meanings, the record it fills,
// decimals and scaling by input type and firmware, the logger's clock, and the memory's block plan.
#include "collect/logger_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ole_datetime.h"

namespace ostrevia {
namespace {

double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms}).value();
}

// Registers 0..200 written one by one.
struct Registers {
  std::vector<uint16_t> r = std::vector<uint16_t>(kConfigWords, 0);
  Registers& Set(int reg, uint16_t value) {
    r.at(static_cast<size_t>(reg)) = value;
    return *this;
  }
  Registers& Text(int first, const std::string& bytes, int words) {
    for (int i = 0; i < words; ++i) {
      const size_t at = 2 * static_cast<size_t>(i);
      const uint8_t hi = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
      const uint8_t lo = at + 1 < bytes.size() ? static_cast<uint8_t>(bytes[at + 1]) : 0;
      r[static_cast<size_t>(first + i)] = static_cast<uint16_t>(hi << 8 | lo);
    }
    return *this;
  }
  LoggerConfig Parse() const { return ParseLoggerConfig(r); }
};

TEST(LoggerConfig, FillsTheRecordFromEveryRegisterItUses) {
  Registers regs;
  regs.Set(199, 205).Set(197, 12).Set(198, 345).Set(25, 1 << 3);
  regs.Set(17, 0x80 | 0x20 | 2)   // channel 1: enabled, Fahrenheit, thermocouple T
      .Set(18, 0x80 | 18)         // channel 2: enabled, linear 4-20 mA
      .Set(19, 8)                 // channel 3: Pt100, not enabled
      .Set(24, 0x80 | 17);        // channel 8: enabled, Pt100 (3 wires)
  regs.Set(52, 1).Set(53, 3).Set(59, 2);
  regs.Set(60, static_cast<uint16_t>(-200)).Set(61, 800).Set(74, 5).Set(75, 60);
  regs.Text(76, "C\xE2mara 2\0XYZ", 8).Text(84, "TEMP ENT", 4).Text(88, "PRESS", 4).Text(116, "\xB0" "C", 4);
  regs.Set(152, 2 << 2).Set(154, 0x01);
  regs.Set(50, 4 << 8 | 3).Set(51, 2 << 8 | 1);  // 1 h 2 min 3.4 s
  regs.Set(174, 30 << 8 | 15).Set(175, 9 << 8 | 28).Set(176, 2 << 8 | 26);  // 28/02/2024 09:15:30

  Device record;
  FillRecordFromConfig(regs.Parse(), record);
  EXPECT_EQ(record.FirmwareVersion, 205);
  EXPECT_EQ(record.SerialNumber, "00120345");
  EXPECT_EQ(record.ChannelCount, 3);
  EXPECT_EQ(record.Title, "Câmara 2");  // ends at the zero byte
  EXPECT_EQ(record.Tag[0], "TEMP ENT");
  EXPECT_EQ(record.Tag[1], "PRESS");
  EXPECT_EQ(record.Unit[0], "°C");
  EXPECT_EQ((std::vector<int>{record.InputType[0], record.InputType[1], record.InputType[2], record.InputType[7]}),
            (std::vector<int>{2, 18, 8, 17}));
  EXPECT_EQ(record.Fahrenheit[0], 1);
  EXPECT_EQ(record.Fahrenheit[1], 0);
  EXPECT_EQ(record.LowerLimit[0], -200);
  EXPECT_EQ(record.UpperLimit[0], 800);
  EXPECT_EQ(record.LowerLimit[7], 5);
  EXPECT_EQ(record.UpperLimit[7], 60);
  EXPECT_EQ((std::vector<int>{record.Multiplier[0], record.Multiplier[1], record.Multiplier[7]}),
            (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(record.DecimalPoint[0], 1);
  EXPECT_EQ(record.DecimalPoint[1], 0);
  EXPECT_EQ((std::vector<int>{record.Decimals[0], record.Decimals[1], record.Decimals[2], record.Decimals[7]}),
            (std::vector<int>{1, 2, 1, 1}));
  EXPECT_DOUBLE_EQ(record.Interval, (3600 + 120 + 3.4) / 86400);
  EXPECT_DOUBLE_EQ(record.FirstTime, At(2024, 2, 28, 9, 15, 30));
  EXPECT_EQ(record.LastTime, 0);  // a ring gives no end of acquisition
}

TEST(LoggerConfig, PointersAndStateComeFromTheirHalves) {
  Registers regs;
  regs.Set(180, 1).Set(196, 0x0010).Set(182, 2).Set(195, 0x0003).Set(183, 0).Set(184, 77).Set(9, 0xFFF2);
  regs.Set(192, 0x0001).Set(193, 0x0002).Set(25, 0xFFFF);
  const LoggerConfig c = regs.Parse();
  EXPECT_EQ(c.memorySize, 0x10010u);
  EXPECT_EQ(c.wordsInUse, 0x20003u);
  EXPECT_EQ(c.decodeWords, 77u);
  EXPECT_EQ(c.oldestPosition, 0x10002u);
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(c.mode, 3);  // bits 3..4 only
}

TEST(LoggerConfig, LoggerStatesStopTheDownload) {
  EXPECT_EQ(LoggerStateResult(0), 0);
  EXPECT_EQ(LoggerStateResult(1), 8);
  EXPECT_EQ(LoggerStateResult(2), 7);
  EXPECT_EQ(LoggerStateResult(3), 9);
}

TEST(LoggerConfig, DecimalsAndScalingFollowInputTypeAndFirmware) {
  struct Case {
    uint8_t type;
    uint16_t firmware;
    bool point;
    uint8_t range;
    uint16_t word;
    int decimals;
    float value;
  };
  const Case cases[] = {
      {2, 205, true, 0, 253, 1, 25.3f},    // thermocouple in tenths from 2.02 on
      {0, 202, true, 0, 0xFFF6, 1, -1.0f},
      {2, 210, true, 0, 253, 0, 253.0f},   // but not on 2.10
      {2, 201, true, 0, 253, 0, 253.0f},
      {7, 205, true, 0, 253, 1, 25.3f},    // the last thermocouple type, with the decimal point
      {7, 205, false, 3, 253, 0, 253.0f},  // without the decimal point
      {8, 150, false, 0, 0xFF6A, 1, -15.0f},  // Pt100 always in tenths
      {17, 150, false, 0, 1234, 1, 123.4f},
      {18, 205, true, 2, 1234, 2, 12.34f},  // linear inputs by register 152
      {19, 205, false, 3, 0x8000, 3, -32.768f},
      {18, 205, false, 0, 77, 0, 77.0f},
      {20, 205, true, 3, 0xFFFF, 0, -1.0f},  // any other type: the count
  };
  for (const Case& c : cases) {
    LoggerChannelConfig ch;
    ch.inputType = c.type;
    ch.decimalPoint = c.point;
    ch.rangeDecimals = c.range;
    SCOPED_TRACE("type " + std::to_string(c.type) + " firmware " + std::to_string(c.firmware));
    EXPECT_EQ(ChannelDecimals(ch, c.firmware), c.decimals);
    EXPECT_FLOAT_EQ(ScaleSample(ch, c.firmware, c.word), c.value);
  }
}

TEST(LoggerConfig, ClockRegistersGiveTheDateTime) {
  struct Case {
    LoggerClock clock;
    double expected;
  };
  const Case cases[] = {
      {{0x0000, 0x0E00, 0x0309}, At(2007, 3, 1, 14)},            // day 0 counts as day 1
      {{0x3B3B, 0x171F, 0x0C1A}, At(2024, 12, 31, 23, 59, 59)},
      {{0x0000, 0x0000, 0x0000}, At(1998, 1, 1)},                // month 0 too
      {{0x4040, 0x301F, 0x0219}, At(2023, 2, 28, 23, 59, 59)},   // a damaged clock is held in range
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LoggerClockTime(c.clock), c.expected);
}

TEST(LoggerConfig, RunHeadersTakeTheYearOfNowOrTheOneBefore) {
  const double now = At(2024, 3, 15, 12);
  struct Case {
    uint16_t w1, w2, w3;
    double expected;
  };
  const Case cases[] = {
      {0x0509, 0x0807, 0x0602, At(2024, 2, 6, 7, 8, 9, 500)},  // tenths kept
      {0x0000, 0x0000, 0x0F03, At(2024, 3, 15)},               // the current month is this year
      {0x002A, 0x1E17, 0x1F0C, At(2023, 12, 31, 23, 30, 42)},  // a later month was last year
      {0x0000, 0x000A, 0x0005, At(2023, 5, 1, 10)},            // day 0 counts as 1
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RunHeaderTime(c.w1, c.w2, c.w3, now), c.expected);
}

TEST(LoggerConfig, OldFirmwareGivesTheEndAndModeTwoLeavesTheStartToTheRuns) {
  Registers regs;
  regs.Set(199, 150).Set(174, 0x0102).Set(175, 0x0304).Set(176, 0x0519);
  regs.Set(192, 0x0A00).Set(193, 0x0001).Set(194, 0x010D);  // 01/01/2011 00:00:10
  Device mode1;
  FillRecordFromConfig(regs.Parse(), mode1);
  EXPECT_DOUBLE_EQ(mode1.FirstTime, At(2023, 5, 4, 3, 2, 1));
  EXPECT_DOUBLE_EQ(mode1.LastTime, At(2011, 1, 1, 0, 0, 10));

  Device mode2;
  FillRecordFromConfig(regs.Set(25, 2 << 3).Parse(), mode2);
  EXPECT_EQ(mode2.FirstTime, 0);
  EXPECT_DOUBLE_EQ(mode2.LastTime, At(2011, 1, 1, 0, 0, 10));
}

TEST(LoggerConfig, MemoryIsReadInBlocksOfAtMost2048Words) {
  using B = MemoryBlock;
  struct Case {
    uint32_t inUse, size;
    std::vector<MemoryBlock> blocks;
  };
  const Case cases[] = {
      {5000, 65536, {B{0, 2048}, B{2048, 2048}, B{4096, 1004}}},  // words in use and 100 more
      {1, 65536, {B{0, 101}}},
      {4096, 65536, {B{0, 2048}, B{2048, 2048}, B{4096, 100}}},
      {2000, 65536, {B{0, 2048}, B{2048, 52}}},  // the margin never makes a block longer than 2048
      {4000, 4100, {B{0, 2048}, B{2048, 2048}, B{4096, 4}}},  // no room for the margin: the whole memory
      {70000, 6144, {B{0, 2048}, B{2048, 2048}, B{4096, 2048}}},  // a wrapped ring
  };
  for (const Case& c : cases) EXPECT_EQ(PlanMemoryBlocks(c.inUse, c.size), c.blocks) << c.inUse << " of " << c.size;
}

}  // namespace
}  // namespace ostrevia
