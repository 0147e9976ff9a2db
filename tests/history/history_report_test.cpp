// The text report of a history record, byte for byte: description block, column header and dash
// lines, sample lines of the whole-record and the selection report, the decimal comma.
#include "history/history_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::OleDate;

// One value column is nine characters, eight for the number and one space, so Blanks(9 * n) stands
// for n empty columns in the expected lines below.
std::string Blanks(size_t n) { return std::string(n, ' '); }

// Slots 1 and 3 with samples, slot 2 without (as a file with pens in slots 1 and 3 reads).
Device SmallRecord() {
  Device record;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[0] = counts[2] = 2;
  AllocateStorage(record, counts);
  record.Title = "Forno 2";
  record.SerialNumber = "00120034";
  record.FirmwareVersion = 160;
  // The interval is a fraction of a day, like the times, so 5 / 86400.0 is printed as 5.0seg.
  record.Interval = 5 / 86400.0;
  record.Tag[0] = "T1";
  // At 12 characters the tag is wider than its nine-character column. The header prints it whole,
  // which moves the following columns three places right.
  record.Tag[2] = "Press%s%d 12";  // 12 characters, format characters included
  record.Decimals[0] = 2;
  record.Decimals[2] = 0;
  // The two samples sit two seconds apart on either side of a new year, and the second falls
  // exactly on midnight, which the sample line prints in full as 00:00:00.0.
  const double t0 = OleDate(2003, 12, 31, 23, 59, 58);
  const double t1 = OleDate(2004, 1, 1);
  record.Times[0] = record.Times[2] = {t0, t1};
  // The value -9999 marks a sample without a reading, and its column comes out blank.
  record.Values[0] = {12.34f, -9999.0f};
  record.Values[2] = {-5, 1234567};
  record.Alarms[0] = record.Alarms[2] = {0, 0};
  // The description takes its first and last acquisition from these two fields, so a test that
  // adds samples has to update them too.
  record.FirstTime = t0;
  record.LastTime = t1;
  return record;
}

// After the 26 characters for number, date and time come ten value dashes here and eight in the
// selection line. Neither matches the sample lines, which have 16 and 20 value columns, so the
// widths must be checked separately.
const std::string kDash8Whole =
    "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------  -------  -------";
const std::string kDash8Selection =
    "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------";

std::string Description(const std::string& fileName, const std::string& last = "01/01/2004",
                        const std::string& count = "2") {
  // Accented letters are single Latin-1 bytes. The literal is split after \xF5 because the "e"
  // that follows is a hexadecimal digit and would be read as part of the escape. The last line
  // ends twice, leaving an empty line before the column header.
  return "Arquivo Hist\xF3rico\r\n"
         "T\xEDtulo: Forno 2\r\n"
         "Nome do Arquivo:    " + fileName + "\r\n"
         "Primeira Aquisi\xE7\xE3o: 31/12/2003 23:59:58\r\n"
         "\xDAltima Aquisi\xE7\xE3o:   " + last + "\r\n"  // midnight shows the date alone
         "N\xFAmero de Intervalos Base:       " + count + "\r\n"
         "Intervalo Base entre Aquisi\xE7\xF5" "es: 5.0seg\r\n"
         "N\xFAmero de S\xE9rie:    00120034\r\n"
         "Vers\xE3o de Firmware: V1.60\r\n\r\n";
}

// Eight tag columns: T1 padded to nine, an empty one for slot 2, the long tag with no padding, and
// five empty ones.
const std::string kHeader8 = " N#  Data       Hora        T1       " + Blanks(9) + "Press%s%d 12" + Blanks(5 * 9);

TEST(HistoryReport, WholeRecordReportByteForByte) {
  // Each sample line has 16 value columns, three written out here and 13 blank. In the second line
  // slot 1 is blank for its -9999 and slot 2 because it has no samples.
  const std::string expected = Description("/dados/forno 2.txt") + kHeader8 + "\r\n" + kDash8Whole + "\r\n" +
                               "0000 31/12/2003 23:59:58.0    12.34 " + Blanks(9) + "      -5 " + Blanks(13 * 9) +
                               "\r\n" + "0001 01/01/2004 00:00:00.0 " + Blanks(9) + Blanks(9) + " 1234567 " +
                               Blanks(13 * 9) + "\r\n";
  EXPECT_EQ(HistoryReportText(SmallRecord(), "/dados/forno 2.txt", ReportOptions{}), expected);
}

TEST(HistoryReport, DecimalCommaInTheWholeReportOnly) {
  ReportOptions whole;
  whole.decimalComma = true;
  const std::string text = HistoryReportText(SmallRecord(), "x.txt", whole);
  EXPECT_NE(text.find("0000 31/12/2003 23:59:58.0    12,34 "), std::string::npos);  // the time keeps its point
  EXPECT_NE(text.find("Intervalo Base entre Aquisi\xE7\xF5" "es: 5.0seg"), std::string::npos);

  // The copy keeps decimalComma set. Adding a span turns the report into a selection, where the
  // values keep their point regardless of that option.
  ReportOptions selection = whole;
  selection.spanStart = OleDate(2003, 1, 1);
  selection.spanEnd = OleDate(2005, 1, 1);
  EXPECT_NE(HistoryReportText(SmallRecord(), "x.txt", selection).find("    12.34 "), std::string::npos);
}

TEST(HistoryReport, SelectionReportListsTheSpanWithTwentyColumns) {
  Device record = SmallRecord();
  // A third sample back in time: the first sample after the span's end ends the report.
  for (int k : {0, 2}) {
    // Times, values, alarms and SampleCount describe the same samples and have to grow together.
    record.Times[k].push_back(OleDate(2003, 12, 31, 23, 59, 59));
    record.Values[k].push_back(1);
    record.Alarms[k].push_back(0);
    record.SampleCount[k] = 3;
  }
  // The last acquisition is the last one stored, not the latest: 23:59:59 here, one second before
  // the sample that precedes it.
  record.LastTime = record.Times[0][2];
  const std::string head8 = kHeader8 + "\r\n" + kDash8Selection + "\r\n";
  const std::string row0 = "0000 31/12/2003 23:59:58.0    12.34 " + Blanks(9) + "      -5 " + Blanks(17 * 9) + "\r\n";
  const std::string row1 = "0001 01/01/2004 00:00:00.0 " + Blanks(18) + " 1234567 " + Blanks(17 * 9) + "\r\n";
  const std::string row2 = "0002 31/12/2003 23:59:59.0     1.00 " + Blanks(9) + "       1 " + Blanks(17 * 9) + "\r\n";
  struct Case {
    const char* name;
    double start, end;
    std::string rows;
  };
  // Both ends of the span are inclusive, so a span from midnight to midnight lists sample 1, still
  // numbered 0001 as in the whole record. In the last case sample 1 lies past the end and stops
  // the report, so sample 2 is left out although its time is inside the span.
  const Case cases[] = {
      {"before the first sample", OleDate(2003, 1, 1), OleDate(2003, 12, 31), ""},
      {"the whole record", OleDate(2003, 1, 1), OleDate(2005, 1, 1), row0 + row1 + row2},
      {"the second sample only", OleDate(2004, 1, 1), OleDate(2004, 1, 1), row1},
      {"ends at the first sample after it", OleDate(2003, 12, 31, 23, 59, 58), OleDate(2003, 12, 31, 23, 59, 59),
       row0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportOptions options;
    options.spanStart = c.start;
    options.spanEnd = c.end;
    // The description covers the whole record whatever the span: it gives three intervals and the
    // last acquisition even when no line is listed.
    EXPECT_EQ(HistoryReportText(record, "sel.txt", options),
              Description("sel.txt", "31/12/2003 23:59:59", "3") + head8 + c.rows);
  }
}

TEST(HistoryReport, SixteenPensNameSixteenTagsUnderTheLongDashLine) {
  Device record;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[11] = 1;  // a sample in slot 12 makes the chart show sixteen panels
  AllocateStorage(record, counts);
  // The 250 milliseconds appear as .2 in the sample line, which shows tenths only.
  record.Times[11] = {OleDate(2020, 6, 1, 12, 0, 0, 250)};
  record.Values[11] = {7.5f};
  record.Decimals[11] = 4;  // more than 3 decimals print 3
  for (int k = 0; k < 16; ++k) record.Tag[k] = "C" + std::to_string(k + 1);
  ASSERT_TRUE(SixteenPanels(record, HistoryKind::Current));

  std::string header = " N#  Data       Hora        ";
  for (int k = 0; k < 16; ++k) {
    const std::string tag = "C" + std::to_string(k + 1);
    header += tag + Blanks(9 - tag.size());
  }
  // The sixteen value columns are ruled in two styles, nine of two spaces and seven dashes, then
  // seven of one space and eight dashes: 26 + 9 * 9 + 7 * 9 = 170.
  const std::string dash16 =
      "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------  -------"
      " -------- -------- -------- -------- -------- -------- --------";
  ASSERT_EQ(dash16.size(), 170u);
  ReportOptions options;
  options.sixteenPens = true;
  const std::string text = HistoryReportText(record, "s.txt", options);
  const std::string lines = header + "\r\n" + dash16 + "\r\n" + "0000 01/06/2020 12:00:00.2 " + Blanks(11 * 9) +
                            "   7.500 " + Blanks(4 * 9) + "\r\n";
  // Without this check a shorter text would make the unsigned subtraction below wrap round, and
  // substr would throw instead of the test failing cleanly.
  ASSERT_GE(text.size(), lines.size());
  EXPECT_EQ(text.substr(text.size() - lines.size()), lines);
  // Slot 1 is empty in this record, so the count of one has to come from slot 12.
  EXPECT_NE(text.find("N\xFAmero de Intervalos Base:       1\r\n"), std::string::npos);
  EXPECT_NE(text.find("Vers\xE3o de Firmware: V0.00\r\n"), std::string::npos);
  // The second argument selects the shorter selection line: 26 + 10 * 9 = 116 against 26 + 8 * 9 =
  // 98.
  EXPECT_EQ(ReportDashLine(false, false).size(), 116u);
  EXPECT_EQ(ReportDashLine(false, true).size(), 98u);
}

TEST(HistoryReport, SixteenPanelsFollowsTheSlotsPastTheFirstEightPanels) {
  // A sixteen-pen record shows slot k in panel k; a current-format one has its constant lines in slots 9
  // and 10, without a panel.
  for (const auto& [layout, firstSlot] : {std::pair{HistoryKind::Legacy, 9}, std::pair{HistoryKind::Current, 11}}) {
    // Each record has a sample in one slot only, so the answer depends on that slot alone. The
    // range runs one past slot 20 to check that slot 21 does not call for sixteen panels.
    for (int slot = 1; slot <= 21; ++slot) {
      Device record;
      std::vector<uint32_t> counts(kDeviceChannels, 0);
      counts[slot - 1] = 1;
      AllocateStorage(record, counts);
      EXPECT_EQ(SixteenPanels(record, layout), slot >= firstSlot && slot <= 20)
          << (layout == HistoryKind::Legacy ? "legacy" : "current") << " slot " << slot;
    }
  }
}

TEST(HistoryReport, IntervalAndFirmwareLines) {
  struct Case {
    double interval;
    uint16_t firmware;
    const char* intervalLine;
    const char* firmwareLine;
  };
  // Hours and minutes appear only when needed, and the units below the first one shown are padded
  // to two digits: 3605.25 seconds gives 1h00min05.2seg. Firmware is stored in hundredths, so 5
  // reads V0.05 and 1234 reads V12.34.
  const Case cases[] = {
      {5 / 86400.0, 160, ": 5.0seg\r\n", ": V1.60\r\n"},
      {90 / 86400.0, 5, ": 1min30.0seg\r\n", ": V0.05\r\n"},
      {2 / 24.0, 1234, ": 2h00min00.0seg\r\n", ": V12.34\r\n"},
      {(3600 + 5.25) / 86400.0, 100, ": 1h00min05.2seg\r\n", ": V1.00\r\n"},
      {0.5 / 86400.0, 0, ": 0.5seg\r\n", ": V0.00\r\n"},
      {0, 99, ": 0.0seg\r\n", ": V0.99\r\n"},
  };
  for (const Case& c : cases) {
    Device record;
    record.Interval = c.interval;
    record.FirmwareVersion = c.firmware;
    // This record has no storage allocated, so the description must also come out for a record
    // without samples.
    const std::string text = HistoryReportText(record, "f.txt", ReportOptions{});
    // The expected text runs from the colon to the line end, so an extra unit before or after the
    // interval would be noticed.
    EXPECT_NE(text.find(std::string("Intervalo Base entre Aquisi\xE7\xF5" "es") + c.intervalLine), std::string::npos)
        << c.intervalLine;
    EXPECT_NE(text.find(std::string("Vers\xE3o de Firmware") + c.firmwareLine + "\r\n"), std::string::npos)
        << c.firmwareLine;
  }
}

TEST(HistoryReport, ValueColumns) {
  struct Case {
    float value;
    uint8_t decimals;
    bool comma;
    const char* text;
  };
  // Below three decimals, halves round away from zero and a negative zero loses its sign. A number
  // too long for eight characters is not cut but widens its column, and -9999 is blank with any
  // number of decimals.
  const Case cases[] = {
      {12.34f, 2, false, "   12.34 "},   {12.34f, 2, true, "   12,34 "},   {-9999.0f, 0, false, "         "},
      {-9999.0f, 3, true, "         "},  {0.125f, 2, false, "    0.13 "},  // halves away from zero
      {-0.125f, 2, false, "   -0.13 "},  {2.5f, 0, false, "       3 "},   {-0.0f, 1, false, "     0.0 "},
      {1.05f, 1, false, "     1.0 "},  // 1.05f is just below 1.05
      // Three decimals and more: printf's "%8.3f", ties to the even neighbour and the sign of a negative zero.
      {1.0625f, 7, false, "   1.062 "},  {0.1875f, 4, false, "   0.188 "},  {-0.0625f, 4, true, "  -0,062 "},
      {-0.0004f, 3, false, "  -0.000 "}, {-0.0f, 5, false, "  -0.000 "},  {0.0004f, 4, false, "   0.000 "},
      {-123456.0f, 0, false, " -123456 "}, {-1234567.0f, 1, true, "-1234567,0 "},
      {3.0e10f, 0, false, "30000001024 "}, {-32768.0f, 3, false, "-32768.000 "},
  };
  for (const Case& c : cases) {
    // The cast makes the decimals print as a number, since a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(FormatReportValue(c.value, c.decimals, c.comma), c.text) << c.value << " " << int(c.decimals);
  }
}

TEST(HistoryReport, ValuesWithThreeDecimalsOrMoreAreWhatPrintfGives) {
  // Every count a 16-bit slot with 4 or 5 decimals can hold, as the reader makes its value.
  for (uint8_t decimals : {4, 5}) {
    for (int raw = -32768; raw <= 32767; ++raw) {
      // The division is done in double and then narrowed to float, so the float's own rounding
      // decides which side of a half a value falls on. A raw 625 with four decimals is exactly
      // 0.0625, a true tie, and prints 0.062. A raw -9999 becomes -0.9999 or smaller in size, so
      // the blank marker never arises here.
      const float value = static_cast<float>(raw / std::pow(10.0, decimals));
      char expected[32];
      std::snprintf(expected, sizeof expected, "%8.3f ", static_cast<double>(value));
      // ASSERT stops at the first mismatch rather than reporting up to 131,072 of them.
      ASSERT_EQ(FormatReportValue(value, decimals, false), expected) << raw << " " << int(decimals);
    }
  }
}

TEST(HistoryReport, ColumnsListValuesByPositionWhateverTheirTimes) {
  // A slot stored every second base interval has half the values: its column is blank past them.
  Device record;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[0] = 3;
  counts[1] = 1;
  AllocateStorage(record, counts);
  record.Times[0] = {1.0, 2.0, 3.0};
  record.Times[1] = {3.0};
  record.Values[0] = {1, 2, 3};
  record.Values[1] = {9};
  const std::string text = HistoryReportText(record, "m.txt", ReportOptions{});
  EXPECT_NE(text.find("0000 31/12/1899 00:00:00.0        1        9 "), std::string::npos);
  EXPECT_NE(text.find("0001 01/01/1900 00:00:00.0        2          "), std::string::npos);
}

// A long record: sample i is taken at 01/01/2024 00:00:00 plus i seconds with the value i in slot 1.
// Its report must list every sample once, in order, whole or cut to a span, however it is produced.
class LongReport : public ::testing::Test {
 protected:
  // More than the 86,400 seconds of a day, so the dates pass into 2 January, and enough for the
  // line number to outgrow its four digits.
  static constexpr size_t kSamples = 100'000;

  void SetUp() override {
    std::vector<uint32_t> counts(kDeviceChannels, 0);
    counts[0] = kSamples;
    AllocateStorage(record_, counts);
    for (size_t i = 0; i < kSamples; ++i) {
      record_.Times[0][i] = OleDate(2024, 1, 1) + static_cast<double>(i) / 86400;
      // A float holds every whole number up to 16,777,216 exactly, so each sample prints as its
      // own index.
      record_.Values[0][i] = static_cast<float>(i);
    }
    record_.FirstTime = record_.Times[0].front();
    record_.LastTime = record_.Times[0].back();
  }
  // The line of sample i in a report with that many columns, worked out from the calendar.
  static std::string Line(size_t i, int columns) {
    // Sample 90,000 is day 1, second 3600, and gives 02/01/2024 01:00:00.0. Working in integers
    // keeps the expected text independent of the date conversion under test.
    const size_t day = i / 86400, second = i % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%04zu %02zu/01/2024 %02zu:%02zu:%02zu.0 %8zu ", i, day + 1, second / 3600,
                  second / 60 % 60, second % 60, i);
    return text + Blanks(9 * (columns - 1)) + "\r\n";
  }
  static std::string Body(const std::string& report) {
    // The first run of seven dashes followed by a line end closes the dash line, so what comes
    // after it is the sample lines alone.
    const std::string dashes = "-------\r\n";
    return report.substr(report.find(dashes) + dashes.size());
  }

  Device record_;
};

TEST_F(LongReport, ListsEverySampleOnceInOrderWholeOrWithinTheSpan) {
  struct Case {
    const char* name;
    std::optional<size_t> first, last;  // the span, as sample numbers
    bool clockBack = false;             // sample 80,000 goes back to the time of sample 30,000
  };
  const Case cases[] = {
      {"whole", std::nullopt, std::nullopt},
      {"span across many blocks of lines", 20'000, 70'001},
      {"span to the last sample", 99'000, kSamples - 1},
      {"span of one sample", 54'321, 54'321},
      {"span before every sample", std::nullopt, std::nullopt},
      // The report ends at the first sample past the span, whatever comes after it.
      {"clock set back after the span", 20'000, 70'001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one record, so the time of sample 80,000 is set in every round. This undoes
    // a clock change made by an earlier case.
    record_.Times[0][80'000] = OleDate(2024, 1, 1) + (c.clockBack ? 30'000.0 : 80'000.0) / 86400;
    ReportOptions options;
    // Two cases have no sample numbers, and the word "before" in the name tells the empty
    // selection from the whole report. Renaming that case would change what it tests.
    const bool selection = c.first.has_value() || std::string(c.name).find("before") != std::string::npos;
    if (c.first) {
      // Taking the limits from the record itself makes them equal to the stored times bit for bit,
      // so the inclusive ends can be tested exactly.
      options.spanStart = record_.Times[0][*c.first];
      options.spanEnd = record_.Times[0][*c.last];
    } else if (selection) {
      options.spanStart = OleDate(2023, 1, 1);
      options.spanEnd = OleDate(2023, 2, 1);
    }
    std::string expected;
    if (!selection || c.first) {
      const int columns = selection ? 20 : 16;
      for (size_t i = c.first.value_or(0); i <= c.last.value_or(kSamples - 1); ++i) expected += Line(i, columns);
    }
    const std::string body = Body(HistoryReportText(record_, "longo.txt", options));
    // The whole report is about 17 MB. Comparing sizes first and then a plain bool keeps a failure
    // from printing both texts.
    ASSERT_EQ(body.size(), expected.size());
    EXPECT_TRUE(body == expected);
  }
}

TEST_F(LongReport, ASinkThatRefusesStopsTheReport) {
  std::vector<size_t> pieces;
  const bool written = WriteHistoryReport(record_, "longo.txt", ReportOptions{}, [&](std::string_view bytes) {
    pieces.push_back(bytes.size());
    // The sink accepts two pieces and refuses the third, so the report has to be long enough to
    // need at least three.
    return pieces.size() < 3;
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(pieces.size(), 3u);  // nothing more was handed over after the refusal
}

TEST(HistoryReport, ExportNames) {
  EXPECT_EQ(ProposedExportName("ensaio.hst"), "ensaio.txt");
  EXPECT_EQ(ProposedExportName("/dados/ensaio.hst"), "/dados/ensaio.txt");
  // Only a final ".hst" in lower case is replaced; otherwise ".txt" is appended. A chosen name
  // gets ".txt" only when it has no extension.
  EXPECT_EQ(ProposedExportName("Coleta - Forno"), "Coleta - Forno.txt");
  EXPECT_EQ(ProposedExportName("a.HST"), "a.HST.txt");
  EXPECT_EQ(ChosenExportName("relatorio"), "relatorio.txt");
  EXPECT_EQ(ChosenExportName("relatorio.txt.old"), "relatorio.txt.old");
}

TEST(HistoryReport, ExportWritesTheFileItNamesAndReplacesAnOldOne) {
  fixture::ScratchFolder folder;
  const std::string name = folder.File("forno.txt");
  // The old file is far longer than the new report, so any bytes left over from it would show in
  // the comparison.
  fixture::WriteBytes(name, std::vector<uint8_t>(100000, 'x'));
  std::string error;
  ASSERT_TRUE(ExportHistoryReport(SmallRecord(), name, ReportOptions{}, &error)) << error;
  const auto bytes = fixture::ReadBytes(name);
  // The report contains its own file name, so the expected text must be built with the same full
  // path.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), HistoryReportText(SmallRecord(), name, ReportOptions{}));

  // The folder "no" does not exist, so the export fails and the message must name the file.
  EXPECT_FALSE(ExportHistoryReport(SmallRecord(), folder.File("no/forno.txt"), ReportOptions{}, &error));
  EXPECT_NE(error.find(folder.File("no/forno.txt")), std::string::npos) << error;
}

}  // namespace
}  // namespace ostrevia
