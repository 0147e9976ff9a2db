/*
 * Builds the readings list's content from history charts: one workbook sheet per chart, the
 * information text, and the decision which list command applies. OpenedChart prepares a chart's
 * shown pens and time ranges, FillSheet turns that into columns and rows, and AddChartSheets puts
 * the sheets into the workbook and passes on the messages. A sheet is tied to its chart by the
 * full caption kept in its first cell, which ChartsWithoutSheet later compares with the open
 * captions. A sample index means the same row for every pen, so one pen's times serve the whole
 * sheet.
 */
#include "viewing/readings_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/number_text.h"
#include "base/ole_datetime.h"
#include "base/translation.h"
#include "devices/driver_interface.h"

namespace ostrevia {
namespace {

// Pairs each text of the table with the number of its translation line. The dash line and the two
// temperature units have no entry here, so this pass leaves them as they are.
constexpr MessageLine kTextLines[] = {
    {kListDate, 127},         {kListTime, 196},       {kListPen, 144},          {kListTitle, 138},
    {kListFileName, 197},     {kListFirstAcq, 198},   {kListLastAcq, 199},      {kListBaseIntervals, 200},
    {kListSeconds, 201},      {kListBaseInterval, 202}, {kListSerial, 203},     {kListFirmware, 204},
    {kListPenHeader, 205},    {kListTooManyRows, 261}, {kListAttention, 163},   {kListNoAcquisitions, 278},
    {kListOtherKind, 299}};
constexpr int kCaptionLine = 195;

// The input types' fixed ranges, by code 0 to 8 (codes 9 to 17 repeat them): low and high in °C, in °F.
struct SensorRange {
  int lowC, highC, lowF, highF;
};
constexpr SensorRange kSensorRanges[9] = {
    {-110, 760, -166, 1400}, {-150, 1370, -238, 2498}, {-160, 400, -256, 752},
    {-90, 720, -130, 1328},  {-150, 1300, -238, 2372}, {0, 1760, 32, 3200},
    {0, 1760, 32, 3200},     {100, 1820, 212, 3308},   {-2000, 5300, -3280, 9860}};
// Types from this code on take their limits and unit from the record instead of the table above.
constexpr uint16_t kFirstStoredLimitType = 18;

// Writes exactly two digits, the last two of a non-negative number: 7 gives "07".
void AppendTwo(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

// "%02d/%02d/%04d" and "%02d:%02d:%02d.%01d" (tenths of the milliseconds).
void DateCell(std::string& out, const DateTimeFields& f) {
  out.clear();
  AppendTwo(out, f.day);
  out += '/';
  AppendTwo(out, f.month);
  out += '/';
  char year[16];
  std::snprintf(year, sizeof year, "%04d", f.year);
  out += year;
}

void TimeCell(std::string& out, const DateTimeFields& f) {
  out.clear();
  AppendTwo(out, f.hour);
  out += ':';
  AppendTwo(out, f.minute);
  out += ':';
  AppendTwo(out, f.second);
  out += '.';
  // Cut, not rounded: 987 ms gives 9, so a time never runs ahead to the next second.
  out += static_cast<char>('0' + f.millisecond / 100);
}

// "%.0f" ... "%.3f" of the value.
void ValueCell(std::string& out, float value, int decimals) { out = FixedText(value, decimals); }

// "%.0f" of an alarm state.
void AlarmCell(std::string& out, float state) {
  if (state == 0.0f) {
    out = "0";
  } else if (state == 1.0f) {
    out = "1";
  } else if (state == -1.0f) {
    out = "-1";
  } else {
    ValueCell(out, state, 0);
  }
}

// UTF-8: the first `count` characters, and padding to `width` characters as "%-Ns" pads bytes.
size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "Número" has 7 bytes but
  // 6 characters.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string FirstCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls on the first byte of the next character, so a multi-byte letter is never
      // split.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

// A text already at or over the width is returned whole, not shortened, and then pushes the rest
// of its line to the right.
std::string PaddedLeft(const std::string& text, size_t width) {
  const size_t n = CharacterCount(text);
  return n >= width ? text : text + std::string(width - n, ' ');
}


std::string IntervalText(double interval, const MessageTable& texts) {
  const DateTimeFields f = DecodeDateTime(interval);
  const int tenths = f.millisecond / 100;
  char buffer[64];
  // The largest unit that is not zero leads without padding, and the smaller ones after it take
  // two digits. An interval of 90.5 seconds gives "1min30.5" and half a second gives "0.5", each
  // followed by the seconds text.
  if (f.hour != 0) std::snprintf(buffer, sizeof buffer, "%dh%02dmin%02d.%01d", f.hour, f.minute, f.second, tenths);
  else if (f.minute != 0) std::snprintf(buffer, sizeof buffer, "%dmin%02d.%01d", f.minute, f.second, tenths);
  else if (f.second != 0) std::snprintf(buffer, sizeof buffer, "%d.%01d", f.second, tenths);
  else std::snprintf(buffer, sizeof buffer, "0.%01d", tenths);
  return buffer + texts[kListSeconds];
}

// The number of pen slots that may be read: the record's value arrays, but no more than
// kCurrentSeries even if the record holds more.
int ValueArrays(const Device& record) { return std::min<int>(static_cast<int>(record.Values.size()), kCurrentSeries); }

}  // namespace

std::vector<std::string> ReadingsListBuiltInTexts() {
  return {"Data",
          "Hora",
          "Pena",
          "Título",
          "Nome do Arquivo",
          "Primeira Aquisição",
          "Última Aquisição",
          "Número de Intervalos Base",
          "seg",
          "Intervalo Base entre Aquisições",
          "Número de Série",
          "Versão de Firmware",
          "Pena Tipo de Entrada  TAG      Unid.Eng Multipl. Lim.Inf. Lim.Sup.",
          "---  ---------------  -------- -------- -------  -------  -------",
          "Não é possível apresentar todas as aquisições do intervalo selecionado no gráfico.",
          "Atenção",
          "ºC",
          "ºF",
          "O intervalo selecionado no gráfico não possui aquisições.",
          "Os arquivos abertos são de versões diferentes. Nem todas as tabelas de dados podem ser apresentadas na "
          "mesma janela."};
}

void TranslateReadingsListTexts(const TranslationList& translation, MessageTable& table) {
  if (!translation.Loaded()) return;
  TranslationPass pass(translation);
  pass.Apply(kTextLines, table);
}

// The built-in caption is used both when no translation is loaded and when the loaded one lacks
// this line.
std::string ReadingsListCaption(const TranslationList& translation) {
  if (translation.Loaded())
    if (const std::string* line = translation.Line(kCaptionLine)) return *line;
  return kReadingsListCaption;
}

// Joins the time spans of the shown pens that have at least one value. When it returns false,
// `range` is left untouched; OpenedChart relies on this to keep the record's own first and last
// time.
bool PlottedTimeRange(const Device& record, std::span<const bool> shown, AxisRange& range) {
  bool any = false;
  const int arrays = std::min<int>(ValueArrays(record), static_cast<int>(shown.size()));
  for (int s = 0; s < arrays; ++s) {
    if (!shown[s]) continue;
    const std::vector<float>& values = record.Values[s];
    const std::vector<double>& times = record.Times[s];
    // The count and both arrays may disagree, so the smallest of the three limits the reading.
    const size_t n = std::min<size_t>({record.SampleCount[s], values.size(), times.size()});
    // Times ascend: the first and the last sample with a value are the ends.
    size_t first = 0;
    while (first < n && values[first] == kNoValue) ++first;
    if (first == n) continue;
    // No lower bound is needed in this search, since values[first] is known to hold a value and
    // stops it.
    size_t last = n - 1;
    while (values[last] == kNoValue) --last;
    const double lo = TruncateToSecond(times[first]), hi = TruncateToSecond(times[last]);
    // The first pen found replaces what the caller passed in; later pens can only widen it.
    if (!any) range = {lo, hi};
    range.Min = std::min(range.Min, lo);
    range.Max = std::max(range.Max, hi);
    any = true;
  }
  return any;
}

ListedChart OpenedChart(const Device& record, HistoryChartKind kind, std::string caption) {
  ListedChart chart;
  chart.Caption = std::move(caption);
  // Only the address is kept, so the record must outlive the chart and must not move while the
  // chart is in use.
  chart.Record = &record;
  chart.Kind = kind;
  chart.SixteenPanels = NeedsSixteenPanels(record, kind);
  const int series = LayoutOf(kind).seriesCount;
  for (int s = 0; s < series; ++s) chart.Shown[s] = HasValueArray(record, s);
  AxisRange data{record.FirstTime, record.LastTime};
  PlottedTimeRange(record, std::span<const bool>(chart.Shown.data(), series), data);
  chart.Data = data;
  chart.View = data;
  // A record with a single instant has no width to show, so its view opens one second to each side
  // of data.Min. Data itself keeps the true range.
  if (!(chart.View.Max > chart.View.Min)) chart.View = {data.Min - kOneSecond, data.Min + kOneSecond};
  return chart;
}

int ListSlotRange(ReadingsListKind kind, bool sixteenPanels) {
  if (kind == ReadingsListKind::Current) return sixteenPanels ? 20 : 10;
  return sixteenPanels ? 16 : 8;
}

// Both separators count, so a full path gives its file name. A caption without a separator is used
// whole, and one ending in a separator gives an empty name.
std::string SheetNameOf(const std::string& caption) {
  const size_t cut = caption.find_last_of("\\/");
  return cut == std::string::npos ? caption : caption.substr(cut + 1);
}

// The whole caption, which FillSheet stores in the first cell. The sheet's name would not do as a
// key, since files of the same name in different folders share it.
std::string SheetKey(const WorkbookSheet& sheet) {
  return sheet.RowCount > 0 && sheet.ColumnCount > 0 ? sheet.Cell(0, 0) : std::string();
}

std::string ListMessageTime(double t) {
  const DateTimeFields f = DecodeDateTime(t);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d.%d", f.day, f.month, f.year, f.hour, f.minute,
                f.second, f.millisecond / 100);
  return buffer;
}

// Fills one sheet in stages: choose the pen whose times lead, narrow the samples to the view, cap
// the row count, lay out the columns, then write the rows. Columns is set before any early return,
// so it is valid even when Filled stays false. Messages are only collected here; showing them is
// left to the caller.
SheetFill FillSheet(const ListedChart& chart, ReadingsListKind kind, const MessageTable& texts) {
  SheetFill fill;
  // Stands in for a missing record, so the code below needs no null checks.
  static const Device kNoRecord;
  const Device& record = chart.Record ? *chart.Record : kNoRecord;
  const int arrays = ValueArrays(record);
  const int range = std::min(ListSlotRange(kind, chart.SixteenPanels), kCurrentSeries);
  // The bound is tested first, so slots beyond the record's arrays count as not shown whatever the
  // chart says.
  auto shown = [&](int s) { return s < arrays && chart.Shown[s]; };

  // The base slot: the first shown one, replaced by a later one with a strictly smaller multiplier.
  int base = -1;
  for (int s = 0; s < range; ++s) {
    if (!shown(s)) continue;
    // With multipliers 4, 1, 1 the second slot is chosen: 1 is smaller than 4, and the third does
    // not beat an equal value. Its times become the date and time columns.
    if (base < 0 || record.Multiplier[s] < record.Multiplier[base]) base = s;
  }
  ListedColumns& columns = fill.Columns;
  for (int s = 0; s < range; ++s) {
    columns.Shown[s] = shown(s);
    // Slots that are not shown carry the tag "0", as do those past the kind's range below.
    columns.Tags[s] = shown(s) ? record.Tag[s] : "0";
    columns.ShownPens += shown(s);
  }
  for (int s = range; s < kCurrentSeries; ++s) columns.Tags[s] = "0";

  const std::vector<double> noTimes;
  const std::vector<double>& times = base >= 0 ? record.Times[base] : noTimes;
  size_t n = base >= 0 ? std::min<size_t>(record.SampleCount[base], times.size()) : 0;

  // The rows in view: r, the first sample at or after the view's start; m, the first at or after its end.
  const AxisRange view = chart.View, data = chart.Data;
  size_t first = 0;
  // Without samples the view is not examined and no message is made; the sheet then consists of
  // its heading row alone.
  if (n > 0) {
    // The search ends at n and not at the end of the array, because times may hold more entries
    // than there are samples. It needs the times in ascending order.
    const auto r = std::lower_bound(times.begin(), times.begin() + static_cast<ptrdiff_t>(n), view.Min);
    const auto m = std::lower_bound(times.begin(), times.begin() + static_cast<ptrdiff_t>(n), view.Max);
    // A view wholly after the samples, or whose first sample (at its whole second) lies after its end,
    // holds no acquisition.
    if (r == times.begin() + static_cast<ptrdiff_t>(n) || TruncateToSecond(*r) > view.Max) {
      fill.Messages.push_back({chart.Caption + ": " + texts[kListNoAcquisitions], texts[kListAttention],
                               ListMessage::Icon::Information});
      return fill;
    }
    const size_t ri = static_cast<size_t>(r - times.begin());
    size_t si = static_cast<size_t>(m - times.begin());
    if (si == n) si = n - 1;  // every sample lies before the view's end: the last one
    const bool startDiffers = view.Min != data.Min, endDiffers = view.Max != data.Max;
    // With samples at seconds 0 to 9 and a view from 2.5 to 5.5, ri is 3 and si is 6, so the list
    // holds the four samples 3 to 6. The test against n leaves a selection that would cover
    // everything alone, and then no message appears.
    if (startDiffers && endDiffers && si - ri + 1 < n) {
      first = ri;
      n = si - ri + 1;
      fill.Messages.push_back({texts[kListFirstAcq] + ": " + ListMessageTime(view.Min), {}, ListMessage::Icon::None});
    } else if (!startDiffers && endDiffers && si - ri + 1 < n && si > ri) {
      // The condition si > ri keeps this from reaching zero rows.
      n = si - ri;
    }
  }
  // The cap comes after the view has been applied, so it counts only the rows that would be
  // listed. The last time in the message is that of the last row kept, and the index is within
  // bounds because n is still larger than the cap here.
  if (n > static_cast<size_t>(kMaxListRows)) {
    fill.Messages.push_back({texts[kListTooManyRows] + "\n\n" + texts[kListFirstAcq] + ": " +
                                 ListMessageTime(view.Min) + "\n" + texts[kListLastAcq] + ": " +
                                 ListMessageTime(times[first + kMaxListRows - 1]),
                             texts[kListAttention], ListMessage::Icon::Warning});
    n = kMaxListRows;
  }
  fill.FirstSample = first;

  // WriteSheetHeader: the columns, their widths and row 1.
  std::vector<int> pens;
  // Maps a pen column to its slot: pen column k shows slot pens[k], so hidden pens leave no gap
  // between the columns.
  for (int s = 0; s < range; ++s)
    if (columns.Shown[s]) pens.push_back(s);
  const int p = static_cast<int>(pens.size());
  const bool alarms = kind == ReadingsListKind::Current;
  const int alarmColumns = alarms ? std::min<int>(static_cast<int>(record.Alarms.size()), kCurrentSeries) : 0;
  WorkbookSheet& sheet = fill.Sheet;
  // One extra row for the headings, and three leading columns for the caption, date and time. With
  // 100 samples, 2 pens and 8 alarm arrays the sheet is 101 by 13.
  sheet.Resize(static_cast<int>(n) + 1, 3 + p + alarmColumns);
  std::fill(sheet.ColumnWidths.begin(), sheet.ColumnWidths.end(), kDefaultColumnPixels);
  // Width 0 hides the caption column. It must stay in the sheet because SheetKey reads it, while
  // copying as text or HTML leaves it out for its width.
  sheet.ColumnWidths[0] = 0;
  sheet.ColumnWidths[1] = sheet.ColumnWidths[2] = kDateColumnPixels;
  // In a file, only the date and time columns have a width of their own.
  sheet.FileColumnWidths.assign(sheet.ColumnWidths.size(), 0);
  sheet.FileColumnWidths[1] = sheet.FileColumnWidths[2] = kDateColumnUnits;
  sheet.Cell(0, 0) = chart.Caption;
  sheet.Cell(0, 1) = texts[kListDate];
  sheet.Cell(0, 2) = texts[kListTime];
  for (int k = 0; k < p; ++k) sheet.Cell(0, 3 + k) = columns.Tags[pens[k]];
  // Alarm columns are not packed like the pen columns: column k belongs to alarm array k even when
  // pen k is hidden, and then only its heading stays blank.
  if (alarms)
    for (int k = 0; k < std::min(8, alarmColumns); ++k)
      if (columns.Shown[k]) sheet.Cell(0, 3 + p + k) = "Alm. " + std::to_string(k + 1);

  // The rows: date, time, the shown pens' values and the alarm states, all of sample i.
  std::vector<int> decimals(static_cast<size_t>(p));
  for (int k = 0; k < p; ++k) decimals[k] = PanelDecimalsOf(record.Decimals[pens[k]]);
  const int width = sheet.ColumnCount;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = first + k;
    // Cells lie row after row, and k + 1 skips the headings. The pointer holds only as long as the
    // sheet is not resized, so no cell may be added inside this loop.
    std::string* row = &sheet.Cells[(k + 1) * static_cast<size_t>(width)];
    const DateTimeFields f = DecodeDateTime(times[i]);
    DateCell(row[1], f);
    TimeCell(row[2], f);
    for (int c = 0; c < p; ++c) {
      const std::vector<float>& values = record.Values[pens[c]];
      if (i >= values.size() || i >= record.SampleCount[pens[c]]) continue;  // past a shorter pen's end
      const float v = values[i];
      // A sample recorded without a value is marked, which tells it apart from the blank cell of a
      // pen whose samples have ended.
      if (v == kNoValue) row[3 + c] = "????";
      else ValueCell(row[3 + c], v, decimals[c]);
    }
    for (int j = 0; j < alarmColumns; ++j) {
      const std::vector<float>& states = record.Alarms[j];
      if (i >= states.size()) continue;
      const float a = states[i];
      // A missing alarm state leaves its cell empty, unlike a missing pen value.
      if (a != kNoValue) AlarmCell(row[3 + p + j], a);
    }
  }
  sheet.Name = SheetNameOf(chart.Caption);
  fill.Filled = true;
  return fill;
}

// Looks the name up under the driver's name, or under the type name when the record has none. An
// unknown type gives a single space, so the column is still padded to its width.
InputTypeNamer DriverInputTypeNamer() {
  return [](const Device& record, int slot) {
    return DriverInputTypeName(record.DriverName.empty() ? record.TypeName : record.DriverName,
                               record.InputType[slot])
        .value_or(" ");
  };
}

// Gathers the lines first and joins them at the end with line breaks between them and none after
// the last. The pen table lines up only in a fixed-pitch font, as its columns are made by padding
// with spaces.
std::string InformationText(const ListedChart& chart, ReadingsListKind kind, const MessageTable& texts,
                            const InputTypeNamer& inputTypeName) {
  static const Device kNoRecord;
  const Device& record = chart.Record ? *chart.Record : kNoRecord;
  std::vector<std::string> lines;
  lines.push_back(texts[kListTitle] + ": " + record.Title);
  lines.push_back(texts[kListFileName] + ":    " + chart.Caption);
  lines.push_back(texts[kListFirstAcq] + ": " + DateTimeToText(record.FirstTime));
  lines.push_back(texts[kListLastAcq] + ":   " + DateTimeToText(record.LastTime));
  uint32_t largest = 0;
  // Pens may hold different numbers of samples, and the longest one gives the number of base
  // intervals.
  for (uint32_t count : record.SampleCount) largest = std::max(largest, count);
  lines.push_back(texts[kListBaseIntervals] + ":       " + std::to_string(largest));
  lines.push_back(texts[kListBaseInterval] + ": " + IntervalText(record.Interval, texts));

  // The full form adds the serial number, firmware, multiplier and limits. A current record
  // without a serial number gets the short form; a legacy one always gets the full form.
  const bool full = kind == ReadingsListKind::Legacy || !record.SerialNumber.empty();
  if (full) {
    lines.push_back(texts[kListSerial] + ":    " + record.SerialNumber);
    char version[32];
    // The last two digits are the minor part, padded with a zero: 105 gives "1.05".
    std::snprintf(version, sizeof version, "%1d.%02d", record.FirmwareVersion / 100, record.FirmwareVersion % 100);
    lines.push_back(texts[kListFirmware] + ": V" + version);
    lines.push_back(" ");
    lines.push_back(texts[kListPenHeader]);
    lines.push_back(texts[kListDashLine]);
  } else {
    lines.push_back(" ");
    // In the built-in heading, 40 characters reach just past the unit column, which is the last
    // column the short form fills.
    lines.push_back(FirstCharacters(texts[kListPenHeader], 40));
    lines.push_back(FirstCharacters(texts[kListDashLine], 40));
  }

  const int slots = std::min(ValueArrays(record), kind == ReadingsListKind::Legacy ? kLegacySeries : kCurrentSeries);
  for (int s = 0; s < slots; ++s) {
    // A hidden pen keeps its line in the table; only its unit is left blank.
    const bool shown = chart.Shown[s];
    const std::string type = record.SampleCount[s] == 0 ? std::string(" ") : inputTypeName(record, s);
    char number[16];
    std::snprintf(number, sizeof number, "%2d", s + 1);
    std::string line = std::string(number) + "   " + PaddedLeft(type, 16) + " " + PaddedLeft(record.Tag[s], 8) + " ";
    if (!full) {
      line += PaddedLeft(shown ? record.Unit[s] : std::string(), 8) + "   ";
      lines.push_back(line);
      continue;
    }
    const int decimals = PanelDecimalsOf(record.Decimals[s]);
    const double scale = std::pow(10.0, decimals);
    const uint16_t code = record.InputType[s];
    double low = 0, high = 0;
    std::string unit;
    if (code >= kFirstStoredLimitType) {
      // Stored limits carry the pen's decimals as whole digits: 2500 with one decimal is divided
      // by 10 and reads 250.0.
      low = record.LowerLimit[s] / scale;
      high = record.UpperLimit[s] / scale;
      unit = record.Unit[s];
    } else {
      // Codes 9 to 17 fold back onto the nine rows, so code 10 uses row 1. Larger codes have been
      // dealt with above.
      const SensorRange& r = kSensorRanges[code % 9];
      const bool fahrenheit = record.Fahrenheit[s] != 0;
      low = (fahrenheit ? r.lowF : r.lowC) / scale;
      high = (fahrenheit ? r.highF : r.highC) / scale;
      unit = texts[fahrenheit ? kListFahrenheit : kListCelsius];
    }
    if (!shown) unit.clear();
    char multiplier[16];
    std::snprintf(multiplier, sizeof multiplier, "%3d", record.Multiplier[s]);
    line += PaddedLeft(unit, 8) + "   " + multiplier + "    " + FixedText(low, decimals, 7) + "    " + FixedText(high, decimals, 7);
    lines.push_back(line);
  }
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k) text += '\n';
    text += lines[k];
  }
  return text;
}

// Returns the indexes of the captions that have no sheet yet. Sheets are counted per key and each
// match uses one up, so with captions A, A and a single sheet A the result is index 1. Sheets with
// an empty key match nothing.
std::vector<size_t> ChartsWithoutSheet(const Workbook& book, std::span<const std::string> captions) {
  std::map<std::string, int> keys;
  for (const WorkbookSheet& sheet : book.Sheets) {
    const std::string key = SheetKey(sheet);
    if (!key.empty()) ++keys[key];
  }
  std::vector<size_t> missing;
  for (size_t i = 0; i < captions.size(); ++i) {
    auto found = keys.find(captions[i]);
    if (found != keys.end() && found->second > 0) --found->second;
    else missing.push_back(i);
  }
  return missing;
}

Workbook EmptyListWorkbook() {
  Workbook book;
  book.Sheets.emplace_back();
  book.Sheets[0].Name = kEmptySheetName;
  return book;
}

// Goes by the size of the single sheet and not by its name, so a sheet with just a heading row
// does not count as empty.
bool IsEmptyListWorkbook(const Workbook& book) {
  return book.Sheets.size() == 1 && book.Sheets[0].RowCount == 0 && book.Sheets[0].ColumnCount == 0;
}

// Adds a sheet for each chart that could be filled, in the order given. A chart's messages are
// shown before its sheet is added, and `last` ends up with the columns of the last chart even if
// that one gave no sheet. Both output pointers may be null.
void AddChartSheets(Workbook& book, std::span<const ListedChart> charts, ReadingsListKind kind,
                    const MessageTable& texts, const std::function<void(const ListMessage&)>& show,
                    std::vector<bool>* filled, ListedColumns* last) {
  if (filled) filled->assign(charts.size(), false);
  for (size_t i = 0; i < charts.size(); ++i) {
    SheetFill fill = FillSheet(charts[i], kind, texts);
    for (const ListMessage& message : fill.Messages) show(message);
    if (last) *last = fill.Columns;
    if (!fill.Filled) continue;
    if (filled) (*filled)[i] = true;
    // The placeholder sheet gives way to the first real one. From then on the test fails, because
    // a filled sheet has at least one row and three columns, and further sheets are appended.
    if (IsEmptyListWorkbook(book)) book.Sheets[0] = std::move(fill.Sheet);
    else book.Sheets.push_back(std::move(fill.Sheet));
  }
}

// Without any history chart the answer is NoCharts whatever window is active; otherwise the active
// window decides, and an existing list is shown rather than created again.
ListCommand ReadingsCommand(int historyChartCount, ActiveChild active, bool listExists, bool legacyListExists) {
  if (historyChartCount == 0) return ListCommand::NoCharts;
  switch (active) {
    case ActiveChild::LegacyChart:
      return legacyListExists ? ListCommand::ShowLegacyList : ListCommand::CreateLegacyList;
    case ActiveChild::CurrentChart:
      if (listExists) return ListCommand::ShowList;
      // An open legacy list blocks the creation of a current one, while a legacy chart can get its
      // list whether or not a current list is open.
      return legacyListExists ? ListCommand::Nothing : ListCommand::CreateList;
    case ActiveChild::ReadingsList:
      return ListCommand::Nothing;
    case ActiveChild::None:
    case ActiveChild::Other:
      break;
  }
  return ListCommand::SelectChart;
}

}  // namespace ostrevia
