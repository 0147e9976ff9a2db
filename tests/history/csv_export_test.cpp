// The CSV of a history record, byte for byte: header (quoting, an empty unit, a pen without a tag), time
// stamps, values with their decimals, empty fields for no value, pens sampling at different times, the
// span, and the file replaced only when complete.
#include "history/csv_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/settings_store.h"
#include "support/files.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::OleDate;

double At(int h, int m, int s, int ms = 0) { return OleDate(2003, 12, 31, h, m, s, ms); }

// Slots 1, 3 and 9 (0-based 0, 2, 8) sampled together three times; slot 2 unused.
Device SmallRecord() {
  Device record;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[0] = counts[2] = counts[8] = 3;
  AllocateStorage(record, counts);
  record.Tag[0] = "Temp";
  record.Unit[0] = "°C";
  record.Decimals[0] = 2;
  record.Tag[2] = "Nível, \"B\"";
  record.Decimals[2] = 0;
  record.Decimals[8] = 7;  // more than three: three
  const std::vector<double> times = {At(23, 59, 50), At(23, 59, 55, 250), At(23, 59, 59, 999)};
  record.Times[0] = record.Times[2] = record.Times[8] = times;
  record.Values[0] = {12.34f, -9999.0f, -0.004f};
  record.Values[2] = {7, 8, -9999.0f};
  record.Values[8] = {1.0f, 2.5f, 1234.5678f};
  return record;
}

TEST(CsvExport, WritesTheHeaderAndOneRowPerSample) {
  const std::string csv = HistoryCsvText(SmallRecord(), {});
  EXPECT_EQ(csv,
            "time,Temp (°C),\"Nível, \"\"B\"\"\",Pena 9\n"
            "2003-12-31T23:59:50.000,12.34,7,1.000\n"
            "2003-12-31T23:59:55.250,,8,2.500\n"
            "2003-12-31T23:59:59.999,0.00,,1234.568\n");
  EXPECT_NE(csv.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
  EXPECT_EQ(csv.find('\r'), std::string::npos);
}

// A unit of blanks (what files recorded from a set-up with an empty unit hold) is no unit: the header
// names the pen alone, never "( )".
TEST(CsvExport, AUnitOfBlanksIsLeftOutOfTheHeader) {
  Device record = SmallRecord();
  record.Unit[0] = " ";
  record.Unit[2] = "   ";
  record.Unit[8] = " m ";
  EXPECT_EQ(HistoryCsvText(record, {}).substr(0, 43), "time,Temp,\"Nível, \"\"B\"\"\",Pena 9 ( m )\n2003");
}

TEST(CsvExport, WritesTheSlotsAskedForInTheirOrder) {
  CsvOptions options;
  options.pens = {2, 0};
  EXPECT_EQ(HistoryCsvText(SmallRecord(), options),
            "time,\"Nível, \"\"B\"\"\",Temp (°C)\n"
            "2003-12-31T23:59:50.000,7,12.34\n"
            "2003-12-31T23:59:55.250,8,\n"
            "2003-12-31T23:59:59.999,,0.00\n");
  // A record without a pen in use has the time column alone.
  EXPECT_EQ(HistoryCsvText(Device(), {}), "time\n");
}

TEST(CsvExport, PensSamplingAtDifferentTimesShareTheRowsOfTheirCommonTimes) {
  Device record;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[0] = 4;
  counts[1] = 2;
  AllocateStorage(record, counts);
  record.Tag[0] = "A";
  record.Tag[1] = "B";
  record.Times[0] = {At(10, 0, 0), At(10, 0, 5), At(10, 0, 10), At(10, 0, 15)};
  record.Values[0] = {1, 2, 3, 4};
  record.Times[1] = {At(10, 0, 0), At(10, 0, 12)};  // the slower pen, and one time of its own
  record.Values[1] = {10, 20};
  EXPECT_EQ(HistoryCsvText(record, {}),
            "time,A,B\n"
            "2003-12-31T10:00:00.000,1,10\n"
            "2003-12-31T10:00:05.000,2,\n"
            "2003-12-31T10:00:10.000,3,\n"
            "2003-12-31T10:00:12.000,,20\n"
            "2003-12-31T10:00:15.000,4,\n");
}

TEST(CsvExport, ASpanKeepsTheSamplesWhoseWholeSecondLiesInIt) {
  const Device record = SmallRecord();
  const struct {
    double start, end;
    std::vector<std::string> rows;
  } cases[] = {
      // 23:59:55.250 is plotted at 23:59:55, 23:59:59.999 at 23:59:59.
      {At(23, 59, 55), At(23, 59, 59), {"23:59:55.250", "23:59:59.999"}},
      {At(23, 59, 50), At(23, 59, 55), {"23:59:50.000", "23:59:55.250"}},
      {At(23, 59, 55, 500), At(23, 59, 58), {}},
      {At(23, 59, 51), At(23, 59, 54), {}},
      {At(0, 0, 0), At(23, 59, 59, 900), {"23:59:50.000", "23:59:55.250", "23:59:59.999"}},
  };
  for (const auto& c : cases) {
    CsvOptions options;
    options.spanStart = c.start;
    options.spanEnd = c.end;
    const std::string csv = HistoryCsvText(record, options);
    std::string expected = "time,Temp (°C),\"Nível, \"\"B\"\"\",Pena 9\n";
    std::string got;
    size_t line = csv.find('\n') + 1;
    EXPECT_EQ(csv.substr(0, line), expected);
    for (size_t at = line; at < csv.size(); at = csv.find('\n', at) + 1) got += csv.substr(at + 11, 12) + ";";
    std::string want;
    for (const std::string& row : c.rows) want += row + ";";
    EXPECT_EQ(got, want) << csv;
  }
}

TEST(CsvExport, FormatsValuesWithTheirDecimalsAndAPoint) {
  const struct {
    float value;
    uint8_t decimals;
    const char* text;
  } cases[] = {
      {12.34f, 2, "12.34"}, {12.34f, 0, "12"},     {12.5f, 0, "12"},      {13.5f, 0, "14"},
      {-3.25f, 1, "-3.2"},  {-0.04f, 1, "0.0"},    {-0.0f, 2, "0.00"},    {1234567.0f, 0, "1234567"},
      {0.1f, 3, "0.100"},   {0.1f, 9, "0.100"},    {-9999.0f, 2, ""},     {-9998.9f, 1, "-9998.9"},
      {25.0f, 1, "25.0"},   {-12.5f, 0, "-12"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvValueText(c.value, c.decimals), c.text) << c.value << " " << int(c.decimals);
}

TEST(CsvExport, QuotesOnlyTheFieldsThatNeedIt) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"Temp", "Temp"},       {"", ""},           {" a b ", " a b "},        {"a,b", "\"a,b\""},
      {"5\" tubo", "\"5\"\" tubo\""}, {"um\ndois", "\"um\ndois\""}, {"cr\r", "\"cr\r\""}, {"ç;é", "ç;é"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
  EXPECT_EQ(CsvTimeText(OleDate(2024, 2, 29, 7, 8, 9, 10)), "2024-02-29T07:08:09.010");
  EXPECT_EQ(CsvTimeText(OleDate(2004, 1, 1)), "2004-01-01T00:00:00.000");
}

// The Brazilian dialect: a byte-order mark once at the start (however many pieces the sink takes),
// ";" between fields and quoting on it rather than on the comma, decimal commas, CR LF.
TEST(CsvExport, WritesTheBrazilianDialect) {
  CsvOptions options;
  options.dialect = CsvDialect::kBrazilian;
  Device record = SmallRecord();
  record.Tag[8] = "P;Q";
  EXPECT_EQ(HistoryCsvText(record, options),
            "\xEF\xBB\xBFtime;Temp (°C);\"Nível, \"\"B\"\"\";\"P;Q\"\r\n"
            "2003-12-31T23:59:50.000;12,34;7;1,000\r\n"
            "2003-12-31T23:59:55.250;;8;2,500\r\n"
            "2003-12-31T23:59:59.999;0,00;;1234,568\r\n");

  const struct {
    const char* text;
    const char* field;
  } fields[] = {{"a,b", "a,b"}, {"a;b", "\"a;b\""}, {"5\" tubo", "\"5\"\" tubo\""}, {"um\r\ndois", "\"um\r\ndois\""}, {"", ""}};
  for (const auto& c : fields) EXPECT_EQ(CsvField(c.text, CsvDialect::kBrazilian), c.field) << c.text;
  const struct {
    float value;
    uint8_t decimals;
    const char* text;
  } values[] = {{0.032f, 3, "0,032"}, {1.25f, 3, "1,250"}, {26.3f, 1, "26,3"}, {-1234.5f, 1, "-1234,5"},
                {-0.04f, 1, "0,0"},   {32767, 0, "32767"}, {-9999.0f, 2, ""}};
  for (const auto& c : values)
    EXPECT_EQ(CsvValueText(c.value, c.decimals, CsvDialect::kBrazilian), c.text) << c.value << " " << int(c.decimals);
  // A float too large for the exact rounding takes the library's digits, with the comma too.
  const std::string huge = CsvValueText(3e38f, 2, CsvDialect::kBrazilian);
  EXPECT_EQ(huge.find('.'), std::string::npos) << huge;
  EXPECT_EQ(huge.substr(huge.size() - 3), ",00") << huge;

  // Over a megabyte: the sink takes it in pieces, and only the first opens with the mark.
  Device big;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[0] = 60000;
  AllocateStorage(big, counts);
  for (uint32_t k = 0; k < counts[0]; ++k) {
    big.Times[0][k] = OleDate(2003, 12, 1) + k / 86400.0;
    big.Values[0][k] = static_cast<float>(k) / 10;
  }
  big.Tag[0] = "A";
  big.Decimals[0] = 1;
  std::vector<std::string> pieces;
  ASSERT_TRUE(WriteHistoryCsv(big, options, [&](std::string_view bytes) {
    pieces.emplace_back(bytes);
    return true;
  }));
  ASSERT_GT(pieces.size(), 1u);
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  EXPECT_EQ(whole.rfind("\xEF\xBB\xBFtime;A\r\n", 0), 0u) << whole.substr(0, 20);
  EXPECT_EQ(whole.find("\xEF\xBB\xBF", 1), std::string::npos);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 60001);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\r'), 60001);
  EXPECT_NE(whole.find("\r\n2003-12-01T16:39:59.000;5999,9\r\n"), std::string::npos);
}

TEST(CsvExport, NamesTheDialectsAndRemembersTheLastInTheSettings) {
  const struct {
    const char* name;
    std::optional<CsvDialect> dialect;
  } names[] = {{"en-US", CsvDialect::kStandard}, {"pt-BR", CsvDialect::kBrazilian}, {"PT-br", CsvDialect::kBrazilian},
               {"pt", std::nullopt},             {"pt-BR ", std::nullopt},          {"", std::nullopt},
               {"pt_BR", std::nullopt}};
  for (const auto& c : names) EXPECT_EQ(CsvDialectNamed(c.name), c.dialect) << c.name;

  fixture::ScratchFolder scratch;
  const std::string path = scratch.File("ostrevia.reg");
  {
    SettingsStore store(path);
    EXPECT_EQ(LoadCsvDialect(store), CsvDialect::kStandard);  // nothing stored
    ASSERT_TRUE(SaveCsvDialect(store, CsvDialect::kBrazilian)) << store.WriteError();
  }
  EXPECT_EQ(LoadCsvDialect(SettingsStore(path)), CsvDialect::kBrazilian);
  {
    SettingsStore store(path);
    ASSERT_TRUE(SaveCsvDialect(store, CsvDialect::kStandard));
  }
  EXPECT_EQ(LoadCsvDialect(SettingsStore(path)), CsvDialect::kStandard);

  // A value that is no dialect's name, or not a text, reads as the standard dialect.
  const std::string key = "\\Software\\Kova\\Ostrevia\\Settings\\Export";
  {
    SettingsStore store(path);
    ASSERT_TRUE(store.WriteString(key, "CsvDialect", "pt-PT"));
  }
  EXPECT_EQ(LoadCsvDialect(SettingsStore(path)), CsvDialect::kStandard);
  {
    SettingsStore store(path);
    ASSERT_TRUE(store.WriteInteger(key, "CsvDialect", 1));
  }
  EXPECT_EQ(LoadCsvDialect(SettingsStore(path)), CsvDialect::kStandard);
}

TEST(CsvExport, ReplacesTheFileOnlyOnceTheCsvIsComplete) {
  fixture::ScratchFolder scratch;
  const std::string target = scratch.File("forno.csv");
  fixture::WriteText(target, "old");
  std::string error;
  ASSERT_TRUE(ExportHistoryCsv(SmallRecord(), target, {}, &error)) << error;
  EXPECT_EQ(fixture::ReadText(target), HistoryCsvText(SmallRecord(), {}));
  // A folder that does not exist: a message naming the file, nothing left behind.
  const std::string missing = scratch.File("nada/forno.csv");
  EXPECT_FALSE(ExportHistoryCsv(SmallRecord(), missing, {}, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(CsvExport, ProposesTheCaptionWithCsv) {
  EXPECT_EQ(ProposedCsvName("/dados/ensaio.hst"), "/dados/ensaio.csv");
  EXPECT_EQ(ProposedCsvName("/dados/ENSAIO.HST"), "/dados/ENSAIO.csv");
  EXPECT_EQ(ProposedCsvName("Coleta  2"), "Coleta  2.csv");
  EXPECT_EQ(ChosenCsvName("/tmp/a"), "/tmp/a.csv");
  EXPECT_EQ(ChosenCsvName("/tmp/a.CSV"), "/tmp/a.CSV");
  EXPECT_EQ(ChosenCsvName("/tmp/a.csv.txt"), "/tmp/a.csv.txt.csv");
}

}  // namespace
}  // namespace ostrevia

namespace ostrevia {
namespace {

// A chart's zoom step leaves its ends a rounding error away from whole seconds; the span still takes
// those seconds.
TEST(CsvExport, ASpanEndARoundingErrorShortOfASecondStillTakesIt) {
  const double min = At(10, 0, 0), max = At(10, 10, 0);
  const double end = max - (max - min) * 0.1;  // 10:09:00 as a zoom step computes it
  ASSERT_NE(end, At(10, 9, 0));
  Device record;
  std::vector<uint32_t> counts(kDeviceChannels, 0);
  counts[0] = 2;
  AllocateStorage(record, counts);
  record.Tag[0] = "A";
  record.Times[0] = {At(10, 1, 0), At(10, 9, 0)};
  record.Values[0] = {1, 2};
  CsvOptions options;
  options.spanStart = min + (max - min) * 0.1;
  options.spanEnd = end;
  EXPECT_EQ(HistoryCsvText(record, options), "time,A\n2003-12-31T10:01:00.000,1\n2003-12-31T10:09:00.000,2\n");
}

}  // namespace
}  // namespace ostrevia

namespace ostrevia {
namespace {

// Values round exactly as printf's "%.*f" (the panels' read-out) rounds them, ties included.
TEST(CsvExport, ValuesRoundAsPrintfRoundsThem) {
  std::vector<float> values = {0.125f, 0.375f, 2.5f, 3.5f, -2.5f, 0.0005f, 1e-9f, -1e-9f, 123456.789f,
                               1e12f,  -1e12f, 16777217.0f, 0.1f, 0.2f, 0.3f};
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int raw = static_cast<int>(seed >> 16) - 32768;  // as a file's 16-bit raw values give them
    values.push_back(static_cast<float>(raw) / static_cast<float>(std::pow(10, (seed >> 4) % 4)));
    std::memcpy(&values.emplace_back(), &seed, sizeof seed);
  }
  for (float v : values) {
    if (!std::isfinite(v) || v == kNoValue) continue;
    for (uint8_t decimals = 0; decimals <= 3; ++decimals) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, static_cast<double>(v));
      std::string want = expected;
      if (want[0] == '-' && want.find_first_not_of("-0.") == std::string::npos) want.erase(0, 1);
      ASSERT_EQ(CsvValueText(v, decimals), want) << v << " " << int(decimals);
    }
  }
}

}  // namespace
}  // namespace ostrevia
