/*
 * Works out what a history chart shows, without touching a widget. Two constant layouts map record
 * slots to series, colours and panels, and a caller passes the layout it got from LayoutOf back to
 * the slot functions, so both window kinds share one set of rules. The texts are read from a
 * MessageTable that starts with the built-in wording and can be overwritten from a loaded
 * translation. The functions keep no state between calls.
 */
#include "viewing/history_chart.h"

#include <algorithm>
#include <cstdio>

#include "base/message_catalogue.h"
#include "base/number_text.h"
#include "base/ole_datetime.h"
#include "base/translation.h"
#include "collect/collect_texts.h"
#include "history/history_report.h"

namespace ostrevia {
namespace {

// The design colours of the platform's named colours (TColor, 0x00BBGGRR).
constexpr TColor clBlack = 0x000000, clNavy = 0x800000, clOlive = 0x008080, clPurple = 0x800080,
                 clTeal = 0x808000, clGray = 0x808080, clSilver = 0xC0C0C0, clLime = 0x00FF00,
                 clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00;

// The last two numbers are slot counts, not panel counts. With eight panels the read-out still
// covers ten slots, so slots 8 and 9 (0-based) can supply the base pen although no panel shows
// them.
const HistoryChartLayout kCurrentLayout{
    HistoryChartKind::Current,
    kCurrentSeries,
    {4227327, clBlue, clLime, clYellow, clAqua, clNavy, clFuchsia, 4210816, 12615680, 12615680, clGray, 4210816,
     clBlack, 8421631, clPurple, clOlive, 8421631, clGray, 12615680, 12615680},
    {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17},
    20,
    10,
};

// The four trailing zeros only fill the array: seriesCount is 16, so loops bounded by it stop
// before them.
const HistoryChartLayout kLegacyLayout{
    HistoryChartKind::Legacy,
    kLegacySeries,
    {33023, clBlue, clLime, clYellow, clAqua, clSilver, clFuchsia, clTeal, 4227072, 4210816, clGray, 4210816, clBlack,
     16744448, 16711808, clOlive, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    16,
    8,
};

// Each pair is a text index and its translation line. Texts 10 to 12 have no pair and keep their
// built-in wording.
constexpr MessageLine kTextLines[] = {{kTextCollecting, 130},  {kTextCollection, 131},    {kTextError, 132},
                                      {kTextProgressCaption, 133}, {kTextLoadingChannel, 134}, {kTextInChart, 135},
                                      {kTextFirstAcq, 136},    {kTextLastAcq, 137},       {kTextDate, 127},
                                      {kTextBaseInterval, 129}};

std::string TimeStamp(double t) { return DateToText(t) + " " + TimeToText(t); }

}  // namespace

const HistoryChartLayout& LayoutOf(HistoryChartKind kind) {
  return kind == HistoryChartKind::Current ? kCurrentLayout : kLegacyLayout;
}

// Turns the 0-based slot into a 1-based panel, which leaves 0 free for "none". In the current
// layout slot 10 is found at n = 8 and gives panel 9, while slot 8 is not found and gives 0.
int PanelOfSlot(const HistoryChartLayout& layout, int slot) {
  for (int n = 0; n < kHistoryPanels; ++n)
    if (layout.panelSlot[n] == slot) return n + 1;
  return 0;
}

int CursorSlots(const HistoryChartLayout& layout, bool sixteenPanels) {
  return sixteenPanels ? layout.cursorSlotsSixteen : layout.cursorSlotsEight;
}

bool NeedsSixteenPanels(const Device& record, HistoryChartKind kind) {
  return SixteenPanels(record, kind == HistoryChartKind::Legacy ? HistoryKind::Legacy : HistoryKind::Current);
}

uint8_t PanelDecimalsOf(uint8_t decimals) { return decimals <= 2 ? decimals : 3; }

// Adds a tenth of the span at each end: values from 10 to 20 give 9 to 21. A flat line at 5 has no
// span to widen, so it gets 3 to 7 and the axis keeps a height.
AxisRange OpeningValueAxis(const RunningValueRange& range) {
  if (!range.Any) return {-2.0, 2.0};
  const float t = (range.Max - range.Min) * 0.1f;
  float high = range.Max + t;
  float low = range.Min - t;
  if (high == low) {
    high += 2;
    low -= 2;
  }
  return {low, high};
}

std::optional<int> FindBasePen(std::span<const bool> shown, std::span<const int16_t> multipliers, int slotCount) {
  // Neither span may be read past its end, whatever slotCount asks for.
  slotCount = std::min<int>(slotCount, static_cast<int>(std::min(shown.size(), multipliers.size())));
  std::optional<int> lowest, highestShown;
  for (int s = 0; s < slotCount; ++s) {
    if (!shown[s]) continue;
    highestShown = s;
    // The strict comparison keeps the lowest-numbered slot on a tie. With all pens shown,
    // multipliers {2, 1, 1} give lowest = 1 and highestShown = 2, which are equal, so slot 2 wins;
    // {1, 2, 1, 4} gives slot 0.
    if (!lowest || multipliers[s] < multipliers[*lowest]) lowest = s;
  }
  if (!lowest) return std::nullopt;
  if (multipliers[*highestShown] == multipliers[*lowest]) return highestShown;
  return lowest;
}

std::vector<std::string> HistoryChartBuiltInTexts() {
  // The order must follow HistoryChartText, since the texts are looked up by position.
  return {"Efetuando coleta ...", "Coleta ", "Erro", "Arquivo gráfico", "Carregando dados do Canal", "no gráfico",
          "1ª aq.", "Última aq.", "Data", "Nº Intervalo Base", "°C", "°F", ""};
}

void TranslateHistoryChartTexts(const TranslationList& translation, MessageTable& table) {
  if (!translation.Loaded()) return;
  TranslationPass pass(translation);
  pass.Apply(kTextLines, table);
}

CollectTexts HistoryCollectTexts(const TranslationList& translation, const MessageTable& table) {
  CollectTexts texts = DefaultCollectTexts();
  // Set before the Loaded check, so the window's own error word is used without a translation too.
  texts.error = table[kTextError];
  if (!translation.Loaded()) return texts;
  constexpr int kResultLines[] = {0, 237, 238, 240, 190, 239};
  for (int code = 1; code <= 5; ++code)
    if (const std::string* line = translation.Line(kResultLines[code])) texts.results[code] = *line;
  for (int status = 1; status <= 8; ++status)
    if (const std::string* line = translation.Line(240 + status)) texts.linkErrors[status] = *line;
  return texts;
}

std::optional<std::string> TranslatedNumberLabel(const TranslationList& translation) {
  if (!translation.Loaded()) return std::nullopt;
  const std::string* line = translation.Line(129);
  if (!line) return std::nullopt;
  return *line + ":";
}

std::optional<std::string> TranslatedDateLabel(const TranslationList& translation) {
  if (!translation.Loaded()) return std::nullopt;
  const std::string* line = translation.Line(126);
  if (!line) return std::nullopt;
  return *line;
}

std::string LoadingText(const MessageTable& texts, int slot) {
  return texts[kTextLoadingChannel] + " " + std::to_string(slot + 1) + " " + texts[kTextInChart];
}

std::string FootText(const MessageTable& texts, double first, double last) {
  return texts[kTextFirstAcq] + ": " + TimeStamp(first) + "   " + texts[kTextLastAcq] + ": " + TimeStamp(last);
}

std::string StatusDateText(const MessageTable& texts, double x) {
  if (x == 0) return texts[kTextDate] + ": ???";
  const DateTimeFields f = DecodeDateTime(x);
  char text[96];
  // The tenth is cut, not rounded: 987 ms prints as 9.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d.%d", f.day, f.month, f.year, f.hour, f.minute,
                f.second, f.millisecond / 100);
  return texts[kTextDate] + ": " + text;
}

std::string BaseIntervalText(const MessageTable& texts, size_t index) {
  return texts[kTextBaseInterval] + ": " + std::to_string(index);
}

std::string PanelValueText(double value, int decimals) { return FixedText(value, std::clamp(decimals, 0, 3)); }

std::string CursorSpanText(double span) {
  // Rounding to whole milliseconds first removes the binary error of a day fraction. A span of 1.5
  // gives 129600000 ms, then 129600 s, and prints "1 dia 12:00:00".
  auto ms = static_cast<int64_t>(std::nearbyint(span * 86400000.0));
  std::string text;
  // The sign is written first, so that the divisions below work on a non-negative number.
  if (ms < 0) {
    text = "-";
    ms = -ms;
  }
  int64_t seconds = (ms + 500) / 1000;
  const int64_t days = seconds / 86400;
  seconds %= 86400;
  if (days > 0) text += std::to_string(days) + (days == 1 ? " dia " : " dias ");
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text + clock;
}

std::string CursorTimesText(std::optional<double> a, std::optional<double> b) {
  auto stamp = [](std::optional<double> t) { return t ? DateToText(*t) + " " + TimeToText(*t) : std::string("----"); };
  return "A: " + stamp(a) + "   B: " + stamp(b) + "   Δt: " + (a && b ? CursorSpanText(*b - *a) : std::string("----"));
}

std::string CursorValueText(std::optional<double> value, int decimals) {
  return value ? PanelValueText(*value, decimals) : std::string("----");
}

std::string CursorDifferenceText(std::optional<double> a, std::optional<double> b, int decimals) {
  if (!a || !b) return "----";
  std::string text = PanelValueText(*b - *a, decimals);
  // "-0.00" holds nothing but these characters and loses its sign; "-0.01" has a 1 and keeps it.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string CollectionCaption(const MessageTable& texts, const std::string& title, int historyChartCount) {
  if (!title.empty()) return title;
  // The window asks for its caption before it reports itself opened to the host, hence the + 1.
  return texts[kTextCollection] + " " + std::to_string(historyChartCount + 1);
}

}  // namespace ostrevia
