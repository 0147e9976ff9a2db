// The memory download against the simulated logger on a pseudo-terminal: the record it builds agrees
// with what the logger model recorded (mode 1 and 2, multipliers, firmware below and above 200, a
// wrapped ring), the blocks it reads, where each failure stops it, and the erase writes.
// Result codes are checked by their numbers, the ones a user and a script see (0 done, 3 a block not read ...).
#include "collect/memory_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "collect/collect_texts.h"
#include "collect/line_noise.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"

namespace ostrevia {
namespace {

using sim::LoggerChannel;
using sim::LoggerDevice;
using sim::LoggerRun;
using sim::LoggerSetup;
using sim::LoggerSignal;
using sim::LoggerTime;

constexpr uint8_t kAddress = 5;
constexpr float X = kNoValue;

double Ole(const LoggerTime& t) {
  return EncodeDateTime({t.year, t.month, t.day, t.hour, t.minute, t.second, t.tenths * 100}).value();
}
const double kNow = Ole({2024, 6, 30, 12, 0, 0, 0});

// A ramp whose word is offset + the interval index (input type 20: stored as the count).
LoggerChannel Counting(int16_t offset, uint16_t multiplier = 1) {
  LoggerChannel c;
  c.enabled = true;
  c.input_type = 20;
  c.multiplier = multiplier;
  c.signal = LoggerSignal::kRamp;
  c.offset = offset;
  c.amplitude = 30000;
  c.period = 30000;
  return c;
}

LoggerSetup OneRun(std::vector<LoggerChannel> channels, uint32_t intervals, LoggerTime start = {2024, 5, 1, 8}) {
  LoggerSetup s;
  s.title = "Estufa 3";
  for (size_t k = 0; k < channels.size(); ++k) s.channels[k] = channels[k];
  if (intervals) s.runs = {{start, intervals}};
  return s;
}

// What the record should hold, built from the model's own signals and recorded runs: per run its
// intervals (scaled sample or no value), a zero point for every channel at each run boundary. Only
// intervals at or after `from` count (a wrapped ring keeps the newest ones).
struct Expected {
  std::vector<double> times;
  std::array<std::vector<float>, 8> values;
};
Expected FromModel(const LoggerSetup& s, const std::vector<LoggerRun>& recorded, std::array<double, 8> divisor,
                   double from = -1e9) {
  Expected e;
  const double step = static_cast<double>(LoggerDevice::IntervalTenths(s)) / 864000;
  uint64_t g = 0;
  bool any = false;
  for (size_t r = 0; r < recorded.size(); ++r) {
    std::array<uint32_t, 8> countdown;
    countdown.fill(1);
    const double start = Ole(recorded[r].start);
    bool runKept = false;
    for (uint32_t i = 0; i < recorded[r].intervals; ++i, ++g) {
      const double t = start + i * step;
      std::array<float, 8> row{};
      for (int k = 0; k < 8; ++k) {
        const auto& ch = s.channels[k];
        if (!ch.enabled) continue;
        if (--countdown[k] == 0) {
          row[k] = static_cast<float>(LoggerDevice::SignalWord(ch, g) / divisor[k]);
          countdown[k] = ch.multiplier;
        } else {
          row[k] = X;
        }
      }
      if (t < from - 1e-9) continue;
      if (!runKept && any) {  // the previous kept run ends, this one starts
        for (int k = 0; k < 8; ++k) e.values[k].insert(e.values[k].end(), {0.0f, 0.0f});
        e.times.insert(e.times.end(), {e.times.back() + step, s.mode == 2 && i == 0 ? start : t});
      }
      runKept = any = true;
      e.times.push_back(t);
      for (int k = 0; k < 8; ++k) e.values[k].push_back(row[k]);
    }
    g += s.runs[r].intervals - recorded[r].intervals;
  }
  return e;
}

void ExpectRecord(const Device& record, const LoggerSetup& s, const Expected& e) {
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("channel " + std::to_string(k + 1));
    if (!s.channels[k].enabled) {
      EXPECT_TRUE(record.Values[k].empty());
      continue;
    }
    ASSERT_EQ(record.SampleCount[k], e.times.size());
    EXPECT_EQ(record.Values[k], e.values[k]);
    ASSERT_EQ(record.Times[k].size(), e.times.size());
    for (size_t i = 0; i < e.times.size(); ++i) ASSERT_NEAR(record.Times[k][i], e.times[i], 1e-8) << "point " << i;
  }
}

// Progress as the window would show it, with a hook for the test to act at a given step.
struct RecordingProgress : Progress {
  std::vector<std::string> events;
  std::function<void(const std::string&)> hook;
  void Show(std::string_view caption) override { Note("show " + std::string(caption)); }
  void SetText(std::string_view text) override { Note("text " + std::string(text)); }
  void SetPosition(int percent) override { Note("bar " + std::to_string(percent)); }
  void Hide() override { Note("hide"); }
  void Note(const std::string& event) {
    events.push_back(event);
    if (hook) hook(event);
  }
};

class MemoryDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimOptions options;
    options.echo = true;
    std::string error;
    sim_ = sim::Simulator::Start({{kAddress, "Murlentrack"}}, options, &error);
    ASSERT_TRUE(sim_) << error;
    Link().line.Timeout = 40;
    ASSERT_TRUE(Link().OpenDriverPath(sim_->SlavePath(), 49664)) << Link().OpenError();
  }
  void TearDown() override { DDM_CloseDriver(); }

  void Load(const LoggerSetup& s) {
    ASSERT_TRUE(sim_->With<LoggerDevice>(kAddress, [&](LoggerDevice& d) { ASSERT_EQ(d.Load(s), ""); }));
  }
  template <class F>
  void WithLogger(F&& f) {
    sim_->With<LoggerDevice>(kAddress, f);
  }
  std::vector<LoggerRun> Recorded() {
    std::vector<LoggerRun> runs;
    WithLogger([&](LoggerDevice& d) { runs = d.RecordedRuns(); });
    return runs;
  }
  void Faults(double rate) {
    sim::SimOptions options = sim_->Options();
    options.fault_rate = rate;
    options.fault_kinds = {sim::FaultKind::kBadCrc};
    sim_->SetOptions(options);
  }

  int Collect(DownloadOptions options = {}, EraseReport* erase = nullptr) {
    Device logger;
    logger.Name = "Coletor 5";
    logger.TypeName = "Murlentrack";
    logger.SlaveAddress = kAddress;
    logger.FirmwareVersion = 1;  // a network device's fields are not carried over
    if (!options.clock) options.clock = [] { return kNow; };
    if (!options.progress) options.progress = &progress_;
    return DownloadLogger(logger, record_, options, erase);
  }

  std::unique_ptr<sim::Simulator> sim_;
  RecordingProgress progress_;
  Device record_;
};

TEST_F(MemoryDownload, ReadsTheDefaultLoggerAsItRecorded) {
  // Thermocouples with the decimal point (tenths on firmware 2.05), a Pt100 in tenths, a linear input
  // with two decimals; multipliers 1, 1, 2 and 3.
  const LoggerSetup s = LoggerDevice::DefaultSetup({2024, 6, 1, 9, 30, 0});
  for (bool echo : {true, false}) {
    SCOPED_TRACE(echo ? "with echo" : "without echo");
    sim::SimOptions options = sim_->Options();
    options.echo = echo;
    sim_->SetOptions(options);
    Load(s);
    progress_.events.clear();
    ASSERT_EQ(Collect(), 0);
    EXPECT_EQ(record_.LastError, 0);
    EXPECT_EQ(record_.Name, "Coletor 5");
    EXPECT_EQ(record_.TypeName, "Murlentrack");
    EXPECT_EQ(record_.DriverName, "Murlentrack");
    EXPECT_EQ(record_.SlaveAddress, kAddress);
    EXPECT_EQ(record_.FirmwareVersion, 205);
    EXPECT_EQ(record_.SerialNumber, "27182818");
    EXPECT_EQ(record_.Title, "Camara Fria 02");
    EXPECT_EQ(record_.ChannelCount, 4);
    EXPECT_EQ(record_.Tag[2], "UMIDADE");
    EXPECT_EQ(record_.Unit[2], "%UR");
    EXPECT_EQ((std::vector<int>{record_.Decimals[0], record_.Decimals[2], record_.Decimals[3]}),
              (std::vector<int>{1, 1, 2}));
    EXPECT_DOUBLE_EQ(record_.Interval, 10.0 / 86400);
    const double first = Ole(s.runs[0].start);
    EXPECT_NEAR(record_.FirstTime, first, 1e-8);
    EXPECT_NEAR(record_.LastTime, Ole({2024, 6, 1, 9, 30, 0}), 1e-8);
    ExpectRecord(record_, s, FromModel(s, Recorded(), {10, 10, 10, 100, 1, 1, 1, 1}));
    // A channel stored every third interval has no value at two intervals of three.
    EXPECT_EQ(std::vector<float>(record_.Values[3].begin() + 1, record_.Values[3].begin() + 3),
              (std::vector<float>{X, X}));
    EXPECT_NE(record_.Values[3][3], X);
  }
  // 8500 words and 100 more: five blocks.
  const std::vector<std::string> shown = {
      "show Coleta", "text Lendo 1ª parte Configuração", "bar 0", "bar 100", "text Lendo 2ª parte Configuração",
      "bar 0", "bar 100", "text Coletando as aquisições", "bar 0", "bar 20", "bar 40", "bar 60", "bar 80",
      "bar 100", "bar 100", "hide"};
  EXPECT_EQ(progress_.events, shown);
}

TEST_F(MemoryDownload, ALoggerWithoutAcquisitionsEndsWithoutReadingMemory) {
  Load(OneRun({Counting(0)}, 0));
  const uint64_t before = sim_->RequestCount(kAddress);
  EXPECT_EQ(Collect(), 4);
  EXPECT_EQ(sim_->RequestCount(kAddress) - before, 2u);  // the two configuration parts only
  EXPECT_EQ(record_.LastError, 0);
  EXPECT_EQ(record_.Title, "Estufa 3");
  EXPECT_EQ(progress_.events.back(), "hide");
}

TEST_F(MemoryDownload, FiveThousandWordsAreReadInThreeBlocks) {
  const LoggerSetup s = OneRun({Counting(0)}, 5000);
  Load(s);
  const uint64_t before = sim_->RequestCount(kAddress);
  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(sim_->RequestCount(kAddress) - before, 2u + 1 + 3);  // configuration, pointers, blocks
  EXPECT_EQ(std::count(progress_.events.begin(), progress_.events.end(), "bar 33"), 1);
  EXPECT_EQ(std::count(progress_.events.begin(), progress_.events.end(), "bar 66"), 1);
  ExpectRecord(record_, s, FromModel(s, Recorded(), {1, 1, 1, 1, 1, 1, 1, 1}));
  // The last block is 1004 words: it covers word 5099 and not 5100.
  WithLogger([](LoggerDevice& d) { d.FailMemoryReadsAt(5100); });
  EXPECT_EQ(Collect(), 0);
  WithLogger([](LoggerDevice& d) { d.FailMemoryReadsAt(5099); });
  EXPECT_EQ(Collect(), 3);
}

TEST_F(MemoryDownload, AFailingBlockStopsWithItsStatusAfterThreeAttempts) {
  Load(OneRun({Counting(0), Counting(100, 2)}, 3000));
  WithLogger([](LoggerDevice& d) { d.FailMemoryReadsAt(3000); });  // in the second block
  const uint64_t before = sim_->RequestCount(kAddress);
  EXPECT_EQ(Collect(), 3);
  EXPECT_EQ(record_.LastError, 5);  // the logger's exception reply ends the read
  EXPECT_EQ(sim_->RequestCount(kAddress) - before, 2u + 1 + 1 + 3);
  EXPECT_EQ(record_.Title, "Estufa 3");  // what was filled so far stays
  EXPECT_EQ(record_.ChannelCount, 2);
  EXPECT_TRUE(record_.Values.empty());
  EXPECT_EQ(progress_.events.back(), "hide");
  EXPECT_EQ(CollectFailureMessage(DefaultCollectTexts(), 3, record_.LastError),
            "Erro na coleta!\nErro: Resposta de exceção!");
}

TEST_F(MemoryDownload, EachReadThatFailsEndsWithItsResult) {
  struct Case {
    std::string step;  // the progress event after which every reply is spoilt
    int result;
  };
  const Case cases[] = {
      {"text Lendo 1ª parte Configuração", 1},
      {"text Lendo 2ª parte Configuração", 2},
      {"text Coletando as aquisições", 5},
  };
  Load(OneRun({Counting(0)}, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Faults(0);
    progress_.hook = [&](const std::string& event) {
      if (event == c.step) Faults(1);
    };
    EXPECT_EQ(Collect(), c.result);
    EXPECT_EQ(record_.LastError, 7);  // every reply with a bad CRC
    EXPECT_EQ(progress_.events.back(), "hide");
  }
}

TEST_F(MemoryDownload, LoggerStatesStopBeforeTheMemory) {
  Load(OneRun({Counting(0)}, 10));
  for (auto [state, result] : {std::pair{1, 8}, {2, 7}, {3, 9}}) {
    sim_->SetRegister(kAddress, 9, static_cast<uint16_t>(0x0100 | state));
    const uint64_t before = sim_->RequestCount(kAddress);
    EXPECT_EQ(Collect(), result) << "state " << state;
    EXPECT_EQ(sim_->RequestCount(kAddress) - before, 2u);
    EXPECT_EQ(record_.LastError, 0);
    EXPECT_EQ(CollectFailureMessage(DefaultCollectTexts(), result, 0), CollectResultText(DefaultCollectTexts(), result));
  }
}

TEST_F(MemoryDownload, DayZeroOfTheStartCountsAsDayOne) {
  Load(OneRun({Counting(0)}, 3));
  sim_->SetRegister(kAddress, 174, 0x0000);
  sim_->SetRegister(kAddress, 175, 0x0E00);
  sim_->SetRegister(kAddress, 176, 0x0309);
  ASSERT_EQ(Collect(), 0);
  const double start = Ole({2007, 3, 1, 14, 0, 0, 0});
  EXPECT_DOUBLE_EQ(record_.FirstTime, start);
  EXPECT_DOUBLE_EQ(record_.Times[0][0], start);
  EXPECT_NEAR(record_.LastTime, start + 30.0 / 86400, 1e-9);
}

TEST_F(MemoryDownload, ModeTwoRunsAcrossTheTurnOfTheYear) {
  LoggerSetup s = OneRun({Counting(0), Counting(1000, 3), Counting(-50, 2)}, 0);
  s.mode = 2;
  s.seconds = 2;
  s.tenths = 5;
  // Now is 30 June 2024: the November and December runs were in 2023.
  s.runs = {{{2023, 11, 30, 23, 59, 50, 5}, 7}, {{2023, 12, 31, 23, 59, 58, 0}, 10}, {{2024, 6, 29, 6, 0, 0, 9}, 4}};
  Load(s);
  ASSERT_EQ(Collect(), 0);
  ExpectRecord(record_, s, FromModel(s, Recorded(), {1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_NEAR(record_.LastTime, Ole({2024, 6, 29, 6, 0, 10, 9}), 1e-8);
  // The zero points after run 1: at its end and at run 2's start.
  EXPECT_EQ(record_.Values[1][7], 0);
  EXPECT_NEAR(record_.Times[1][7], Ole({2023, 12, 1, 0, 0, 8, 0}), 1e-8);  // 7 intervals of 2.5 s
  EXPECT_NEAR(record_.Times[1][8], Ole({2023, 12, 31, 23, 59, 58, 0}), 1e-8);
}

TEST_F(MemoryDownload, AWrappedRingIsReadFromItsOldestAcquisition) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    LoggerSetup s = OneRun({Counting(0), Counting(2000, 2), Counting(-3000, 5)}, 0);
    s.mode = mode;
    s.memory_words = 4096;
    if (mode == 1) {
      s.runs = {{{2024, 4, 10, 0, 0, 0}, 3000}};
    } else {
      s.runs = {{{2024, 4, 10, 0, 0, 0}, 1000}, {{2024, 4, 12, 0, 0, 0}, 1200}, {{2024, 4, 13, 0, 0, 0}, 800}};
    }
    Load(s);
    double oldest = 0;
    WithLogger([&](LoggerDevice& d) {
      ASSERT_TRUE(d.Wrapped());
      oldest = Ole(d.OldestTime());
    });
    ASSERT_EQ(Collect(), 0);
    EXPECT_DOUBLE_EQ(record_.FirstTime, oldest);
    EXPECT_DOUBLE_EQ(record_.Times[0][0], oldest);
    ExpectRecord(record_, s, FromModel(s, Recorded(), {1, 1, 1, 1, 1, 1, 1, 1}, oldest));
  }
}

TEST_F(MemoryDownload, OldFirmwareDecodesItsWordCountUpToTheEndItGives) {
  LoggerSetup s = OneRun({Counting(0), Counting(500, 4)}, 900, {2010, 12, 31, 23, 0, 0});
  s.firmware = 150;
  s.memory_words = 1000;  // full before the 900 intervals: recording stopped
  Load(s);
  const auto recorded = Recorded();
  ASSERT_LT(recorded[0].intervals, 900u);
  ASSERT_EQ(Collect(), 0);
  ExpectRecord(record_, s, FromModel(s, recorded, {1, 1, 1, 1, 1, 1, 1, 1}));
  std::array<uint16_t, 3> end{};
  WithLogger([&](LoggerDevice& d) { end = {d.Register(192), d.Register(193), d.Register(194)}; });
  EXPECT_NEAR(record_.LastTime, LoggerClockTime(end), 1e-8);
}

TEST_F(MemoryDownload, EraseStartsBeforeTheMemoryAndEndsAfterTheDecode) {
  const LoggerSetup s = OneRun({Counting(0), Counting(7, 3)}, 400);
  Load(s);
  const auto recorded = Recorded();
  DownloadOptions options;
  options.erase = true;
  EraseReport erase;
  ASSERT_EQ(Collect(options, &erase), 0);
  ExpectRecord(record_, s, FromModel(s, recorded, {1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(erase.startWritten && erase.endWritten && erase.done);
  WithLogger([](LoggerDevice& d) {
    EXPECT_EQ(d.Erase().starts, 1);
    EXPECT_EQ(d.Erase().ends, 1);
    EXPECT_EQ(d.Erase().completed, 1);
    EXPECT_EQ(d.WordsWritten(), 0u);
  });
  // The next collection finds nothing.
  EXPECT_EQ(Collect(), 4);
}

TEST_F(MemoryDownload, EraseWaitsForTheCallerAndFollowsTheFirmware) {
  struct Case {
    const char* what;
    uint16_t firmware;
    bool ready;  // what the caller answers before the first erase write
    bool keep;   // what the caller answers before the end
    int starts, ends, completed;
    bool done;
  };
  const Case cases[] = {
      {"the caller could not store the record", 205, true, false, 1, 0, 0, false},
      {"below firmware 200 only the end is written", 150, true, true, 0, 1, 1, true},
      {"the caller cannot create its output", 205, false, true, 0, 0, 0, false},
      {"the caller cannot create its output, below firmware 200", 150, false, true, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoggerSetup s = OneRun({Counting(0)}, 50);
    s.firmware = c.firmware;
    Load(s);
    DownloadOptions options;
    options.erase = true;
    LoggerDevice::EraseLog before;
    WithLogger([&](LoggerDevice& d) { before = d.Erase(); });
    int asked = 0;
    options.beforeEraseStart = [&] {
      ++asked;
      WithLogger([&](LoggerDevice& d) { EXPECT_EQ(d.Erase().starts, before.starts); });
      EXPECT_EQ(std::count(progress_.events.begin(), progress_.events.end(), "text Coletando as aquisições"), 0);
      return c.ready;
    };
    size_t seen = 0;
    options.beforeEraseEnd = [&](const Device& record) {
      seen = record.SampleCount[0];
      return c.keep;
    };
    EraseReport erase;
    progress_.events.clear();
    ASSERT_EQ(Collect(options, &erase), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seen, c.ready ? 50u : 0u);
    EXPECT_EQ(record_.SampleCount[0], 50u);
    EXPECT_EQ(erase.done, c.done);
    WithLogger([&](LoggerDevice& d) {
      EXPECT_EQ(d.Erase().starts - before.starts, c.starts);
      EXPECT_EQ(d.Erase().ends - before.ends, c.ends);
      EXPECT_EQ(d.Erase().completed - before.completed, c.completed);
      EXPECT_EQ(d.WordsWritten(), c.completed ? 0u : 50u);
    });
  }
}

TEST_F(MemoryDownload, EachEraseWriteHasFiveAttempts) {
  struct Case {
    int failures;  // erase writes the logger refuses, from the first on
    bool startWritten, endWritten, done;
    int completed;
  };
  const Case cases[] = {
      {4, true, true, true, 1},     // the start's fifth attempt goes through
      {5, false, true, false, 0},   // the start never does: the end alone erases nothing
      {9, false, true, false, 0},   // and the end's fifth attempt goes through
      {10, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    Load(OneRun({Counting(0)}, 20));
    WithLogger([&](LoggerDevice& d) { d.FailEraseWrites(c.failures); });
    DownloadOptions options;
    options.erase = true;
    EraseReport erase;
    LoggerDevice::EraseLog before;
    WithLogger([&](LoggerDevice& d) { before = d.Erase(); });
    ASSERT_EQ(Collect(options, &erase), 0);
    EXPECT_EQ(erase.startWritten, c.startWritten);
    EXPECT_EQ(erase.endWritten, c.endWritten);
    EXPECT_EQ(erase.done, c.done);
    EXPECT_EQ(erase.status != 0, c.failures >= 5);  // the status of the write that never went through
    WithLogger([&](LoggerDevice& d) {
      EXPECT_EQ(d.Erase().completed - before.completed, c.completed);
      EXPECT_EQ(d.WordsWritten(), c.completed ? 0u : 20u);
      d.FailEraseWrites(0);
    });
  }
}

// An erase write that goes unacknowledged may still have been carried out (its reply lost on the way
// back): the logger's own count of words written then tells whether the memory is gone.
TEST_F(MemoryDownload, AnUnacknowledgedEraseIsJudgedByTheLoggersCount) {
  using Hook = std::function<void()>;
  auto faults = [this](double rate, sim::FaultKind kind) {
    sim::SimOptions options = sim_->Options();
    options.fault_rate = rate;
    options.fault_kinds = {kind};
    sim_->SetOptions(options);
  };
  // The logger carries the end out, the reply is lost, and it refuses the retries.
  auto erasedAndRefused = [this](uint16_t wordsSince) {
    return [this, wordsSince] {
      WithLogger([&](LoggerDevice& d) {
        EXPECT_EQ(d.WriteRegister(153, 0), 0);
        d.SetRegister(195, wordsSince);  // what it has stored since
        d.FailEraseWrites(kEraseAttempts);
      });
    };
  };
  // The logger refuses the next five writes of the erase register and changes nothing.
  const Hook refuse = [this] { WithLogger([](LoggerDevice& d) { d.FailEraseWrites(kEraseAttempts); }); };
  const struct {
    const char* what;
    uint16_t firmware;
    Hook beforeStart, atCollecting, beforeEnd;
    bool startWritten, endWritten, done, checked, unknown;
    uint32_t wordsLeft;
    bool erased;  // what the logger really did
  } cases[] = {
      {"the end carried out, its reply lost, the retries refused", 205, {}, {}, erasedAndRefused(0),
       true, false, true, true, false, 0, true},
      {"the same, and the logger has stored since", 205, {}, {}, erasedAndRefused(3),
       true, false, true, true, false, 3, true},
      {"the same below firmware 200, which has no start", 150, {}, {}, erasedAndRefused(0),
       false, false, true, true, false, 0, true},
      {"the end refused", 205, {}, {}, refuse, true, false, false, true, false, 20, false},
      {"the start's replies lost, the end acknowledged", 205, [=] { faults(1, sim::FaultKind::kNoReply); },
       [=] { faults(0, sim::FaultKind::kNoReply); }, {}, false, true, true, true, false, 0, true},
      {"the start refused, the end acknowledged: the end alone erases nothing", 205, refuse, {}, {},
       false, true, false, true, false, 20, false},
      // The logger erases at the first end, but nothing it says comes back, the count neither.
      {"every reply lost from the end on", 205, {}, {}, [=] { faults(1, sim::FaultKind::kNoReply); },
       true, false, false, false, true, 0, true},
      {"every reply from the end on spoilt into an exception", 205, {}, {},
       [=] { faults(1, sim::FaultKind::kExceptionReply); }, true, false, false, false, true, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoggerSetup s = OneRun({Counting(0)}, 20);
    s.firmware = c.firmware;
    Load(s);
    LoggerDevice::EraseLog before;
    WithLogger([&](LoggerDevice& d) { before = d.Erase(); });
    DownloadOptions options;
    options.erase = true;
    options.beforeEraseStart = [&] {
      if (c.beforeStart) c.beforeStart();
      return true;
    };
    options.beforeEraseEnd = [&](const Device&) {
      if (c.beforeEnd) c.beforeEnd();
      return true;
    };
    progress_.hook = [&](const std::string& event) {
      if (event == "text Coletando as aquisições" && c.atCollecting) c.atCollecting();
    };
    EraseReport erase;
    ASSERT_EQ(Collect(options, &erase), 0);
    faults(0, sim::FaultKind::kNoReply);
    progress_.hook = {};
    EXPECT_EQ(record_.SampleCount[0], 20u);
    EXPECT_EQ(erase.startWritten, c.startWritten);
    EXPECT_TRUE(erase.endSent);
    EXPECT_EQ(erase.endWritten, c.endWritten);
    EXPECT_NE(erase.status, 0);
    EXPECT_EQ(erase.done, c.done);
    EXPECT_EQ(erase.checked, c.checked);
    EXPECT_EQ(erase.unknown, c.unknown);
    if (c.checked) {
      EXPECT_EQ(erase.wordsLeft, c.wordsLeft);
    }
    if (c.unknown) {
      EXPECT_NE(erase.checkStatus, 0);
    }
    WithLogger([&](LoggerDevice& d) {
      EXPECT_EQ(d.Erase().completed - before.completed, c.erased ? 1 : 0);
      EXPECT_EQ(d.WordsWritten() == 0, c.erased);
      d.FailEraseWrites(0);
    });
    Link().SettleLine();
  }
}

// Bytes nobody asked for during the download: a block may then hold another exchange's words, so the
// erase is never ended, even when every block came in whole and the record is right.
TEST_F(MemoryDownload, ADisturbedLineNeverEndsTheErase) {
  const LoggerSetup s = OneRun({Counting(0), Counting(7, 2)}, 5000);
  // Another master's read between two blocks: the logger's echo and reply, a frame like the pointers'.
  DDM_CloseDriver();
  test::LineNoise noise(sim_->SlavePath());
  ASSERT_TRUE(noise.Ok());
  ASSERT_TRUE(Link().OpenDriverPath(sim_->SlavePath(), 49664)) << Link().OpenError();
  const struct {
    const char* what;
    bool lateStart;      // every reply to the erase start comes after its time-out
    bool foreignReply;   // the reply to someone else's read between the first two blocks
  } cases[] = {
      {"late replies to the erase start", true, false},
      {"a reply to another master between two blocks", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(s);
    const auto recorded = Recorded();
    LoggerDevice::EraseLog before;
    WithLogger([&](LoggerDevice& d) { before = d.Erase(); });
    sim::SimOptions options = sim_->Options();
    options.fault_kinds = {sim::FaultKind::kLateReply};
    auto late = [&](bool on) {
      options.fault_rate = on ? 1 : 0;
      sim_->SetOptions(options);
    };
    DownloadOptions download;
    download.erase = true;
    download.beforeEraseStart = [&] {
      late(c.lateStart);
      return true;
    };
    bool sent = false;
    progress_.hook = [&](const std::string& event) {
      if (event == "text Coletando as aquisições") late(false);
      if (c.foreignReply && !sent && event.rfind("bar ", 0) == 0 && event != "bar 0" && event != "bar 100") {
        sent = true;
        EXPECT_TRUE(noise.Read(kAddress, kPointerRegister, kPointerWords, 8 + 5 + 2 * kPointerWords));
      }
    };
    EraseReport erase;
    const int result = Collect(download, &erase);
    progress_.hook = {};
    late(false);
    ASSERT_EQ(result, kCollectDone);
    ExpectRecord(record_, s, FromModel(s, recorded, {1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(erase.lineDisturbed);
    EXPECT_FALSE(erase.endSent);
    EXPECT_FALSE(erase.done);
    WithLogger([&](LoggerDevice& d) {
      EXPECT_EQ(d.Erase().ends, before.ends);
      EXPECT_EQ(d.WordsWritten(), 5000u + 2500u);
    });
    Link().SettleLine();
  }
}

// Every way a block's reply can go wrong, outlasting its three attempts: the download fails with the
// link's status, the erase is never ended and the logger keeps every word.
TEST_F(MemoryDownload, ABlockThatOutlastsItsAttemptsFailsTheDownload) {
  Load(OneRun({Counting(0)}, 2100));  // a block of 2048 words and one of 152
  for (const sim::FaultKind kind : {sim::FaultKind::kNoReply, sim::FaultKind::kBadCrc, sim::FaultKind::kCutShort,
                                    sim::FaultKind::kOtherAddress, sim::FaultKind::kExceptionReply}) {
    SCOPED_TRACE(std::string(sim::FaultKindName(kind)));
    sim::SimOptions options = sim_->Options();
    options.fault_kinds = {kind};
    // From the second block on: the bar stands between its ends once the first is in.
    progress_.hook = [&](const std::string& event) {
      if (event.rfind("bar ", 0) == 0 && event != "bar 0" && event != "bar 100" && options.fault_rate == 0) {
        options.fault_rate = 1;
        sim_->SetOptions(options);
      }
    };
    DownloadOptions download;
    download.erase = true;
    EraseReport erase;
    EXPECT_EQ(Collect(download, &erase), kCollectBlockFailed);
    progress_.hook = {};
    options.fault_rate = 0;
    sim_->SetOptions(options);
    EXPECT_NE(record_.LastError, 0);
    EXPECT_TRUE(record_.Values.empty());
    EXPECT_EQ(progress_.events.back(), "hide");
    EXPECT_TRUE(erase.startWritten);
    EXPECT_FALSE(erase.endSent);
    EXPECT_FALSE(erase.done);
    WithLogger([](LoggerDevice& d) {
      EXPECT_EQ(d.Erase().ends, 0);
      EXPECT_EQ(d.WordsWritten(), 2100u);
    });
  }
}

TEST_F(MemoryDownload, AFailedDownloadLeavesTheMemoryAlone) {
  Load(OneRun({Counting(0)}, 3000));
  WithLogger([](LoggerDevice& d) { d.FailMemoryReadsAt(2500); });
  DownloadOptions options;
  options.erase = true;
  EraseReport erase;
  EXPECT_EQ(Collect(options, &erase), 3);
  EXPECT_TRUE(erase.startWritten);
  EXPECT_FALSE(erase.endWritten);
  WithLogger([](LoggerDevice& d) {
    EXPECT_EQ(d.Erase().ends, 0);
    EXPECT_EQ(d.WordsWritten(), 3000u);
  });
}

// The adapter pulled out half way through the memory: the download fails with the link's status, the
// erase is never ended, and the logger keeps every word.
TEST_F(MemoryDownload, APortLostHalfWayFailsAndLeavesTheMemoryAlone) {
  Load(OneRun({Counting(0)}, 5000));
  bool unplugged = false;
  progress_.hook = [&](const std::string& event) {
    // The first of three blocks is in once the bar stands between its ends (the configuration's two
    // parts only show 0 and 100).
    if (!unplugged && event.rfind("bar ", 0) == 0 && event != "bar 0" && event != "bar 100") {
      unplugged = true;
      sim_->Unplug();
    }
  };
  DownloadOptions options;
  options.erase = true;
  EraseReport erase;
  EXPECT_EQ(Collect(options, &erase), 3);
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(record_.LastError, 8);
  EXPECT_TRUE(Link().Lost());
  EXPECT_TRUE(DDM_IfDriverExist());
  EXPECT_TRUE(erase.startWritten);
  EXPECT_FALSE(erase.endWritten);
  WithLogger([](LoggerDevice& d) {
    EXPECT_EQ(d.Erase().ends, 0);
    EXPECT_EQ(d.WordsWritten(), 5000u);
  });
}

// A logger that answers late, alone and on a line that spoils replies: the download either holds
// exactly what the logger recorded and the erase ends, or the logger keeps its memory; the end follows
// every whole download on a quiet line and none after unasked bytes, and the erase report says what the
// logger really did (or that it cannot be known). Behind an echo the
// reply is given the pause and the byte gap after the request; without one the long reads
// (configuration, blocks) are answered in time and only the short ones (pointers, erase writes) fail.
// Three full blocks of the same shape follow each other, so a late block reply could pass for the next.
TEST_F(MemoryDownload, ALateLoggerIsReadExactlyOrLeftUnerased) {
  const LoggerSetup s = OneRun({Counting(0), Counting(7)}, 4000);
  using std::chrono::milliseconds;
  const milliseconds behindEcho(kReplyPauseMs + Link().Timeouts().gapMs);
  const milliseconds justPast(ReadBudgetMs(Link().Timeouts(), 8 + 2 * kPointerWords + 5) + 6);
  const struct {
    const char* what;
    bool echo;
    milliseconds delay;
    double faults;
    bool erased;  // the collection must then be whole and erase the logger
  } cases[] = {
      {"behind an echo, every reply within its budget", true, behindEcho - milliseconds(40), 0, true},
      {"behind an echo, every reply just past its budget", true, behindEcho + milliseconds(6), 0, false},
      {"every reply just past the short reads' time-out", false, justPast, 0, false},
      {"every reply just past it, on a spoiling line", false, justPast, 0.3, false},
      {"replies on time, some of them late or spoilt", false, milliseconds(0), 0.3, false},
      {"replies on time behind an echo, some of them late or spoilt", true, milliseconds(0), 0.3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load(s);
    const auto recorded = Recorded();
    size_t written = 0;
    WithLogger([&](LoggerDevice& d) { written = d.WordsWritten(); });
    sim::SimOptions options = sim_->Options();
    options.echo = c.echo;
    options.reply_delay = c.delay;
    options.late_reply = justPast;
    options.fault_rate = c.faults;
    options.fault_kinds = {};
    options.seed = 3;
    sim_->SetOptions(options);
    LoggerDevice::EraseLog before;
    WithLogger([&](LoggerDevice& d) { before = d.Erase(); });
    DownloadOptions download;
    download.erase = true;
    EraseReport erase;
    const int result = Collect(download, &erase);
    options.reply_delay = milliseconds(0);
    options.fault_rate = 0;
    sim_->SetOptions(options);
    if (c.erased) {
      EXPECT_TRUE(erase.done);
    }
    if (erase.done) {
      EXPECT_EQ(result, kCollectDone);
      ExpectRecord(record_, s, FromModel(s, recorded, {1, 1, 1, 1, 1, 1, 1, 1}));
    }
    // A whole download on a quiet line is always followed by the end; after unasked bytes, never.
    if (result == kCollectDone) {
      EXPECT_NE(erase.endSent, erase.lineDisturbed);
    } else {
      EXPECT_FALSE(erase.endSent);
    }
    WithLogger([&](LoggerDevice& d) {
      if (!erase.endSent) {
        EXPECT_EQ(d.Erase().ends, before.ends);
      }
      // What the report says is what the logger did, unless it says it cannot know.
      if (!erase.unknown) {
        EXPECT_EQ(d.WordsWritten(), erase.done ? 0u : written);
      }
    });
    Link().SettleLine();
  }
}

}  // namespace
}  // namespace ostrevia
