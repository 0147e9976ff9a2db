// The readings list rules without widgets: the rows of a chart's view (zoomed on both ends, on its end
// only, holding nothing, more than 16384), the cells of a row (date, time, values with their decimals,
// "????", alarm states of the row's own sample), the header and the hidden key, the legacy list without
// alarm columns, the information text in its short and full forms, and the building of the sheets.
#include "viewing/readings_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "base/ole_datetime.h"
#include "base/translation.h"
#include "support/files.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::OleDate;

double At(int h, int m, int s, int ms = 0) { return OleDate(2026, 12, 30, h, m, s, ms); }
// A duration as a date-time holds it.
double Span(int h, int m, int s, int ms = 0) { return ((h * 60.0 + m) * 60.0 + s + ms / 1000.0) / 86400.0; }

MessageTable Texts() { return MessageTable(ReadingsListBuiltInTexts()); }

// A record of `slots` slots (20 current, 16 legacy), `count` samples a minute apart from 10:00:00.500;
// slot s's value at i is 10 * s + i / 10 (a value that tells slot and sample apart), its alarm state
// (current only) cycles -1, 0, 1 from s.
struct RecordFixture {
  Device record;
  explicit RecordFixture(std::vector<uint32_t> counts, int slots = 20, bool alarms = true) {
    counts.resize(static_cast<size_t>(slots), 0);
    AllocateStorage(record, counts, alarms);
    record.Title = "Forno 3";
    record.Interval = Span(0, 1, 0) ;
    for (int s = 0; s < slots; ++s) {
      record.Tag[s] = "T" + std::to_string(s + 1);
      record.Unit[s] = "°C";
      record.Decimals[s] = 1;
      record.Multiplier[s] = 1;
      for (uint32_t i = 0; i < counts[s]; ++i) {
        record.Times[s][i] = At(10, 0, 0, 500) + i * Span(0, 1, 0);
        record.Values[s][i] = static_cast<float>(10 * s) + static_cast<float>(i) / 10.0f;
        if (alarms) record.Alarms[s][i] = static_cast<float>((s + i) % 3) - 1.0f;
      }
    }
    record.FirstTime = record.Times[0].empty() ? 0 : record.Times[0].front();
    record.LastTime = record.Times[0].empty() ? 0 : record.Times[0].back();
  }
  ListedChart Chart(HistoryChartKind kind = HistoryChartKind::Current, const std::string& caption = "/dados/forno.hst") {
    return OpenedChart(record, kind, caption);
  }
};

std::vector<std::string> Row(const WorkbookSheet& sheet, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < sheet.ColumnCount; ++c) cells.push_back(sheet.Cell(row, c));
  return cells;
}

TEST(ReadingsListSheet, AChartNotZoomedListsEverySampleWithItsHeaderAndHiddenKey) {
  RecordFixture f({3, 3});
  const SheetFill fill = FillSheet(f.Chart(), ReadingsListKind::Current, Texts());
  ASSERT_TRUE(fill.Filled);
  EXPECT_TRUE(fill.Messages.empty());
  const WorkbookSheet& sheet = fill.Sheet;
  EXPECT_EQ(sheet.Name, "forno.hst");
  EXPECT_EQ(sheet.RowCount, 4);
  // Key, date, time, two pens, then one alarm column per slot of the record's alarm arrays (20).
  ASSERT_EQ(sheet.ColumnCount, 3 + 2 + 20);
  std::vector<std::string> header = {"/dados/forno.hst", "Data", "Hora", "T1", "T2", "Alm. 1", "Alm. 2"};
  header.resize(25);
  EXPECT_EQ(Row(sheet, 0), header);
  std::vector<std::string> row2 = {"", "30/12/2026", "10:01:00.5", "0.1", "10.1", "0", "1"};
  row2.resize(25);
  EXPECT_EQ(Row(sheet, 2), row2);
  EXPECT_EQ(sheet.ColumnWidths[0], 0);
  EXPECT_EQ(sheet.ColumnWidths[1], kDateColumnPixels);
  EXPECT_EQ(sheet.ColumnWidths[2], kDateColumnPixels);
  EXPECT_EQ(sheet.ColumnWidths[3], kDefaultColumnPixels);
  EXPECT_EQ(SheetKey(sheet), "/dados/forno.hst");
  EXPECT_EQ(fill.Columns.ShownPens, 2);
  EXPECT_EQ(fill.Columns.Tags[0], "T1");
  EXPECT_EQ(fill.Columns.Tags[2], "0");
}

TEST(ReadingsListSheet, TheViewDecidesTheRows) {
  RecordFixture f({10, 10});
  const ListedChart whole = f.Chart();
  struct Case {
    const char* name;
    AxisRange view;
    size_t firstSample;
    int rows;
    std::string message;
  };
  // Samples at 10:00:00.5, 10:01:00.5 ... 10:09:00.5; the data range is 10:00:00 to 10:09:00 (whole seconds).
  const std::vector<Case> cases = {
      {"whole", whole.View, 0, 10, ""},
      // Both ends differ: from the first sample at or after the start to the first at or after the end.
      {"both ends", {At(10, 2, 10), At(10, 5, 0)}, 3, 3, "Primeira Aquisição: 30/12/2026 10:02:10.0"},
      {"both ends on samples", {At(10, 2, 0, 500), At(10, 5, 0, 500)}, 2, 4, "Primeira Aquisição: 30/12/2026 10:02:00.5"},
      // Only the end differs: the rows before the first sample at or after the end.
      {"end only", {whole.View.Min, At(10, 5, 0)}, 0, 5, ""},
      // Only the start differs: everything.
      {"start only", {At(10, 3, 0), whole.View.Max}, 0, 10, ""},
      // An end past the last sample lists to the last one.
      {"both ends, end past the data", {At(10, 7, 30), At(10, 20, 0)}, 8, 2, "Primeira Aquisição: 30/12/2026 10:07:30.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListedChart chart = whole;
    chart.View = c.view;
    const SheetFill fill = FillSheet(chart, ReadingsListKind::Current, Texts());
    ASSERT_TRUE(fill.Filled);
    EXPECT_EQ(fill.FirstSample, c.firstSample);
    EXPECT_EQ(fill.Sheet.RowCount, c.rows + 1);
    // Row 2 is the first sample's, values and alarms alike.
    const size_t i = c.firstSample;
    EXPECT_EQ(fill.Sheet.Cell(1, 2), TimeToText(f.record.Times[0][i]) + ".5");
    EXPECT_EQ(fill.Sheet.Cell(1, 4), std::to_string(10 + i / 10) + "." + std::to_string(i % 10));
    EXPECT_EQ(fill.Sheet.Cell(1, 5 + 1), std::to_string(static_cast<int>((1 + i) % 3) - 1));
    if (c.message.empty()) {
      EXPECT_TRUE(fill.Messages.empty());
    } else {
      ASSERT_EQ(fill.Messages.size(), 1u);
      EXPECT_EQ(fill.Messages[0].Text, c.message);
      EXPECT_EQ(fill.Messages[0].icon, ListMessage::Icon::None);
    }
  }
}

TEST(ReadingsListSheet, AViewWithoutAcquisitionsIsRefused) {
  RecordFixture f({10});
  for (AxisRange view : {AxisRange{At(9, 0, 0), At(9, 30, 0)}, AxisRange{At(10, 2, 1), At(10, 2, 59)},
                         AxisRange{At(11, 0, 0), At(12, 0, 0)}}) {
    ListedChart chart = f.Chart();
    chart.View = view;
    const SheetFill fill = FillSheet(chart, ReadingsListKind::Current, Texts());
    EXPECT_FALSE(fill.Filled);
    ASSERT_EQ(fill.Messages.size(), 1u);
    EXPECT_EQ(fill.Messages[0].Text, "/dados/forno.hst: O intervalo selecionado no gráfico não possui aquisições.");
    EXPECT_EQ(fill.Messages[0].Caption, "Atenção");
    EXPECT_EQ(fill.Messages[0].icon, ListMessage::Icon::Information);
  }
  // A sample inside the view at its whole second counts (10:02:00.5 is drawn at 10:02:00).
  ListedChart chart = f.Chart();
  chart.View = {At(10, 1, 59), At(10, 2, 0, 200)};
  EXPECT_TRUE(FillSheet(chart, ReadingsListKind::Current, Texts()).Filled);
}

TEST(ReadingsListSheet, MoreThan16384RowsWarnAndListTheFirst16384) {
  RecordFixture f({20000, 20000});
  const SheetFill fill = FillSheet(f.Chart(), ReadingsListKind::Current, Texts());
  ASSERT_TRUE(fill.Filled);
  EXPECT_EQ(fill.Sheet.RowCount, 16385);
  ASSERT_EQ(fill.Messages.size(), 1u);
  const ListMessage& warning = fill.Messages[0];
  EXPECT_EQ(warning.icon, ListMessage::Icon::Warning);
  EXPECT_EQ(warning.Caption, "Atenção");
  EXPECT_EQ(warning.Text, "Não é possível apresentar todas as aquisições do intervalo selecionado no gráfico.\n\n"
                          "Primeira Aquisição: " + ListMessageTime(f.Chart().View.Min) + "\nÚltima Aquisição: " +
                              ListMessageTime(f.record.Times[0][16383]));
  // The last row is sample 16383's, its alarm states too.
  EXPECT_EQ(fill.Sheet.Cell(16384, 3), "1638.3");
  EXPECT_EQ(fill.Sheet.Cell(16384, 5), std::to_string((0 + 16383) % 3 - 1));
  EXPECT_EQ(fill.Sheet.Cell(16384, 6), std::to_string((1 + 16383) % 3 - 1));

  // Zoomed on both ends as well: the view message first, then the warning from the view's start.
  ListedChart zoomed = f.Chart();
  zoomed.View = {f.record.Times[0][100] - 1e-6, f.record.Times[0][19000]};
  const SheetFill cut = FillSheet(zoomed, ReadingsListKind::Current, Texts());
  ASSERT_EQ(cut.Messages.size(), 2u);
  EXPECT_EQ(cut.Messages[1].icon, ListMessage::Icon::Warning);
  EXPECT_NE(cut.Messages[1].Text.find(ListMessageTime(f.record.Times[0][100 + 16383])), std::string::npos);
  EXPECT_EQ(cut.FirstSample, 100u);
  EXPECT_EQ(cut.Sheet.RowCount, 16385);
}

TEST(ReadingsListSheet, CellsOfValuesAndAlarms) {
  RecordFixture f({4, 4, 4, 4, 2});
  Device& r = f.record;
  r.Decimals = {0, 1, 2, 7, 1};
  r.Values[0][1] = kNoValue;
  r.Alarms[1][1] = kNoValue;
  r.Values[0][2] = -0.4f;
  r.Values[3][2] = 2.0005f;
  ListedChart chart = f.Chart();
  chart.Shown[2] = false;  // hidden with its check box: no header, no column; the others move left
  const SheetFill fill = FillSheet(chart, ReadingsListKind::Current, Texts());
  ASSERT_TRUE(fill.Filled);
  const WorkbookSheet& s = fill.Sheet;
  ASSERT_EQ(s.ColumnCount, 3 + 4 + 20);
  EXPECT_EQ(Row(s, 0)[3], "T1");
  EXPECT_EQ(Row(s, 0)[4], "T2");
  EXPECT_EQ(Row(s, 0)[5], "T4");
  EXPECT_EQ(Row(s, 0)[6], "T5");
  // "Alm. k" only over slots 1 to 8 whose pens are shown; slot 3's column is there, without a heading.
  EXPECT_EQ(Row(s, 0)[7], "Alm. 1");
  EXPECT_EQ(Row(s, 0)[8], "Alm. 2");
  EXPECT_EQ(Row(s, 0)[9], "");
  EXPECT_EQ(Row(s, 0)[10], "Alm. 4");
  EXPECT_EQ(Row(s, 0)[11], "Alm. 5");
  EXPECT_EQ(Row(s, 0)[12], "");
  // Sample 1: no value in slot 1, no alarm state in slot 2.
  EXPECT_EQ(s.Cell(2, 3), "????");
  EXPECT_EQ(s.Cell(2, 8), "");
  EXPECT_EQ(s.Cell(2, 7), "0");  // slot 1's state at sample 1
  // Decimals 0, 1, 3 (7 counts as 3): "%.0f" keeps the sign of a small negative value.
  EXPECT_EQ(s.Cell(3, 3), "-0");
  EXPECT_EQ(s.Cell(3, 4), "10.2");
  EXPECT_EQ(s.Cell(3, 5), "2.000");
  // Slot 5 holds two samples: past its end its cells are empty, its alarm cells too.
  EXPECT_EQ(s.Cell(2, 6), "40.1");
  EXPECT_EQ(s.Cell(3, 6), "");
  EXPECT_EQ(s.Cell(3, 11), "");
  // Slots without arrays have empty alarm cells.
  EXPECT_EQ(s.Cell(1, 7 + 10), "");
}

TEST(ReadingsListSheet, TheBaseSlotIsTheFirstShownWithTheSmallestMultiplier) {
  RecordFixture f({10, 5, 5});
  f.record.Multiplier = {2, 1, 1};
  for (int i = 0; i < 5; ++i) f.record.Times[1][i] = f.record.Times[2][i] = At(10, 0, 0) + i * 2 * Span(0, 1, 0);
  const SheetFill fill = FillSheet(f.Chart(), ReadingsListKind::Current, Texts());
  EXPECT_EQ(fill.Sheet.RowCount, 6);  // slot 2's five samples
  EXPECT_EQ(fill.Sheet.Cell(2, 2), "10:02:00.0");
  // Every pen reads the same sample number.
  EXPECT_EQ(fill.Sheet.Cell(2, 3), "0.1");
}

TEST(ReadingsListSheet, TheLegacyListHasNoAlarmColumnsAndSixteenSlots) {
  std::vector<uint32_t> counts(16, 3);
  RecordFixture f(counts, 16, false);
  const SheetFill fill = FillSheet(f.Chart(HistoryChartKind::Legacy, "velho.hst"), ReadingsListKind::Legacy, Texts());
  ASSERT_TRUE(fill.Filled);
  // Sixteen panels (slots 9 to 16 hold samples): all sixteen pens, and nothing after them.
  ASSERT_EQ(fill.Sheet.ColumnCount, 3 + 16);
  for (const std::string& cell : Row(fill.Sheet, 0)) EXPECT_EQ(cell.find("Alm. "), std::string::npos) << cell;
  EXPECT_EQ(fill.Sheet.Cell(0, 18), "T16");
  EXPECT_EQ(fill.Sheet.Name, "velho.hst");
  // Eight panels: slots 1 to 8 only; a ninth pen makes it sixteen panels and its column; a current chart
  // of eight panels lists ten slots (with its constant lines).
  RecordFixture eight({3, 3, 3, 3, 3, 3, 3, 3}, 16, false);
  EXPECT_EQ(FillSheet(eight.Chart(HistoryChartKind::Legacy), ReadingsListKind::Legacy, Texts()).Sheet.ColumnCount, 3 + 8);
  RecordFixture ten({3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 16, false);
  const SheetFill tenPens = FillSheet(ten.Chart(HistoryChartKind::Legacy), ReadingsListKind::Legacy, Texts());
  ASSERT_EQ(tenPens.Sheet.ColumnCount, 3 + 10);
  EXPECT_EQ(tenPens.Sheet.Cell(0, 12), "T10");
  EXPECT_EQ(tenPens.Sheet.Cell(1, 12), "90.0");
  RecordFixture current({3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
  EXPECT_EQ(FillSheet(current.Chart(), ReadingsListKind::Current, Texts()).Sheet.ColumnCount, 3 + 10 + 20);
}

TEST(ReadingsListSheet, NamesAndKeys) {
  EXPECT_EQ(SheetNameOf("/home/ana/ensaios/forno.hst"), "forno.hst");
  EXPECT_EQ(SheetNameOf("C:\\Dados\\forno.hst"), "forno.hst");
  EXPECT_EQ(SheetNameOf("Coleta  2"), "Coleta  2");
  EXPECT_EQ(SheetKey(WorkbookSheet{}), "");
  EXPECT_EQ(ListMessageTime(At(8, 5, 9, 750)), "30/12/2026 08:05:09.7");
}

TEST(ReadingsListSheet, AnOpenedChartShowsEverySlotWithAnArrayOverItsPlottedSpan) {
  RecordFixture f({3, 0, 3});
  f.record.Values[0][0] = kNoValue;  // not plotted: the data start at sample 1 of slot 1 or sample 0 of slot 3
  f.record.Times[2][0] = At(9, 59, 30, 900);
  const ListedChart chart = f.Chart();
  EXPECT_TRUE(chart.Shown[0]);
  EXPECT_FALSE(chart.Shown[1]);
  EXPECT_TRUE(chart.Shown[2]);
  EXPECT_EQ(chart.Data.Min, At(9, 59, 30));
  EXPECT_EQ(chart.Data.Max, At(10, 2, 0));
  EXPECT_EQ(chart.View.Min, chart.Data.Min);
  // A single instant is viewed with a second either side.
  RecordFixture one({1});
  const ListedChart single = one.Chart();
  EXPECT_DOUBLE_EQ(single.View.Min, At(9, 59, 59));
  EXPECT_DOUBLE_EQ(single.View.Max, At(10, 0, 1));
  EXPECT_TRUE(FillSheet(single, ReadingsListKind::Current, Texts()).Filled);
}

// --- Information text -----------------------------------------------------------------------------------

InputTypeNamer Names() {
  return [](const Device& record, int slot) { return "Tipo " + std::to_string(record.InputType[slot]); };
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

TEST(ReadingsListInfo, ShortFormWithoutASerialNumber) {
  RecordFixture f({5, 3});
  f.record.Interval = Span(0, 2, 5, 300);
  ListedChart chart = f.Chart();
  chart.Shown[1] = false;
  const std::vector<std::string> lines = Lines(InformationText(chart, ReadingsListKind::Current, Texts(), Names()));
  ASSERT_EQ(lines.size(), 9u + 20u);
  EXPECT_EQ(lines[0], "Título: Forno 3");
  EXPECT_EQ(lines[1], "Nome do Arquivo:    /dados/forno.hst");
  EXPECT_EQ(lines[2], "Primeira Aquisição: 30/12/2026 10:00:00");
  EXPECT_EQ(lines[3], "Última Aquisição:   30/12/2026 10:04:00");
  EXPECT_EQ(lines[4], "Número de Intervalos Base:       5");
  EXPECT_EQ(lines[5], "Intervalo Base entre Aquisições: 2min05.3seg");
  EXPECT_EQ(lines[6], " ");
  EXPECT_EQ(lines[7], "Pena Tipo de Entrada  TAG      Unid.Eng ");
  EXPECT_EQ(lines[8], "---  ---------------  -------- -------- ");
  EXPECT_EQ(lines[9], " 1   Tipo 0           T1       °C         ");
  // A hidden pen has no unit; a slot without samples a blank for its input type.
  EXPECT_EQ(lines[10], " 2   Tipo 0           T2                  ");
  EXPECT_EQ(lines[11], " 3                    T3                  ");
}

TEST(ReadingsListInfo, FullFormWithTheInputTypeRanges) {
  RecordFixture f({3, 3, 3, 3, 3});
  Device& r = f.record;
  r.SerialNumber = "A123";
  r.FirmwareVersion = 160;
  r.Interval = Span(1, 0, 5);
  r.InputType = {0, 0, 10, 18, 8};
  r.Fahrenheit = {0, 1, 0, 0, 0};
  r.Decimals = {0, 1, 0, 2, 1};
  r.Multiplier = {1, 2, 3, 4, 5};
  r.LowerLimit[3] = -500;
  r.UpperLimit[3] = 12345;
  r.Unit[3] = "bar";
  ListedChart chart = f.Chart();
  chart.Shown[4] = false;
  const std::vector<std::string> lines = Lines(InformationText(chart, ReadingsListKind::Current, Texts(), Names()));
  EXPECT_EQ(lines[5], "Intervalo Base entre Aquisições: 1h00min05.0seg");
  EXPECT_EQ(lines[6], "Número de Série:    A123");
  EXPECT_EQ(lines[7], "Versão de Firmware: V1.60");
  EXPECT_EQ(lines[8], " ");
  EXPECT_EQ(lines[9], "Pena Tipo de Entrada  TAG      Unid.Eng Multipl. Lim.Inf. Lim.Sup.");
  EXPECT_EQ(lines[10], "---  ---------------  -------- -------- -------  -------  -------");
  // Code 0 in °C; in °F divided by ten for one decimal; code 10 repeats code 1; code 18 takes the
  // stored limits and unit; a hidden pen has no unit.
  EXPECT_EQ(lines[11], " 1   Tipo 0           T1       ºC           1       -110        760");
  EXPECT_EQ(lines[12], " 2   Tipo 0           T2       ºF           2      -16.6      140.0");
  EXPECT_EQ(lines[13], " 3   Tipo 10          T3       ºC           3       -150       1370");
  EXPECT_EQ(lines[14], " 4   Tipo 18          T4       bar          4      -5.00     123.45");
  EXPECT_EQ(lines[15], " 5   Tipo 8           T5                    5     -200.0      530.0");
}

TEST(ReadingsListInfo, TheLegacyListAlwaysWritesTheFullForm) {
  RecordFixture f(std::vector<uint32_t>(16, 2), 16, false);
  const std::vector<std::string> lines =
      Lines(InformationText(f.Chart(HistoryChartKind::Legacy), ReadingsListKind::Legacy, Texts(), Names()));
  ASSERT_EQ(lines.size(), 11u + 16u);
  EXPECT_EQ(lines[6], "Número de Série:    ");
  EXPECT_EQ(lines[7], "Versão de Firmware: V0.00");
  EXPECT_EQ(lines[9], Texts()[kListPenHeader]);
  EXPECT_EQ(lines[26].substr(0, 2), "16");
}

TEST(ReadingsListInfo, ShortIntervals) {
  struct Case {
    double interval;
    const char* text;
  };
  for (const Case& c : {Case{Span(0, 0, 5, 200), "5.2seg"}, Case{Span(0, 0, 0, 700), "0.7seg"},
                        Case{Span(2, 3, 4), "2h03min04.0seg"}}) {
    RecordFixture f({1});
    f.record.Interval = c.interval;
    const std::vector<std::string> lines = Lines(InformationText(f.Chart(), ReadingsListKind::Current, Texts(), Names()));
    EXPECT_EQ(lines[5], std::string("Intervalo Base entre Aquisições: ") + c.text);
  }
}

// --- Building the sheets, the texts and the readings command ------------------------------------------------

TEST(ReadingsListBuild, TheFirstSheetTakesTheEmptyOneAndRefusedSheetsAreNotKept) {
  RecordFixture a({3}), b({3}), c({3});
  std::vector<ListedChart> charts = {a.Chart(HistoryChartKind::Current, "a.hst"), b.Chart(HistoryChartKind::Current, "b.hst"),
                                     c.Chart(HistoryChartKind::Current, "c.hst")};
  charts[1].View = {At(11, 0, 0), At(12, 0, 0)};  // nothing in view
  Workbook book = EmptyListWorkbook();
  EXPECT_TRUE(IsEmptyListWorkbook(book));
  std::vector<std::string> shown;
  std::vector<bool> filled;
  AddChartSheets(book, charts, ReadingsListKind::Current, Texts(), [&](const ListMessage& m) { shown.push_back(m.Text); },
                 &filled);
  ASSERT_EQ(book.Sheets.size(), 2u);
  EXPECT_EQ(book.Sheets[0].Name, "a.hst");
  EXPECT_EQ(book.Sheets[1].Name, "c.hst");
  EXPECT_EQ(filled, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(shown, (std::vector<std::string>{"b.hst: O intervalo selecionado no gráfico não possui aquisições."}));

  // Later charts: those whose caption no sheet holds yet; a second window of one file gets its own sheet.
  const std::vector<std::string> captions = {"a.hst", "b.hst", "c.hst", "a.hst", "d.hst"};
  EXPECT_EQ(ChartsWithoutSheet(book, captions), (std::vector<size_t>{1, 3, 4}));

  // All refused: the empty sheet stays.
  Workbook none = EmptyListWorkbook();
  AddChartSheets(none, std::span<const ListedChart>(&charts[1], 1), ReadingsListKind::Current, Texts(),
                 [](const ListMessage&) {});
  EXPECT_TRUE(IsEmptyListWorkbook(none));
  EXPECT_EQ(none.Sheets[0].Name, "Plan1");
}

TEST(ReadingsListBuild, TextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  std::string file;
  for (int line = 0; line < 307; ++line) file += "linha " + std::to_string(line) + "\r\n";
  fixture::WriteText(scratch.File("Language.trl"), file);
  TranslationList translation;
  ASSERT_TRUE(translation.Load(scratch.File("Language.trl")));
  MessageTable texts = Texts();
  TranslateReadingsListTexts(translation, texts);
  EXPECT_EQ(texts[kListDate], "linha 127");
  EXPECT_EQ(texts[kListTime], "linha 196");
  EXPECT_EQ(texts[kListPenHeader], "linha 205");
  EXPECT_EQ(texts[kListTooManyRows], "linha 261");
  EXPECT_EQ(texts[kListAttention], "linha 163");
  EXPECT_EQ(texts[kListNoAcquisitions], "linha 278");
  EXPECT_EQ(texts[kListOtherKind], "linha 299");
  // Not translated.
  EXPECT_EQ(texts[kListDashLine], Texts()[kListDashLine]);
  EXPECT_EQ(texts[kListCelsius], "ºC");
  EXPECT_EQ(ReadingsListCaption(translation), "linha 195");
  EXPECT_EQ(ReadingsListCaption(TranslationList{}), "Lista de Dados");
}

TEST(ReadingsListBuild, TheReadingsCommand) {
  struct Case {
    int charts;
    ActiveChild active;
    bool list, legacyList;
    ListCommand expected;
  };
  const Case cases[] = {
      {0, ActiveChild::CurrentChart, false, false, ListCommand::NoCharts},
      {1, ActiveChild::CurrentChart, false, false, ListCommand::CreateList},
      {1, ActiveChild::CurrentChart, true, false, ListCommand::ShowList},
      {1, ActiveChild::CurrentChart, true, true, ListCommand::ShowList},
      {2, ActiveChild::CurrentChart, false, true, ListCommand::Nothing},
      {1, ActiveChild::LegacyChart, false, false, ListCommand::CreateLegacyList},
      {1, ActiveChild::LegacyChart, true, false, ListCommand::CreateLegacyList},
      {1, ActiveChild::LegacyChart, false, true, ListCommand::ShowLegacyList},
      {1, ActiveChild::ReadingsList, true, false, ListCommand::Nothing},
      {1, ActiveChild::Other, false, false, ListCommand::SelectChart},
      {1, ActiveChild::None, false, false, ListCommand::SelectChart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charts << " " << static_cast<int>(c.active) << " " << c.list << c.legacyList);
    EXPECT_EQ(ReadingsCommand(c.charts, c.active, c.list, c.legacyList), c.expected);
  }
}

}  // namespace
}  // namespace ostrevia
