// The history chart rules without widgets: the panel slots of both kinds, sixteen panels, the value axis
// at opening, the base pen, the sample under the cursor, the time truncation and the window's texts.
#include "viewing/history_chart.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/message_catalogue.h"
#include "base/ole_datetime.h"
#include "base/translation.h"
#include "collect/collect_texts.h"
#include "support/files.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::OleDate;

// Panels are numbered from 1 while slots and array indices count from 0, so panel n is read at
// panelSlot[n - 1]. PanelOfSlot must invert that table, with 0 kept for a slot that has no panel.
TEST(HistoryChartLayout, EveryPanelAddressesItsOwnSlotAndTheConstantLinesHaveNone) {
  const HistoryChartLayout& current = LayoutOf(HistoryChartKind::Current);
  const HistoryChartLayout& legacy = LayoutOf(HistoryChartKind::Legacy);
  EXPECT_EQ(current.seriesCount, 20);
  EXPECT_EQ(legacy.seriesCount, 16);
  for (const HistoryChartLayout* layout : {&current, &legacy}) {
    std::set<int> slots;
    for (int n = 1; n <= kHistoryPanels; ++n) {
      const int slot = layout->panelSlot[n - 1];
      // insert reports false in second when the slot is already in the set, so two panels sharing
      // one slot fail here.
      EXPECT_TRUE(slots.insert(slot).second) << "panel " << n;
      EXPECT_EQ(PanelOfSlot(*layout, slot), n);
    }
  }
  // Panels 1 to 8 sit at indices 0 to 7. The later ones skip the two indices of the constant
  // lines: panel 9 is at 10 and panel 16 at 17. The four indices left over, 8, 9, 18 and 19,
  // complete the 20 series.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(current.panelSlot[n - 1], n - 1);
  for (int n = 9; n <= 16; ++n) EXPECT_EQ(current.panelSlot[n - 1], n + 1) << "panel " << n;  // slots 11..18
  for (int slot : {8, 9, 18, 19}) EXPECT_EQ(PanelOfSlot(current, slot), 0) << slot;
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(legacy.panelSlot[n - 1], n - 1);
  // The constant-line pair shares one colour.
  EXPECT_EQ(current.colours[8], current.colours[9]);
  EXPECT_EQ(current.colours[0], 4227327u);
  EXPECT_EQ(legacy.colours[0], 33023u);
  EXPECT_EQ(legacy.colours[5], 0xC0C0C0u);  // clSilver
  // With eight panels the count takes in the slots up to the constant-line pair, 8 + 2 = 10; with
  // sixteen it is the whole series count. The legacy layout has no such pair, hence 8 and 16.
  EXPECT_EQ(CursorSlots(current, false), 10);
  EXPECT_EQ(CursorSlots(current, true), 20);
  EXPECT_EQ(CursorSlots(legacy, false), 8);
  EXPECT_EQ(CursorSlots(legacy, true), 16);
}

TEST(HistoryChartLayout, SixteenPanelsWhenASlotPastTheFirstEightPanelsHoldsASample) {
  // TFormFileOld shows slot k in panel k: from slot 9 on. TFormFile's slots 9 and 10 are the constant
  // lines without a panel: from slot 11 on. Either way a slot whose panel is one of 9 to 16 gets it.
  const struct Case {
    HistoryChartKind kind;
    int firstSlot;  // 1-based
  } cases[] = {{HistoryChartKind::Legacy, 9}, {HistoryChartKind::Current, 11}};
  for (const Case& c : cases) {
    const HistoryChartLayout& layout = LayoutOf(c.kind);
    // The loop runs one slot past the twentieth, so slot 21 checks the upper limit: samples there
    // must not bring up sixteen panels.
    for (int slot1 = 1; slot1 <= 21; ++slot1) {
      SCOPED_TRACE(testing::Message() << (c.kind == HistoryChartKind::Legacy ? "TFormFileOld" : "TFormFile")
                                      << " slot " << slot1);
      // A fresh record for each slot leaves the slot under test as the one given samples, so the
      // answer can't come from an earlier round.
      Device record;
      record.SampleCount[slot1 - 1] = 3;
      const bool sixteen = NeedsSixteenPanels(record, c.kind);
      EXPECT_EQ(sixteen, slot1 >= c.firstSlot && slot1 <= 20);
      // This holds in one direction only. Slots 19 and 20 of the current kind have no panel, and
      // neither do 17 to 20 of the legacy kind, yet samples in them still ask for sixteen panels.
      if (PanelOfSlot(layout, slot1 - 1) > 8) {
        EXPECT_TRUE(sixteen);
      }
    }
    EXPECT_FALSE(NeedsSixteenPanels(Device{}, c.kind));
  }
}

// The expected margin is a tenth of the span at each end: 10 to 20 spans 10 and opens at 9 to 21.
// A span of zero gets 2 on each side instead, so a flat 25 opens at 23 to 27. With no values the
// axis is the one a flat 0 would get.
TEST(HistoryChartRules, ValueAxisAtOpening) {
  struct Case {
    const char* name;
    std::vector<float> values;
    double low, high;
  };
  const Case cases[] = {
      {"flat 25", {25, 25, 25}, 23.0, 27.0},
      {"10 to 20", {10, 20, 15}, 9.0, 21.0},
      {"negative", {-50, -10}, -54.0, -6.0},
      // All above the starting minimum: 9999 stays the low end.
      {"above 9999", {12000, 11000}, 9999 - 200.1f, 12000 + 200.1f},
      // All below the starting maximum: -1999 stays the high end.
      {"below -1999", {-3000}, -3000 - 100.1f, -1999 + 100.1f},
      {"nothing plotted", {}, -2.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningValueRange range;
    for (float v : c.values) range.Add(v);
    const AxisRange axis = OpeningValueAxis(range);
    // The tolerance absorbs the float rounding in margins such as 200.1f, which have no exact
    // binary form.
    EXPECT_NEAR(axis.Min, c.low, 1e-3);
    EXPECT_NEAR(axis.Max, c.high, 1e-3);
    // An axis of no height could not be drawn on, so the low end must stay strictly below the high
    // end even for flat or missing data.
    EXPECT_LT(axis.Min, axis.Max);
  }
}

// A tie goes to the last shown slot if that slot holds the smallest multiplier, otherwise to the
// first shown slot that does. So {1, 2, 1} gives 2, while {1, 1, 2, 3} gives 0. Only the first
// `slots` entries count: {5, 5, 1} with 2 slots ties at 5 and gives 1.
TEST(HistoryChartRules, BasePenIsTheShownSlotWithTheSmallestMultiplier) {
  struct Case {
    const char* name;
    std::vector<bool> shown;
    std::vector<int16_t> multipliers;
    int slots;
    std::optional<int> base;
  };
  const Case cases[] = {
      {"smallest wins", {true, true, true}, {3, 1, 2}, 3, 1},
      {"hidden smaller is skipped", {true, false, true}, {3, 1, 2}, 3, 2},
      {"tie: the last shown slot holds it", {true, true, true}, {1, 2, 1}, 3, 2},
      {"tie: the last shown slot does not hold it", {true, true, true, true}, {1, 1, 2, 3}, 4, 0},
      {"tie among hidden and shown", {true, true, false, true}, {2, 1, 1, 1}, 4, 3},
      {"outside the slots looked at", {true, true, true}, {5, 5, 1}, 2, 1},
      {"nothing shown", {false, false}, {1, 1}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // vector<bool> packs its flags into bits and can't hand out a pointer to them, so they are
    // copied to one char each. The copy has to outlive the span made from it.
    std::vector<char> shown(c.shown.begin(), c.shown.end());
    const std::span<const bool> s(reinterpret_cast<const bool*>(shown.data()), shown.size());
    EXPECT_EQ(FindBasePen(s, c.multipliers, c.slots), c.base);
  }
}

// The caller passes indices with time(first) <= v <= time(last), and the result is the lower end
// of the final bracket. An exact hit can therefore land on either side: 20 gives 1, from the
// bracket 20 to 30, but 40 gives 2, from 30 to 40.
TEST(HistoryChartRules, FindSampleIndexGivesTheSampleAtOrBeforeTheTime) {
  const std::vector<double> times = {10, 20, 30, 40, 50};
  // at() checks its index, so a search that strays outside the samples throws instead of reading
  // past them.
  const auto at = [&](size_t i) { return times.at(i); };
  struct Case {
    double v;
    size_t first, last;
    std::optional<size_t> index;
  };
  const Case cases[] = {
      {10, 0, 4, 0}, {15, 0, 4, 0}, {20, 0, 4, 1}, {39.5, 0, 4, 2}, {50, 0, 4, 3}, {45, 0, 4, 3},
      // A time equal to a sample's may bracket it from below: time(2) <= 40 <= time(3).
      {40, 0, 4, 2},
      {30, 2, 2, 2},  // the ends meet
      // Outside the bracket the caller promised: below it the search narrows to the first index, above
      // it there is no result (rather than a search that never ends).
      {35, 3, 4, 3},
      {55, 3, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(FindSampleIndex(at, c.v, c.first, c.last), c.index);
  }
  // Equal times: one of them.
  const std::vector<double> flat = {5, 5, 5, 6};
  const auto flatAt = [&](size_t i) { return flat.at(i); };
  const auto i = FindSampleIndex(flatAt, 5.0, 0, 3);
  ASSERT_TRUE(i.has_value());
  // Which of the equal samples comes back is left open, so the time found is compared and not the
  // index.
  EXPECT_EQ(flat[*i], 5);
  // A long run, every second: every time finds a bracket.
  std::vector<double> run(100000);
  // Each time equals its own index, which makes the expected position of any value plain to see.
  for (size_t k = 0; k < run.size(); ++k) run[k] = static_cast<double>(k);
  const auto runAt = [&](size_t k) { return run[k]; };
  for (double v : {0.0, 1.0, 4095.0, 4095.5, 65536.0, 99998.0, 99999.0}) {
    const auto k = FindSampleIndex(runAt, v, 0, run.size() - 1);
    ASSERT_TRUE(k.has_value()) << v;
    EXPECT_LE(run[*k], v);
    // The upper neighbour is clamped because a search for the last time, 99999, may return the
    // last index, which has none after it.
    EXPECT_LE(v, run[std::min(*k + 1, run.size() - 1)]);
  }
  // FindExactTime takes the number of samples, whereas FindSampleIndex takes the last index. It
  // accepts equality only, so 4095.5 finds nothing although it lies between two samples.
  EXPECT_EQ(FindExactTime(runAt, 4095.0, run.size()), 4095u);
  EXPECT_EQ(FindExactTime(runAt, 4095.5, run.size()), std::nullopt);
}

// The two lookups differ outside the recorded span. CursorSampleIndex gives nothing before the
// first or after the last time, while NearestSampleIndex settles on the end sample.
TEST(HistoryChartRules, CursorsFindTheSampleAtOrBeforeAndTheNearestOne) {
  const std::vector<double> times = {OleDate(2026, 12, 30, 10, 0, 0), OleDate(2026, 12, 30, 10, 1, 0),
                                     OleDate(2026, 12, 30, 10, 2, 0), OleDate(2026, 12, 30, 10, 2, 0),
                                     OleDate(2026, 12, 30, 10, 3, 0)};
  auto timeAt = [&](size_t i) { return times[i]; };
  auto at = [](int m, int s, int ms = 0) { return OleDate(2026, 12, 30, 10, m, s, ms); };
  const struct {
    double x;
    std::optional<size_t> atOrBefore, nearest;
  } cases[] = {
      {at(0, 0), 0, 0},
      {at(0, 30), 0, 0},        // a tie: the earlier one
      {at(0, 31), 0, 1},
      {at(1, 0, 900), 1, 1},    // the cursor's own second
      {at(2, 10), 3, 3},        // the later of two equal times
      {at(3, 0), 4, 4},
      {at(3, 0, 500), std::nullopt, 4},  // past the last time
      {OleDate(2026, 12, 30, 9, 59, 59), std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TimeToText(c.x));
    EXPECT_EQ(CursorSampleIndex(timeAt, times.size(), c.x), c.atOrBefore);
    EXPECT_EQ(NearestSampleIndex(timeAt, times.size(), c.x), c.nearest);
  }
  // The count alone decides here: timeAt could still deliver a sample, but with a count of 0 both
  // lookups must give nothing.
  EXPECT_EQ(CursorSampleIndex(timeAt, 0, at(0, 0)), std::nullopt);
  EXPECT_EQ(NearestSampleIndex(timeAt, 0, at(0, 0)), std::nullopt);
}

TEST(HistoryChartTexts, CursorTimesSpanAndDifferences) {
  const double a = OleDate(2026, 12, 30, 10, 2, 0);
  // OLE dates count in days, so a second is 1/86400.
  const double second = 1.0 / 86400;
  EXPECT_EQ(CursorTimesText(a, a + 300 * second), "A: 30/12/2026 10:02:00   B: 30/12/2026 10:07:00   Δt: 00:05:00");
  EXPECT_EQ(CursorTimesText(a, std::nullopt), "A: 30/12/2026 10:02:00   B: ----   Δt: ----");
  EXPECT_EQ(CursorTimesText(std::nullopt, OleDate(2027, 1, 1)), "A: ----   B: 01/01/2027 00:00:00   Δt: ----");
  const struct {
    double seconds;
    const char* text;
  } spans[] = {
      {0, "00:00:00"},          {59.4, "00:00:59"},         {59.5, "00:01:00"},
      {-30, "-00:00:30"},       {3 * 3600 + 61, "03:01:01"}, {86400, "1 dia 00:00:00"},
      {2 * 86400 + 7200, "2 dias 02:00:00"}, {-86400 - 1, "-1 dia 00:00:01"},
  };
  // Spans are rounded to the nearest second before they are split, so 59.5 s carries into a full
  // minute. The sign stands once in front and the rest is the magnitude: -86401 s reads "-1 dia
  // 00:00:01".
  for (const auto& s : spans) EXPECT_EQ(CursorSpanText(s.seconds * second), s.text) << s.seconds;
  EXPECT_EQ(CursorValueText(12.345, 2), "12.35");  // printf's rounding, as the panels show it
  EXPECT_EQ(CursorValueText(std::nullopt, 2), "----");
  // The difference is the second value minus the first: 10.0 - 12.5 = -2.5. If either value is
  // missing the text is dashes.
  EXPECT_EQ(CursorDifferenceText(12.5, 10.0, 1), "-2.5");
  EXPECT_EQ(CursorDifferenceText(10.0, 10.04, 1), "0.0");
  EXPECT_EQ(CursorDifferenceText(10.04, 10.0, 1), "0.0");  // no "-0.0"
  EXPECT_EQ(CursorDifferenceText(10.0, std::nullopt, 1), "----");
  EXPECT_EQ(CursorDifferenceText(std::nullopt, 1.0, 0), "----");
}

// The fraction is cut, not rounded: rounding 23:59:59.999 would move it to the next day. A time
// already on a whole second must not slip back to the one before.
TEST(HistoryChartRules, TimesAreTruncatedToTheirWholeSecond) {
  struct Case {
    double t, expected;
  };
  const Case cases[] = {
      {OleDate(2026, 12, 30, 10, 0, 0, 750), OleDate(2026, 12, 30, 10, 0, 0)},
      {OleDate(2026, 12, 30, 10, 0, 0), OleDate(2026, 12, 30, 10, 0, 0)},
      {OleDate(2026, 12, 30, 23, 59, 59, 999), OleDate(2026, 12, 30, 23, 59, 59)},
      {0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // The tolerance is in days, about 0.09 ms, so a leftover millisecond would still be noticed.
    EXPECT_NEAR(TruncateToSecond(c.t), c.expected, 1e-9);
  }
}

TEST(HistoryChartTexts, StatusFootPanelsAndCaptions) {
  const MessageTable texts(HistoryChartBuiltInTexts());
  EXPECT_EQ(texts.Size(), kHistoryChartTextCount);
  // The tenths are cut too: 760 ms shows as .7, where rounding would give .8. A date of 0 stands
  // for no date and shows question marks.
  EXPECT_EQ(StatusDateText(texts, OleDate(2026, 12, 30, 10, 5, 7, 760)), "Data: 30/12/2026 10:05:07.7");
  EXPECT_EQ(StatusDateText(texts, 0), "Data: ???");
  EXPECT_EQ(BaseIntervalText(texts, 42), "Nº Intervalo Base: 42");
  EXPECT_EQ(FootText(texts, OleDate(2026, 1, 2, 3, 4, 5), OleDate(2026, 1, 3)),
            "1ª aq.: 02/01/2026 03:04:05   Última aq.: 03/01/2026 00:00:00");
  // Channel and collection indices count from 0 but are shown from 1, so index 2 reads "Canal 3".
  // The numbered caption is used only when the collection has no name.
  EXPECT_EQ(LoadingText(texts, 2), "Carregando dados do Canal 3 no gráfico");
  EXPECT_EQ(CollectionCaption(texts, "", 1), "Coleta  2");
  EXPECT_EQ(CollectionCaption(texts, "Forno 3", 1), "Forno 3");
  const struct {
    double value;
    int decimals;
    const char* text;
  } values[] = {{25.46, 0, "25"}, {25.46, 1, "25.5"}, {25.46, 2, "25.46"}, {25.4567, 3, "25.457"}, {-1.5, 1, "-1.5"}};
  for (const auto& v : values) EXPECT_EQ(PanelValueText(v.value, v.decimals), v.text);
  for (uint8_t d : {0, 1, 2}) EXPECT_EQ(PanelDecimalsOf(d), d);
  // Any setting above 2 means three decimals, so even 255 yields a usable precision.
  for (uint8_t d : {3, 4, 9, 255}) EXPECT_EQ(PanelDecimalsOf(d), 3);
}

TEST(HistoryChartTexts, TakenFromTheTranslationWithTheCollectionMessages) {
  fixture::ScratchFolder scratch;
  // The list must reach past 248, the highest line filled below, because lines[line] does no
  // bounds check.
  std::vector<std::string> lines(260, "");
  const std::pair<int, const char*> given[] = {
      {130, "Collecting ..."}, {131, "Collection"}, {132, "Error"},    {133, "Chart file"}, {134, "Loading channel"},
      {135, "into the chart"}, {136, "1st acq."},   {137, "Last acq."}, {127, "Date"},       {129, "Base interval"},
      {126, "Date: --"},       {237, "R1"},         {238, "R2"},        {240, "R3"},         {190, "R4"},
      {239, "R5"},             {241, "L1"},         {248, "L8"}};
  for (const auto& [line, text] : given) lines[line] = text;
  fixture::WriteTranslation(scratch.File("Language.trl"), lines);
  TranslationList translation;
  ASSERT_TRUE(translation.Load(scratch.File("Language.trl")));

  MessageTable texts(HistoryChartBuiltInTexts());
  // The table starts with the built-in texts and the translation overwrites entries in place, so
  // an entry it doesn't cover, such as texts[10], keeps its built-in wording.
  TranslateHistoryChartTexts(translation, texts);
  EXPECT_EQ(texts[kTextCollecting], "Collecting ...");
  EXPECT_EQ(texts[kTextProgressCaption], "Chart file");
  EXPECT_EQ(LoadingText(texts, 0), "Loading channel 1 into the chart");
  EXPECT_EQ(StatusDateText(texts, 0), "Date: ???");
  EXPECT_EQ(BaseIntervalText(texts, 1), "Base interval: 1");
  EXPECT_EQ(texts[10], "°C");  // not translated
  EXPECT_EQ(TranslatedNumberLabel(translation), "Base interval:");
  EXPECT_EQ(TranslatedDateLabel(translation), "Date: --");

  const CollectTexts collect = HistoryCollectTexts(translation, texts);
  EXPECT_EQ(CollectFailureMessage(collect, 3, 8), "R3\nError: L8");
  EXPECT_EQ(CollectFailureMessage(collect, 4, 1), "R4\nError: L1");
  // Error 0 has no text of its own, so the line ends after the colon. Code 7 keeps its built-in
  // message even with a translation loaded and carries no error line at all.
  EXPECT_EQ(CollectFailureMessage(collect, 5, 0), "R5\nError: ");
  EXPECT_EQ(CollectFailureMessage(collect, 7, 1), "Relógio não localizado!");

  // A list that was never loaded gives no label, and the collection messages fall back to the
  // built-in ones.
  const TranslationList none;
  EXPECT_EQ(TranslatedNumberLabel(none), std::nullopt);
  const CollectTexts builtIn = HistoryCollectTexts(none, MessageTable(HistoryChartBuiltInTexts()));
  EXPECT_EQ(CollectFailureMessage(builtIn, 1, 8), "Erro na leitura da 1ª parte da configuração!\nErro: Timeout");
}

}  // namespace
}  // namespace ostrevia
