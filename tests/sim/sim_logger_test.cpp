// The data logger model: its configuration registers and memory as the download reads them, and the
// logger's own codes (112, 113, 114) and the erase register over the simulator's pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>

#include "logger_device.h"
#include "sim_test_port.h"
#include "simulator.h"

namespace ostrevia::sim {
namespace {

using namespace simtest;

// A ramp whose word is offset + the interval index.
LoggerChannel Counting(int16_t offset, uint16_t multiplier = 1) {
  LoggerChannel c;
  c.enabled = true;
  c.multiplier = multiplier;
  c.signal = LoggerSignal::kRamp;
  c.offset = offset;
  // With amplitude equal to period the ramp climbs by one an interval: offset 100 gives 100, 101,
  // 102.
  c.amplitude = 30000;
  c.period = 30000;
  return c;
}

TEST(SimLoggerModel, ConfigurationRegistersFollowTheSetup) {
  LoggerSetup s;
  s.firmware = 201;
  s.serial_high = 1234;
  s.serial_low = 5678;
  s.mode = 2;
  s.title = "ABCDEFGHIJKLMNOPQ";  // one character too many
  s.hours = 1, s.minutes = 2, s.seconds = 3, s.tenths = 4;
  s.memory_words = 70000;
  // Channels 1, 3 and 8 are set up, the last one disabled, so the expected words show both how far
  // apart the channels' registers lie and what a disabled channel still reports.
  s.channels[0] = {true, 5, true, true, 0, 1, -100, 500, "T1", "C", LoggerSignal::kRamp, 0, 10, 10};
  s.channels[2] = {true, 18, false, false, 2, 3, 0, 1000, "PRESSAO1", "bar", LoggerSignal::kSine, 0, 10, 10};
  s.channels[7] = {false, 19, false, true, 3, 1, 0, 0, "", "", LoggerSignal::kRamp, 0, 10, 10};
  s.runs = {{{2007, 3, 1, 14, 5, 6, 7}, 10}};
  LoggerDevice logger(7);
  ASSERT_EQ(logger.Load(s), "");

  // Most words are packed. Register 17 is 0x80 for enabled, 0x20 for the third field and input 5,
  // giving 0xA5; disabled channel 8 shows plain 0x13 in register 24. Text goes two characters a
  // word, so registers 76 to 83 take 16 characters and the title's Q is dropped. Size 70000 is
  // 0x11170, split into 1 and 0x1170. Register 195 counts 4 header words, 10 samples of channel 1
  // and 4 of channel 3, taken at intervals 0, 3, 6 and 9.
  const std::pair<uint16_t, uint16_t> expected[] = {
      {9, 0},          {17, 0xA5},      {18, 0},         {19, 0x92},      {24, 0x13},      {25, 2 << 3},
      {50, 0x0403},    {51, 0x0201},    {52, 1},         {54, 3},         {60, 0xFF9C},    {61, 500},
      {76, 0x4142},    {83, 0x4F50},    {84, 0x5431},    {85, 0},         {92, 0x5052},    {95, 0x4F31},
      {116, 0x4300},   {124, 0x6261},   {125, 0x7200},   {152, 0xC020},   {154, 0x81},     {174, 0x0605},
      {175, 0x0E01},   {176, 0x0309},   {180, 1},        {196, 0x1170},   {182, 0},        {195, 4 + 10 + 4},
      {183, 0},        {184, 0},        {197, 1234},     {198, 5678},     {199, 201},
  };
  for (auto [reg, value] : expected) EXPECT_EQ(logger.Register(reg), value) << "register " << reg;
}

TEST(SimLoggerModel, MemoryHoldsTheSamplesInTimeAndChannelOrder) {
  struct Case {
    const char* what;
    LoggerSetup setup;
    std::vector<uint16_t> words;
  };
  std::vector<Case> cases;
  {
    // Within an interval the samples go by channel number. Channel 3 has multiplier 2 and records
    // at intervals 0 and 2; its word still follows the interval index, hence 300 and then 302.
    Case c{"mode 1, channel 3 every second interval", {}, {100, 300, 101, 102, 302, 103}};
    c.setup.channels[0] = Counting(100);
    c.setup.channels[2] = Counting(300, 2);
    c.setup.runs = {{{2020, 1, 1}, 4}};
    cases.push_back(c);
  }
  {
    // A run opens with 0x8888 and three words of packed time: 0x0509 is tenth 5 and second 9,
    // 0x0807 minute 8 and hour 7, 0x0605 day 6 and month 5. The ramp index carries on into the
    // second run at 3, yet channel 4 samples there at once and gives 53; without the restarted
    // countdown it would have skipped that interval.
    Case c{"mode 2, two runs with their headers; countdowns restart with each run",
           {},
           {0x8888, 0x0509, 0x0807, 0x0605, 0, 50, 1, 2, 52, 0x8888, 0x000C, 0x0B0A, 0x0705, 3, 53, 4}};
    c.setup.mode = 2;
    c.setup.channels[1] = Counting(0);
    c.setup.channels[3] = Counting(50, 2);
    c.setup.runs = {{{2024, 5, 6, 7, 8, 9, 5}, 3}, {{2024, 5, 7, 10, 11, 12, 0}, 2}};
    cases.push_back(c);
  }
  {
    // Period 4 makes the sine 0, 100, 0, -100, the last stored as 0xFF9C. The square wave of
    // offset 10 and amplitude 5 stays at 15 for half the period, then at 5.
    Case c{"sine and square", {}, {0, 15, 100, 15, 0, 5, 0xFF9C, 5}};
    c.setup.channels[0] = {true, 0, false, false, 0, 1, 0, 0, "", "", LoggerSignal::kSine, 0, 100, 4};
    c.setup.channels[1] = {true, 0, false, false, 0, 1, 0, 0, "", "", LoggerSignal::kSquare, 10, 5, 4};
    c.setup.runs = {{{2020, 1, 1}, 4}};
    cases.push_back(c);
  }
  {
    Case c{"a sample never looks like a run marker", {}, {0x8889}};
    c.setup.channels[0] = Counting(static_cast<int16_t>(0x8888));
    // Zero amplitude holds the signal at its offset, so the sample would be exactly the marker
    // 0x8888 if it were not moved to 0x8889.
    c.setup.channels[0].amplitude = 0;
    c.setup.runs = {{{2020, 1, 1}, 1}};
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    LoggerDevice logger(1);
    ASSERT_EQ(logger.Load(c.setup), "") << c.what;
    const auto& memory = logger.Memory();
    EXPECT_EQ(logger.WordsWritten(), c.words.size()) << c.what;
    EXPECT_EQ(std::vector<uint16_t>(memory.begin(), memory.begin() + static_cast<long>(c.words.size())), c.words) << c.what;
    // The word after the last sample must still be erased, which shows that nothing was written
    // beyond the expected words. It needs a memory larger than the case's data.
    EXPECT_EQ(memory[c.words.size()], LoggerDevice::kErasedWord) << c.what;
    EXPECT_EQ(logger.Register(195), c.words.size()) << c.what;
  }
}

TEST(SimLoggerModel, OldFirmwareStopsWhenFullAndGivesTheEnd) {
  LoggerSetup s;
  s.firmware = 150;
  s.memory_words = 7;
  s.channels[0] = Counting(0);
  s.channels[1] = Counting(500);
  s.runs = {{{2010, 12, 31, 23, 59, 40}, 25}};
  LoggerDevice logger(1);
  ASSERT_EQ(logger.Load(s), "");
  EXPECT_FALSE(logger.Wrapped());
  // Two channels take two words an interval, so the seventh word cannot hold a whole interval and
  // stays erased.
  EXPECT_EQ(logger.Memory(), (std::vector<uint16_t>{0, 500, 1, 501, 2, 502, 0xFFFF}));  // three whole intervals
  // The run asked for 25 intervals; the record is cut to the three that fit.
  EXPECT_EQ(logger.RecordedRuns().at(0).intervals, 3u);
  // Three intervals of 10 s after 23:59:40 carry the end into the next year. Register 192 packs
  // second 10 and minute 0, register 193 hour 0 and day 1, register 194 month 1 and the year less
  // 1998, which is 13.
  const std::pair<uint16_t, uint16_t> expected[] = {
      {182, 0}, {195, 6}, {183, 0}, {184, 6},               // words in use and words to decode
      {192, 0x0A00}, {193, 0x0001}, {194, 0x010D},          // ends 1 January 2011, 00:00:10
  };
  for (auto [reg, value] : expected) EXPECT_EQ(logger.Register(reg), value) << "register " << reg;
}

TEST(SimLoggerModel, WrappedMemoryPointsAtTheOldestWholeAcquisition) {
  LoggerSetup s;
  s.firmware = 205;
  s.memory_words = 8;
  s.seconds = 5;
  s.channels[0] = Counting(0);
  s.channels[1] = Counting(1000, 2);
  s.runs = {{{2024, 2, 28, 13, 45, 12, 5}, 10}};  // 15 words into 8
  LoggerDevice logger(1);
  ASSERT_EQ(logger.Load(s), "");
  EXPECT_TRUE(logger.Wrapped());
  // Ten samples of channel 1 and five of channel 2, taken at intervals 0, 2, 4, 6 and 8. Word n
  // lands at position n modulo 8.
  EXPECT_EQ(logger.WordsWritten(), 15u);
  // Words 0..6 were overwritten by words 8..14; word 7 (the channel-2 sample of interval 4) remains.
  EXPECT_EQ(logger.Memory(), (std::vector<uint16_t>{5, 6, 1006, 7, 8, 1008, 9, 1004}));
  // The oldest interval still whole with both channels in step is interval 6, at position 1, 30 s later.
  EXPECT_EQ(logger.OldestPosition(), 1u);
  EXPECT_EQ(logger.OldestTime(), (LoggerTime{2024, 2, 28, 13, 45, 42, 5}));
  // Its time as a run header's words: second and tenths, hour and minute, month and day.
  const std::pair<uint16_t, uint16_t> expected[] = {
      {182, 0}, {195, 15}, {189, 0x052A}, {190, 0x2D0D}, {191, 0x1C02}, {192, 0}, {193, 1},
  };
  // Here registers 192 and 193 match the oldest position, 1, as a high and a low word, while
  // firmware 150 in the test above keeps its end time there.
  for (auto [reg, value] : expected) EXPECT_EQ(logger.Register(reg), value) << "register " << reg;
}

TEST(SimLoggerModel, RefusesSetupsItCannotRecord) {
  // Starts from a setup that is valid in mode 1 and applies one change, so a refusal can be put
  // down to that change alone.
  auto with = [](auto change) {
    LoggerSetup s;
    s.channels[0] = Counting(0);
    s.runs = {{{2020, 1, 1}, 5}};
    change(s);
    return s;
  };
  const LoggerSetup bad[] = {
      with([](LoggerSetup& s) { s.mode = 3; }),
      with([](LoggerSetup& s) { s.runs.push_back(s.runs[0]); }),  // mode 1 holds one run
      with([](LoggerSetup& s) { s.channels[0].multiplier = 0; }),
      with([](LoggerSetup& s) { s.seconds = 0; }),
      with([](LoggerSetup& s) { s.runs[0].start.day = 30, s.runs[0].start.month = 2; }),
      with([](LoggerSetup& s) { s.memory_words = 0; }),
  };
  for (const auto& s : bad) {
    LoggerDevice logger(1);
    // A copy, not a reference, so that it can show a refused Load leaving the memory as it was.
    const auto before = logger.Memory();
    EXPECT_NE(logger.Load(s), "");
    EXPECT_EQ(logger.Memory(), before);
  }
}

TEST(SimLoggerModel, LiveRegistersMove) {
  LoggerDevice logger(1);
  uint16_t before[8], after[8];
  ASSERT_EQ(logger.ReadHolding(0, 8, 100.0, before), kNoException);
  ASSERT_EQ(logger.ReadHolding(0, 8, 163.5, after), kNoException);
  // Eight registers are read, but just the first four are compared, one for each channel.
  for (int k = 0; k < 4; ++k) EXPECT_NE(before[k], after[k]) << "channel " << k + 1;
}

class LoggerLine : public ::testing::Test {
 protected:
  void SetUp() override {
    SimOptions options;
    options.echo = true;
    std::string error;
    sim_ = Simulator::Start({{5, "Murlentrack"}}, options, &error);
    ASSERT_TRUE(sim_) << error;
    port_ = std::make_unique<TestPort>(sim_->SlavePath());
  }
  // The adapter echo is on, so the request comes back ahead of the reply. The bounds on both
  // slices keep a short answer from running past its end: it fails the checks instead.
  Bytes Exchange(const Bytes& request, size_t reply_length) {
    Bytes got = port_->Transact(request, request.size() + reply_length);
    EXPECT_EQ(got.size(), request.size() + reply_length);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(std::min(got.size(), request.size()))), request);
    Bytes reply(got.begin() + static_cast<long>(std::min(got.size(), request.size())), got.end());
    EXPECT_TRUE(CrcOk(reply));
    return reply;
  }
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<TestPort> port_;
};

TEST_F(LoggerLine, ServesTheConfigurationBlockAsTheDownloadReadsIt) {
  struct Read {
    uint16_t start, count;
  };
  // The three reads cover registers 0 to 124, 125 to 200 and 182 to 195. A reply is 5 bytes longer
  // than its data, so the first one is 255 bytes.
  for (Read r : {Read{0, 125}, Read{125, 76}, Read{182, 14}}) {
    Bytes reply = Exchange(ReadRequest(5, r.start, r.count), 2u * r.count + 5);
    ASSERT_EQ(reply[2], 2 * r.count);
    auto words = WordsOf(reply, 3, r.count);
    for (uint16_t i = 0; i < r.count; ++i) {
      const uint16_t reg = r.start + i;
      // Live registers change with time and may differ between the reply and the direct read that
      // follows, so they are left out.
      if (reg >= LoggerDevice::kLiveRegisters) {
        EXPECT_EQ(words[i], sim_->Register(5, reg)) << "register " << reg;
      }
    }
  }
  Exchange(ReadRequest(5, 200, 57), 5);  // past register 255: an exception
}

TEST_F(LoggerLine, ReadsAndWritesTheCalibrationArea) {
  std::array<uint16_t, LoggerDevice::kCalibrationWords> calibration{};
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) { calibration = d.Calibration(); });
  for (uint16_t reg = 0; reg <= 75; ++reg) {
    Bytes reply = Exchange(CalibrationRequest(5, reg), 6);
    EXPECT_EQ(reply, WithCrc({5, 0x70, Hi(calibration[reg]), Lo(calibration[reg])})) << "address " << reg;
  }
  // Code 113 writes word 9 and is answered with a copy of the request; the read after it proves
  // that the value was stored.
  Bytes write = WithCrc({5, 113, 0, 9, 0xAB, 0xCD});
  EXPECT_EQ(Exchange(write, 8), write);
  EXPECT_EQ(Exchange(CalibrationRequest(5, 9), 6), WithCrc({5, 0x70, 0xAB, 0xCD}));
  // The first address past the area gets exception 2 under 0x70 | 0x80.
  EXPECT_EQ(Exchange(CalibrationRequest(5, LoggerDevice::kCalibrationWords), 5), WithCrc({5, 0xF0, 2}));
}

TEST_F(LoggerLine, ReadsMemoryInBlocksOfUpTo2048Words) {
  std::vector<uint16_t> memory;
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) { memory = d.Memory(); });
  // Fatal, because the slices below reach up to word 4096.
  ASSERT_GE(memory.size(), 4096u);

  Bytes reply = Exchange(MemoryRequest(5, 2048, 2048), 4104);  // after the 12-byte echo
  ASSERT_EQ(reply.size(), 4104u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), (Bytes{5, 0x72, 0, 0, 0x08, 0x00}));
  EXPECT_EQ(WordsOf(reply, 6, 2048), std::vector<uint16_t>(memory.begin() + 2048, memory.begin() + 4096));

  reply = Exchange(MemoryRequest(5, 0, 3), 14);
  EXPECT_EQ(WordsOf(reply, 6, 3), std::vector<uint16_t>(memory.begin(), memory.begin() + 3));

  // A damaged block fails while the others still read.
  sim_->With<LoggerDevice>(5, [](LoggerDevice& d) { d.FailMemoryReadsAt(2048 + 5); });
  EXPECT_EQ(Exchange(MemoryRequest(5, 2048, 2048), 5), WithCrc({5, 0xF2, 4}));
  EXPECT_EQ(Exchange(MemoryRequest(5, 0, 2048), 4104).size(), 4104u);
  EXPECT_EQ(Exchange(MemoryRequest(5, 4096, 16), 40).size(), 40u);
  sim_->With<LoggerDevice>(5, [](LoggerDevice& d) { d.FailMemoryReadsAt(std::nullopt); });

  // Two different refusals: a count above 2048 is a bad value, code 3, whereas 11 words starting
  // 10 before the end run out of the memory, code 2.
  EXPECT_EQ(Exchange(MemoryRequest(5, 0, 2049), 5), WithCrc({5, 0xF2, 3}));
  EXPECT_EQ(Exchange(MemoryRequest(5, static_cast<uint32_t>(memory.size()) - 10, 11), 5), WithCrc({5, 0xF2, 2}));
}

TEST_F(LoggerLine, KeepsTheRequestsItServedWithTheirFields) {
  sim_->ClearServedRequests();
  Exchange(CalibrationRequest(5, 75), 6);
  Exchange(MemoryRequest(5, 4096, 16), 40);
  Exchange(ReadRequest(5, 182, 14), 33);
  Exchange(MemoryRequest(5, 0, 2049), 5);  // refused, but served all the same
  // The fields are address, code, start and count. A calibration read carries no count and is kept
  // with 0.
  EXPECT_EQ(sim_->ServedRequests(), (std::vector<ServedRequest>{
                                        {5, 112, 75, 0}, {5, 114, 4096, 16}, {5, 3, 182, 14}, {5, 114, 0, 2049}}));
  sim_->ClearServedRequests();
  EXPECT_TRUE(sim_->ServedRequests().empty());
}

TEST_F(LoggerLine, EraseStartKeepsTheMemoryAndEraseEndClearsIt) {
  std::vector<uint16_t> memory;
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) { memory = d.Memory(); });
  // The logger must start with words in use, or the zero read from this register after the erase
  // would prove nothing.
  ASSERT_NE(sim_->Register(5, 195), 0);

  // Writing 15 to register 153 starts the erase and writing 0 ends it. The memory has to survive
  // the start, since it is read out between the two writes.
  Bytes start = WriteRequest(5, 153, 15);
  EXPECT_EQ(Exchange(start, 8), start);
  // The download reads the memory between the two writes.
  EXPECT_EQ(WordsOf(Exchange(MemoryRequest(5, 0, 4), 16), 6, 4), std::vector<uint16_t>(memory.begin(), memory.begin() + 4));

  Bytes end = WriteRequest(5, 153, 0);
  EXPECT_EQ(Exchange(end, 8), end);
  LoggerDevice::EraseLog log;
  bool all_erased = false;
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) {
    log = d.Erase();
    all_erased = std::all_of(d.Memory().begin(), d.Memory().end(), [](uint16_t w) { return w == LoggerDevice::kErasedWord; });
  });
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(log.ends, 1);
  // Counts the ends that followed a start, which is why the lone end further down raises ends to 2
  // and leaves this at 1.
  EXPECT_EQ(log.completed, 1);
  EXPECT_TRUE(all_erased);
  EXPECT_EQ(WordsOf(Exchange(ReadRequest(5, 182, 14), 33), 3, 14).back(), 0);  // register 195: no words in use
  EXPECT_EQ(sim_->Register(5, 182), 0);

  // An end without a start is recorded but erases nothing more.
  Exchange(end, 8);
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) { log = d.Erase(); });
  EXPECT_EQ(log.ends, 2);
  EXPECT_EQ(log.completed, 1);
}

TEST_F(LoggerLine, OldFirmwareErasesOnTheEndAlone) {
  LoggerSetup s;
  s.firmware = 150;
  s.channels[0] = Counting(0);
  s.runs = {{{2010, 1, 1}, 20}};
  // Replaces the logger's contents in the running simulator. A failed ASSERT here leaves the
  // lambda, not the test.
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) { ASSERT_EQ(d.Load(s), ""); });
  Bytes end = WriteRequest(5, 153, 0);
  // No start was written: with firmware 150 the end alone completes the erase, unlike the default
  // logger in the test above.
  EXPECT_EQ(Exchange(end, 8), end);
  sim_->With<LoggerDevice>(5, [&](LoggerDevice& d) {
    EXPECT_EQ(d.Erase().completed, 1);
    EXPECT_EQ(d.WordsWritten(), 0u);
  });
  EXPECT_EQ(sim_->Register(5, 184), 0);  // nothing left to decode
}

}  // namespace
}  // namespace ostrevia::sim
