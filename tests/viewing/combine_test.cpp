// Overlay and join without windows: the checks in their order with the main window's messages, the
// caption counters, both builders sample by sample on small records (dense slots, the shared count, the
// overlaid time base, the joined times, a chart joined in front, short pens), and the decimals a
// combined pen keeps through a legacy save.
#include "viewing/combine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "history/history_reader.h"
#include "history/legacy_writer.h"
#include "support/files.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::OleDate;

constexpr double kSecond = 1.0 / 86400.0;
constexpr float kNo = kNoValue;

double At(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

struct PenSpec {
  int slot;  // 1-based
  std::string tag;
  std::vector<float> values;
  uint8_t decimals = 1;
};

// A record as a reader leaves it: 20 slots, the pens' samples every `seconds` from `start`.
Device Record(double start, int seconds, const std::vector<PenSpec>& pens) {
  Device record;
  std::vector<uint32_t> counts(20, 0);
  for (const PenSpec& pen : pens) counts[pen.slot - 1] = static_cast<uint32_t>(pen.values.size());
  AllocateStorage(record, counts, true);
  record.ChannelCount = 20;
  record.Interval = seconds * kSecond;
  for (const PenSpec& pen : pens) {
    const int k = pen.slot - 1;
    record.Tag[k] = pen.tag;
    record.Unit[k] = "u" + pen.tag;
    record.InputType[k] = static_cast<uint16_t>(10 + k);
    record.Decimals[k] = pen.decimals;
    record.Multiplier[k] = 1;
    record.UpperLimit[k] = 500;
    for (size_t i = 0; i < pen.values.size(); ++i) {
      record.Values[k][i] = pen.values[i];
      record.Times[k][i] = start + static_cast<double>(i) * seconds * kSecond;
    }
  }
  if (!pens.empty()) {
    const int k = pens.front().slot - 1;
    record.FirstTime = record.Times[k].front();
    record.LastTime = record.Times[k].back();
  }
  return record;
}

// The pens of a current-format chart window that has just opened the record.
CombineSource Opened(const Device& record) { return AllPensShown(record, HistoryChartKind::Current); }

// n pens in slots 1..n, three samples each.
Device PensInSlots(int n, double start = At(10, 0, 0)) {
  std::vector<PenSpec> pens;
  for (int slot = 1; slot <= n; ++slot) pens.push_back({slot, "P" + std::to_string(slot), {1, 2, 3}});
  return Record(start, 5, pens);
}

std::vector<double> Times(double start, int seconds, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) times.push_back(start + i * seconds * kSecond);
  return times;
}

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "sample " << i;
}

// --- The checks --------------------------------------------------------------------------------------

TEST(CombineChecks, RefuseInTheirOrderWithTheMainWindowsMessages) {
  const MessageTable texts(MainBuiltInTexts());
  const Device eight = PensInSlots(8), nine = PensInSlots(9);
  Device slower = PensInSlots(8, At(11, 0, 0));
  slower.Interval = 10 * kSecond;
  const Device later = PensInSlots(8, At(11, 0, 0));
  const Device crossing = PensInSlots(8, At(10, 0, 5));    // 10:00:05 .. 10:00:15 over 10:00:00 .. 10:00:10
  const Device touching = PensInSlots(8, eight.Times[0].back());  // begins at the very instant the first ends
  const Device touchingBefore = PensInSlots(8, eight.Times[0].front() - 10 * kSecond);  // ends as it begins
  ASSERT_EQ(touchingBefore.Times[0].back(), eight.Times[0].front());
  const Device earlier = PensInSlots(8, At(9, 0, 0));
  const struct Case {
    const char* name;
    int charts;
    bool activeIsChart;
    const Device* second;
    const char* overlay;  // the overlay's message, nullptr: it goes ahead
    const char* join;
  } cases[] = {
      {"one chart", 1, true, &eight, "Devem haver 2 gráficos de arquivo abertos para executar a Sobreposição!",
       "Devem haver 2 gráficos de arquivo abertos para executar a Junção!"},
      {"none", 0, false, nullptr, "Devem haver 2 gráficos de arquivo abertos para executar a Sobreposição!",
       "Devem haver 2 gráficos de arquivo abertos para executar a Junção!"},
      {"three charts (before the active window)", 3, false, &eight,
       "Não é possível realizar a Sobreposição com mais de 2 gráficos de arquivo abertos! Deixe apenas 2 gráficos!",
       "Não é possível realizar a Junção com mais de 2 gráficos de arquivo abertos! Deixe apenas 2 gráficos!"},
      {"active window not a chart", 2, false, &nine,
       "A janela do gráfico de arquivo deve estar selecionada para realizar a Sobreposição!",
       "A janela do gráfico de arquivo deve estar selecionada para realizar a Junção!"},
      {"17 pens", 2, true, &nine, "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Sobreposição!",
       "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Junção!"},
      {"16 pens recorded later", 2, true, &later, nullptr, nullptr},
      {"another base interval", 2, true, &slower,
       "Os gráficos possuem intervalos de aquisição diferentes. Não é possível realizar a Sobreposição!", nullptr},
      {"crossing periods", 2, true, &crossing, nullptr,
       "Gráficos se cruzam no horário. Não é possível realizar a Junção!"},
      {"the same period", 2, true, &eight, nullptr, "Gráficos se cruzam no horário. Não é possível realizar a Junção!"},
      {"touching periods", 2, true, &touching, nullptr, nullptr},
      {"touching periods, recorded before", 2, true, &touchingBefore, nullptr, nullptr},
      {"recorded before", 2, true, &earlier, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CombineSource first = Opened(eight);
    const CombineSource second = c.second ? Opened(*c.second) : CombineSource{};
    for (const auto& [kind, expected] : {std::pair{CombineKind::Overlay, c.overlay}, std::pair{CombineKind::Join, c.join}}) {
      const std::optional<CombineRefusal> refusal =
          CheckCombine(kind, c.charts, c.activeIsChart, &first, c.second ? &second : nullptr);
      if (!expected) {
        EXPECT_FALSE(refusal.has_value()) << CombineMessage(texts, kind, *refusal);
      } else {
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(CombineMessage(texts, kind, *refusal), expected);
      }
    }
  }
}

TEST(CombineChecks, CountOnlyTheShownPensOfSlotsOneToSixteen) {
  const Device eight = PensInSlots(8);
  CombineSource first = Opened(eight), second = Opened(eight);
  EXPECT_EQ(ShownPenCount(first, second), 16);
  second.shown[8] = true;  // a seventeenth shown series
  EXPECT_EQ(CheckCombine(CombineKind::Overlay, 2, true, &first, &second), CombineRefusal::TooManyPens);
  first.shown[3] = false;  // hiding one pen makes room again
  EXPECT_FALSE(CheckCombine(CombineKind::Overlay, 2, true, &first, &second).has_value());
}

TEST(CombineChecks, ThePensOfAChartAreTheSlotsItsPanelsShow) {
  // A current-format chart of eight panels offers slots 1 to 16 (its constant lines 9 and 10 among them);
  // one of sixteen panels the slots those show (1 to 8, 11 to 18), not the constant lines nor 19 and 20;
  // a sixteen-pen chart slots 1 to 16.
  const struct Case {
    const char* name;
    HistoryChartKind kind;
    std::vector<int> slots;  // 1-based, with samples
    std::vector<std::string> pens;
  } cases[] = {
      {"eight panels", HistoryChartKind::Current, {1, 9, 10}, {"S1", "S9", "S10"}},
      {"sixteen panels", HistoryChartKind::Current, {1, 9, 10, 11, 17, 18, 19, 20}, {"S1", "S11", "S17", "S18"}},
      {"a sixteen-pen chart", HistoryChartKind::Legacy, {1, 9, 10, 16, 17}, {"S1", "S9", "S10", "S16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PenSpec> specs;
    for (int slot : c.slots) specs.push_back({slot, "S" + std::to_string(slot), {1, 2}});
    const Device record = Record(At(10, 0, 0), 5, specs);
    const CombineSource source = AllPensShown(record, c.kind);
    EXPECT_EQ(ShownPenCount(source, CombineSource{}), static_cast<int>(c.pens.size()));
    const auto combined = BuildOverlaidRecord(source, CombineSource{}, "");
    for (int j = 0; j < kCombinedSlots; ++j)
      EXPECT_EQ(combined->Tag[j], j < static_cast<int>(c.pens.size()) ? c.pens[j] : "") << "slot " << j + 1;
  }
}

TEST(CombineChecks, PeriodIsThatOfTheLastSlotWithSamples) {
  // Slot 1 runs 10:00:00..10:00:20, slot 5 (a slower pen) only 10:00:00..10:00:05.
  const Device record = Record(At(10, 0, 0), 5, {{1, "A", {1, 2, 3, 4, 5}}, {5, "B", {1, 2}}});
  const std::optional<AcquisitionPeriod> period = PeriodOf(record);
  ASSERT_TRUE(period.has_value());
  EXPECT_DOUBLE_EQ(period->First, At(10, 0, 0));
  EXPECT_DOUBLE_EQ(period->Last, At(10, 0, 5));
  EXPECT_FALSE(PeriodOf(Device{}).has_value());
  EXPECT_FALSE(PeriodsCross(record, Device{}));  // a chart without samples crosses nothing
  // A second chart from 10:00:10 crosses slot 1's samples but not the period the check looks at.
  EXPECT_FALSE(PeriodsCross(record, PensInSlots(2, At(10, 0, 10))));
  EXPECT_TRUE(PeriodsCross(record, PensInSlots(2, At(10, 0, 4))));
}

TEST(CombineCaptions, EachCommandCountsOnItsOwn) {
  const MessageTable texts(MainBuiltInTexts());
  int32_t join = 1, overlay = 1;
  EXPECT_EQ(TakeCombineCaption(texts, CombineKind::Overlay, join, overlay), "Gráfico Sobreposição 1");
  EXPECT_EQ(TakeCombineCaption(texts, CombineKind::Overlay, join, overlay), "Gráfico Sobreposição 2");
  EXPECT_EQ(TakeCombineCaption(texts, CombineKind::Join, join, overlay), "Gráfico Junção 1");
  EXPECT_EQ(join, 2);
  EXPECT_EQ(overlay, 3);
  EXPECT_EQ(CombinePrompt(texts, CombineKind::Overlay), "Forneça o Título do Gráfico de Sobreposição:");
  EXPECT_EQ(CombinePrompt(texts, CombineKind::Join), "Forneça o Título do Gráfico de Junção:");
}

// --- The builders ------------------------------------------------------------------------------------

// The active chart: pens in slots 1, 3 and 4 (slot 4 hidden), five samples from 10:00:00 every 5 s,
// described as a collected logger's record.
Device FirstChart() {
  Device record = Record(At(10, 0, 0), 5,
                         {{1, "T1", {1.5f, 2.5f, kNo, 4.5f, 5.5f}, 1},
                          {3, "T3", {10, 20, 30, 40, 50}, 0},
                          {4, "T4", {7, 7, 7, 7, 7}, 2}});
  record.Name = "Forno";
  record.TypeName = "Murlentrack";
  record.DriverName = "Murlentrack";
  record.SerialNumber = "00120034";
  record.FirmwareVersion = 160;
  return record;
}
CombineSource FirstShown(const Device& record) {
  CombineSource source = Opened(record);
  source.shown[3] = false;  // slot 4 hidden
  source.shown[1] = true;   // slot 2 is shown but has no samples: it takes no part
  return source;
}

// The other chart: pens in slots 2 and 9 (a constant line), three samples from 11:00:00 every 5 s.
Device SecondChart(double start = At(11, 0, 0)) {
  return Record(start, 5, {{2, "S2", {-1.25f, -2.25f, -3.25f}, 2}, {9, "C9", {100, 100, 100}, 0}});
}

void ExpectValues(const std::vector<float>& got, const std::vector<float>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "sample " << i;
}

void ExpectDescribedAsFirst(const Device& record, const std::string& title, size_t n) {
  EXPECT_EQ(record.Title, title);
  EXPECT_EQ(record.Name, "Forno");
  EXPECT_EQ(record.TypeName, "Murlentrack");
  EXPECT_EQ(record.DriverName, "Murlentrack");
  EXPECT_EQ(record.SerialNumber, "00120034");
  EXPECT_EQ(record.FirmwareVersion, 160);
  EXPECT_DOUBLE_EQ(record.Interval, 5 * kSecond);
  EXPECT_EQ(record.ChannelCount, 16);
  ASSERT_EQ(record.Values.size(), 16u);
  ASSERT_EQ(record.Times.size(), 16u);
  // Slots 1 to 4: T1, T3, S2, C9; the tag, unit, input type and decimals of their sources, the other
  // settings as a new record has them.
  const struct {
    const char* tag;
    uint16_t inputType;
    uint8_t decimals;
  } pens[] = {{"T1", 10, 1}, {"T3", 12, 0}, {"S2", 11, 2}, {"C9", 18, 0}};
  for (int j = 0; j < 16; ++j) {
    SCOPED_TRACE(j + 1);
    if (j < 4) {
      EXPECT_EQ(record.Tag[j], pens[j].tag);
      EXPECT_EQ(record.Unit[j], std::string("u") + pens[j].tag);
      EXPECT_EQ(record.InputType[j], pens[j].inputType);
      EXPECT_EQ(record.Decimals[j], pens[j].decimals);
      EXPECT_EQ(record.SampleCount[j], n);
      EXPECT_EQ(record.Values[j].size(), n);
      EXPECT_EQ(record.Times[j].size(), n);
    } else {
      EXPECT_EQ(record.Tag[j], "");
      EXPECT_EQ(record.SampleCount[j], 0u);
      EXPECT_TRUE(record.Values[j].empty());
      EXPECT_TRUE(record.Times[j].empty());
    }
    EXPECT_EQ(record.Multiplier[j], 0);
    EXPECT_EQ(record.UpperLimit[j], 0);
    EXPECT_TRUE(j >= static_cast<int>(record.Alarms.size()) || record.Alarms[j].empty());
  }
}

TEST(CombineBuilders, OverlayLaysBothChartsOnTheFirstChartsTimeBase) {
  const Device one = FirstChart(), other = SecondChart();
  const auto record = BuildOverlaidRecord(FirstShown(one), Opened(other), "Fornada");
  ExpectDescribedAsFirst(*record, "Fornada", 5);
  ExpectValues(record->Values[0], {1.5f, 2.5f, kNo, 4.5f, 5.5f});
  ExpectValues(record->Values[1], {10, 20, 30, 40, 50});
  ExpectValues(record->Values[2], {-1.25f, -2.25f, -3.25f, kNo, kNo});  // past its own end: no value
  ExpectValues(record->Values[3], {100, 100, 100, kNo, kNo});
  for (int j = 0; j < 4; ++j) ExpectTimes(record->Times[j], Times(At(10, 0, 0), 5, 5));
  EXPECT_DOUBLE_EQ(record->FirstTime, At(10, 0, 0));
  EXPECT_NEAR(record->LastTime, At(10, 0, 20), 1e-9);

  // The active chart shorter: the longer count, the first chart's time base going on past its end.
  const auto longer = BuildOverlaidRecord(Opened(other), FirstShown(one), "");
  ASSERT_EQ(longer->SampleCount[0], 5u);
  ExpectValues(longer->Values[0], {-1.25f, -2.25f, -3.25f, kNo, kNo});
  ExpectValues(longer->Values[2], {1.5f, 2.5f, kNo, 4.5f, 5.5f});
  ExpectTimes(longer->Times[3], Times(At(11, 0, 0), 5, 5));
  EXPECT_NEAR(longer->LastTime, At(11, 0, 20), 1e-9);
}

TEST(CombineBuilders, JoinPutsTheSecondChartsSamplesAfterTheFirsts) {
  const Device one = FirstChart(), other = SecondChart();
  const auto record = BuildJoinedRecord(FirstShown(one), Opened(other), "Dois dias");
  ExpectDescribedAsFirst(*record, "Dois dias", 8);
  ExpectValues(record->Values[0], {1.5f, 2.5f, kNo, 4.5f, 5.5f, kNo, kNo, kNo});
  ExpectValues(record->Values[1], {10, 20, 30, 40, 50, kNo, kNo, kNo});
  ExpectValues(record->Values[2], {kNo, kNo, kNo, kNo, kNo, -1.25f, -2.25f, -3.25f});
  ExpectValues(record->Values[3], {kNo, kNo, kNo, kNo, kNo, 100, 100, 100});
  std::vector<double> joined = Times(At(10, 0, 0), 5, 5);
  for (double t : Times(At(11, 0, 0), 5, 3)) joined.push_back(t);
  for (int j = 0; j < 4; ++j) ExpectTimes(record->Times[j], joined);
  EXPECT_DOUBLE_EQ(record->FirstTime, At(10, 0, 0));
  EXPECT_NEAR(record->LastTime, At(11, 0, 10), 1e-9);  // the second chart's last time
}

TEST(CombineBuilders, JoinsASecondChartRecordedBeforeTheFirstInFront) {
  const Device one = FirstChart(), other = SecondChart(At(9, 0, 0));
  const auto record = BuildJoinedRecord(FirstShown(one), Opened(other), "");
  // The active chart's pens keep slots 1 and 2; the samples run in time order, 09:00 first.
  EXPECT_EQ(record->Tag[0], "T1");
  ExpectValues(record->Values[0], {kNo, kNo, kNo, 1.5f, 2.5f, kNo, 4.5f, 5.5f});
  ExpectValues(record->Values[2], {-1.25f, -2.25f, -3.25f, kNo, kNo, kNo, kNo, kNo});
  std::vector<double> joined = Times(At(9, 0, 0), 5, 3);
  for (double t : Times(At(10, 0, 0), 5, 5)) joined.push_back(t);
  for (int j = 0; j < 4; ++j) ExpectTimes(record->Times[j], joined);
  EXPECT_DOUBLE_EQ(record->FirstTime, At(9, 0, 0));
  EXPECT_NEAR(record->LastTime, At(10, 0, 20), 1e-9);
}

TEST(CombineBuilders, AShortPenKeepsItsTimesInOrder) {
  // A collected record: slot 2 is stored every other interval and has two samples where slot 1 has
  // four; its fillers outnumber the other chart's times.
  Device one = Record(At(10, 0, 0), 5, {{1, "A", {1, 2, 3, 4}}, {2, "B", {9, 8}}});
  for (int i = 0; i < 2; ++i) one.Times[1][i] = At(10, 0, 10 * i);
  const Device other = Record(At(11, 0, 0), 5, {{1, "C", {5, 6}}, {2, "D", {7}}});
  const auto record = BuildJoinedRecord(Opened(one), Opened(other), "");
  ASSERT_EQ(record->SampleCount[1], 6u);
  ExpectValues(record->Values[1], {9, 8, kNo, kNo, kNo, kNo});
  ExpectTimes(record->Times[1], {At(10, 0, 0), At(10, 0, 10), At(11, 0, 0), At(11, 0, 5), At(11, 0, 5), At(11, 0, 5)});
  ExpectValues(record->Values[3], {kNo, kNo, kNo, kNo, kNo, 7});
  ExpectTimes(record->Times[3], {At(10, 0, 0), At(10, 0, 5), At(10, 0, 10), At(10, 0, 15), At(10, 0, 15), At(11, 0, 0)});
  // Overlay: the short pen ends early, the long ones set the count.
  const auto overlaid = BuildOverlaidRecord(Opened(one), Opened(other), "");
  ASSERT_EQ(overlaid->SampleCount[3], 4u);
  ExpectValues(overlaid->Values[1], {9, 8, kNo, kNo});
  ExpectValues(overlaid->Values[3], {7, kNo, kNo, kNo});
}

TEST(CombineBuilders, SixteenPensAtMostAndAHiddenOneLeavesFifteen) {
  const Device a = PensInSlots(8), b = PensInSlots(8, At(11, 0, 0));
  for (CombineKind kind : {CombineKind::Overlay, CombineKind::Join}) {
    const auto all = BuildCombinedRecord(kind, Opened(a), Opened(b), "");
    int pens = 0;
    for (int j = 0; j < 16; ++j) pens += all->SampleCount[j] > 0;
    EXPECT_EQ(pens, 16);
    EXPECT_EQ(all->Tag[8], "P1");  // the second chart's first pen follows the first chart's eight
    CombineSource hidden = Opened(b);
    hidden.shown[0] = false;
    const auto fifteen = BuildCombinedRecord(kind, Opened(a), hidden, "");
    EXPECT_EQ(fifteen->SampleCount[14], kind == CombineKind::Join ? 6u : 3u);
    EXPECT_EQ(fifteen->SampleCount[15], 0u);
    EXPECT_EQ(fifteen->Tag[8], "P2");
  }
  // Records the checks did not see (twelve pens of a sixteen-pen chart each): the pens past sixteen are
  // left out.
  const Device twelve = PensInSlots(12);
  const CombineSource twelvePens = AllPensShown(twelve, HistoryChartKind::Legacy);
  const auto capped = BuildOverlaidRecord(twelvePens, twelvePens, "");
  EXPECT_EQ(capped->Tag[15], "P4");
  EXPECT_EQ(capped->Values.size(), 16u);
}

TEST(CombineBuilders, ChartsWithoutPensGiveARecordWithoutSamples) {
  const Device one = FirstChart(), other = SecondChart();
  for (CombineKind kind : {CombineKind::Overlay, CombineKind::Join}) {
    const auto record = BuildCombinedRecord(kind, CombineSource{&one, {}}, CombineSource{&other, {}}, "T");
    EXPECT_EQ(record->Values.size(), 16u);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(record->SampleCount[j], 0u);
    EXPECT_EQ(record->FirstTime, 0);
  }
}

TEST(CombineBuilders, LargeRecordsAreFilledSideBySideAlike) {
  // Past 64 MiB of new arrays a few threads fill the pens; every sample must land as one thread puts it.
  constexpr uint32_t kSamples = 400'000;
  auto large = [](double start, uint32_t samples, float offset) {
    Device record;
    std::vector<uint32_t> counts(20, 0);
    for (int k = 0; k < 8; ++k) counts[k] = samples;
    AllocateStorage(record, counts, false);
    record.Interval = kSecond;
    for (int k = 0; k < 8; ++k) {
      for (uint32_t i = 0; i < samples; ++i) {
        record.Values[k][i] = offset + static_cast<float>(k * 1000 + i % 1000);
        record.Times[k][i] = start + i * kSecond;
      }
    }
    record.FirstTime = start;
    record.LastTime = record.Times[0].back();
    return record;
  };
  const Device one = large(46000.0, kSamples, 0.5f), other = large(46010.0, kSamples / 2, 0.25f);
  const auto overlaid = BuildOverlaidRecord(Opened(one), Opened(other), "");
  const auto joined = BuildJoinedRecord(Opened(one), Opened(other), "");
  const size_t n = kSamples + kSamples / 2;
  int wrong = 0;
  for (int j = 0; j < 16; ++j) {
    const Device& source = j < 8 ? one : other;
    const int k = j % 8;
    const size_t count = source.SampleCount[k];
    ASSERT_EQ(overlaid->Values[j].size(), kSamples);
    ASSERT_EQ(joined->Values[j].size(), n);
    ASSERT_EQ(joined->Times[j].size(), n);
    for (size_t i = 0; i < kSamples; ++i) {
      wrong += overlaid->Values[j][i] != (i < count ? source.Values[k][i] : kNo);
      wrong += overlaid->Times[j][i] != 46000.0 + static_cast<double>(i) * kSecond;
    }
    const size_t own = j < 8 ? 0 : kSamples;  // where the pen's own samples begin
    for (size_t i = 0; i < n; ++i) {
      const bool mine = i >= own && i < own + count;
      wrong += joined->Values[j][i] != (mine ? source.Values[k][i - own] : kNo);
      const double time = i < kSamples ? one.Times[0][i] : other.Times[0][i - kSamples];
      wrong += joined->Times[j][i] != time;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(CombineBuilders, APenKeepsItsDecimalsThroughALegacySave) {
  // 23.7 with one decimal: without its decimals the combined pen would save it as 23.
  const Device one = Record(At(10, 0, 0), 5, {{1, "T", {23.7f, 23.75f}, 1}});
  const Device other = Record(At(11, 0, 0), 5, {{3, "P", {1.234f, kNo}, 3}});
  fixture::ScratchFolder scratch;
  for (CombineKind kind : {CombineKind::Overlay, CombineKind::Join}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto record = BuildCombinedRecord(kind, Opened(one), Opened(other), "Forno");
    const std::string path = scratch.File("combined.hst");
    std::string error;
    ASSERT_TRUE(WriteLegacyHistoryFile(path, *record, &error)) << error;
    HistoryReadResult result;
    const auto read = ReadHistoryFile(path, HistoryKind::Legacy, &result);
    ASSERT_EQ(result.outcome, HistoryReadResult::kRead) << result.message;
    EXPECT_EQ(read->Title, "Forno");
    EXPECT_EQ(read->Decimals[0], 1);
    EXPECT_EQ(read->Decimals[1], 3);
    EXPECT_EQ(read->Values[0][0], 23.7f);
    EXPECT_EQ(read->Values[0][1], 23.7f);  // one decimal: 23.75 is stored as 237
    const size_t second = kind == CombineKind::Join ? 2 : 0;
    EXPECT_EQ(read->Values[1][second], 1.234f);
    EXPECT_EQ(read->Values[1][second + 1], kNo);
    EXPECT_NEAR(read->Interval, 5 * kSecond, 1e-9);
  }
}

}  // namespace
}  // namespace ostrevia
