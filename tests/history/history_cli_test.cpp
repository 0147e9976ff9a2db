// ostrevia-cli info, export and save, run as a user runs them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "history/history_reader.h"
#include "history/history_report.h"
#include "support/history_fixture.h"
#include "support/peers.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using fixture::ProgramRun;
using fixture::ReadText;

// Each test gets its own fixture object and thus its own folder_, so tests can reuse names such as
// forno.hst or x.txt without meeting one another's files. The usual path is to build an .hst with
// HistoryFixture, pass it to the command through Run, then compare the exit status, both output
// streams and the files written.
class HistoryCli : public testing::Test {
 protected:
  // LC_ALL=C is the default so that reports print a decimal point whatever the locale of the
  // machine. A caller that passes env replaces the whole list, so it has to name LC_ALL itself if
  // it depends on it.
  ProgramRun Run(const std::vector<std::string>& args,
                 const std::vector<fixture::EnvChange>& env = {{"LC_ALL", "C"}}) {
    return fixture::RunCli(args, env);
  }

  std::string File(const std::string& name) const { return folder_.File(name); }

  // A current-format file: pens in slots 1 and 3, three samples.
  std::string CurrentFile() {
    // With two decimals a raw 1234 reads as 12.34 and a raw 1 as 0.01; the expectations in the
    // tests below rest on these numbers.
    FixturePen a;
    a.type = "Murlentrack";
    a.label = "Forno";
    a.parameter = "Canal 1";
    a.tag = "Temp";
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xBAC"
    // would be one escape that swallows the C. The byte is the one-byte form of º, which the
    // command prints as UTF-8.
    a.unit = "\xBA" "C";
    a.decimals = 2;
    FixturePen c = a;
    // The quotes in the label make the JSON output escape them, which the info test looks for.
    c.label = "Forno \"B\"";
    c.tag = "N\xEDvel";
    c.decimals = 0;
    // The multiplier is set so that info has a value to print for it. It does not scale the
    // samples: raw 7, 8 and 9 are still expected as 7, 8 and 9.
    c.multiplier = 4;
    const std::string name = File("forno.hst");
    // The lists in Sample go by slot, first values, then alarm states, so the middle 0 belongs to
    // the unused slot 2. The third stamp is dated 1904 on purpose: it follows 31/12/2003, and the
    // reader moves it to 01/01/2004, the date the tests expect.
    HistoryFixture()
        .Type("Murlentrack")
        .Title("Medi\xE7\xE3o")
        .Serial("00120034")
        .Firmware(160)
        .Interval(0, 0, 5, 0)
        .Pen(1, a)
        .Pen(3, c)
        .Sample(OleDate(2003, 12, 31, 23, 59, 58), {1234, 0, 7}, {1, 0, -9999})
        .Sample(OleDate(2003, 12, 31, 23, 59, 59), {-9999, 0, 8}, {0, 0, 0})
        .Sample(OleDate(1904, 1, 1, 0, 0, 0), {1, 0, 9}, {-1, 0, 0})
        .WriteTo(name);
    return name;
  }

  // Declared in the fixture, not in a test body, so that File and CurrentFile name paths in the
  // same folder throughout one test.
  fixture::ScratchFolder folder_;
};

// The number after "key": in a JSON text.
std::string NumberAfter(const std::string& json, const std::string& key, size_t from = 0) {
  // The closing quote and colon are part of the search, so "Interval" does not stop at
  // "IntervalSeconds" nor "FirstTime" at "FirstTimeText". The first match from the given position
  // counts.
  const size_t at = json.find("\"" + key + "\":", from);
  if (at == std::string::npos) return "";
  // The 3 stands for the two quotes and the colon. For Decimals, 8 letters plus 3 puts start on
  // the first digit of the value.
  const size_t start = at + key.size() + 3;
  const size_t end = json.find_first_of(",}]", start);
  // If no delimiter follows, end is npos and substr takes the rest of the text. The result is
  // text, not a number, so a caller can compare the exact digits printed or convert them itself.
  return json.substr(start, end - start);
}

// Checks the output in pieces instead of as one text, since dates are better compared as numbers
// than as digits.
TEST_F(HistoryCli, InfoDescribesTheRecordAndItsSlots) {
  const ProgramRun r = Run({"info", CurrentFile()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string& json = r.out;
  // Neighbouring literals with no comma between them join into one piece, so a long piece fixes
  // the order of its fields as well as their values. Slot 20 must appear too: unused slots are
  // listed with used set to false.
  for (const char* piece :
       {"{\"format\":\"current\",\"LastError\":0,\"DriverName\":\"Murlentrack\",\"Title\":\"Medição\","
        "\"FirmwareVersion\":160,\"SerialNumber\":\"00120034\",",
        "\"ChannelCount\":20,\"slots\":[{\"slot\":1,\"used\":true,\"DeviceLabel\":\"Forno\",\"ParameterName\":\"Canal "
        "1\",\"Tag\":\"Temp\",\"Unit\":\"ºC\",\"Decimals\":2,\"InputType\":0,\"LowerLimit\":0,\"UpperLimit\":0,"
        "\"Multiplier\":0,\"SampleCount\":3}",
        "{\"slot\":2,\"used\":false,",
        "{\"slot\":3,\"used\":true,\"DeviceLabel\":\"Forno \\\"B\\\"\",",
        "\"Tag\":\"Nível\",", "\"Multiplier\":4,\"SampleCount\":3}", "{\"slot\":20,"}) {
    EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
  }
  // The sample arrays belong to --samples. The quotes in the search keep FirstTime and LastTime
  // from matching.
  EXPECT_EQ(json.find("\"Times\""), std::string::npos);
  // Dates print with every digit they need: they read back exactly.
  EXPECT_EQ(std::strtod(NumberAfter(json, "FirstTime").c_str(), nullptr), OleDate(2003, 12, 31, 23, 59, 58));
  // This is the 1904 stamp after the year correction; an uncorrected one would fail here by a
  // hundred years.
  EXPECT_EQ(std::strtod(NumberAfter(json, "LastTime").c_str(), nullptr), OleDate(2004, 1, 1));
  // OLE dates count days, so 5 seconds are 5000 of the 86400000 milliseconds of a day.
  EXPECT_EQ(std::strtod(NumberAfter(json, "Interval").c_str(), nullptr), 5000.0 / 86400000.0);
  EXPECT_EQ(NumberAfter(json, "IntervalSeconds"), "5");
  EXPECT_NE(json.find("\"FirstTimeText\":\"2003-12-31T23:59:58.000\","), std::string::npos) << json;
  EXPECT_NE(json.find("\"LastTimeText\":\"2004-01-01T00:00:00.000\","), std::string::npos) << json;
  EXPECT_EQ(json.back(), '\n');
}

TEST_F(HistoryCli, InfoWritesTimesReadablyBesideTheirNumbers) {
  // In -1.25 the whole part is the day before 30/12/1899 and the fraction, taken without its sign,
  // is a quarter of a day: 29/12/1899 at 06:00. Treating the number as a plain distance from the
  // epoch would give 18:00 on the 28th.
  const struct {
    double time;
    const char* text;
  } cases[] = {
      {OleDate(2024, 3, 5, 14, 30, 0) + 250.0 / 86400000.0, "\"2024-03-05T14:30:00.250\""},
      {-1.25, "\"1899-12-29T06:00:00.000\""},  // before the epoch the fraction still counts forward
      {-657434, "\"0100-01-01T00:00:00.000\""},  // the first day an OLE date can be
      {-657435, "null"},                         // no calendar text for it
  };
  FixturePen pen;
  pen.tag = "A";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same file is rewritten on each turn, so the single sample is also the first one, and
    // FirstTimeText shows exactly the time under test.
    HistoryFixture().Pen(1, pen).Sample(c.time, {1}).WriteTo(File("one.hst"));
    const ProgramRun r = Run({"info", File("one.hst")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The quotes are part of the expected text, so the last case demands a bare JSON null and not
    // the string "null".
    EXPECT_NE(r.out.find("\"FirstTimeText\":" + std::string(c.text) + ","), std::string::npos) << r.out;
  }
}

TEST_F(HistoryCli, InfoWithSamplesListsTimesValuesAndAlarms) {
  const ProgramRun r = Run({"info", CurrentFile(), "--samples"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The searches for slot 1 start here, so that a match cannot come from an earlier part of the
  // output.
  const size_t slot1 = r.out.find("{\"slot\":1,");
  // Nine significant digits are enough to read a float back exactly, hence 12.3400002 for 12.34
  // and 0.00999999978 for 0.01. The -9999 in the middle means no value and is not scaled by the
  // two decimals.
  EXPECT_NE(r.out.find("\"Values\":[12.3400002,-9999,0.00999999978],\"Alarms\":[1,0,-1]}", slot1), std::string::npos)
      << r.out;
  EXPECT_EQ(std::strtof("12.3400002", nullptr), 12.34f);
  EXPECT_NE(r.out.find("\"Values\":[7,8,9],\"Alarms\":[-9999,0,0]}"), std::string::npos);
  // A slot without a pen has null where a used one has arrays, which keeps it apart from a used
  // slot with no samples.
  EXPECT_NE(r.out.find("\"SampleCount\":0,\"Times\":null,\"Values\":null,\"Alarms\":null}"), std::string::npos);
  // The 9 is the length of the searched text, so times begins at the first number; strtod then
  // stops at the comma after it.
  const std::string times = r.out.substr(r.out.find("\"Times\":[", slot1) + 9);
  EXPECT_EQ(std::strtod(times.c_str(), nullptr), OleDate(2003, 12, 31, 23, 59, 58));
}

TEST_F(HistoryCli, InfoOfALegacyFileHasNoAlarms) {
  FixturePen pen;
  pen.tag = "L";
  // The pen sits in slot 2, so the 0 in front only fills slot 1. The legacy format has 16 slots
  // and no alarm states, which is why the output must show null for Alarms and end at slot 16.
  HistoryFixture(HistoryFixture::kLegacy).Pen(2, pen).Sample(OleDate(1999, 9, 9), {0, 42}).WriteTo(File("old.hst"));
  const ProgramRun r = Run({"info", File("old.hst"), "--samples"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("{\"format\":\"legacy\","), std::string::npos);
  EXPECT_NE(r.out.find("\"ChannelCount\":16,"), std::string::npos);
  EXPECT_NE(r.out.find("\"Values\":[42],\"Alarms\":null}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"slot\":16,"), std::string::npos);
  EXPECT_EQ(r.out.find("{\"slot\":17,"), std::string::npos);
}

// Three outcomes are told apart by exit status: 1 for a file that is refused, 0 with a message on
// the error stream for a damaged file whose good samples are still shown, and 2 for a wrong
// command line.
TEST_F(HistoryCli, RejectedAndDamagedFiles) {
  // Hour 24 is no time of day, and such an interval makes the reader refuse the header.
  HistoryFixture().Interval(24, 0, 0, 0).WriteTo(File("bad.hst"));
  ProgramRun r = Run({"info", File("bad.hst")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Formato de Histórico inválido\n");
  EXPECT_EQ(Run({"export", File("bad.hst"), File("bad.txt")}).status, 1);
  EXPECT_EQ(Run({"save", File("missing.hst"), File("copy.hst")}).status, 1);

  FixturePen pen;
  pen.tag = "A";
  // The second stamp has an earlier year than the first, so it moves to the year before it.
  // February is later than January, which gives 29/02/2003, a day that does not exist, and the
  // record ends there.
  HistoryFixture()
      .Pen(1, pen)
      .Sample(OleDate(2003, 1, 15), {1})
      .Sample(OleDate(1904, 2, 29), {2})
      .WriteTo(File("damaged.hst"));
  r = Run({"info", File("damaged.hst")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("danificado"), std::string::npos) << r.err;
  // Samples count from 0 and start at byte 2044, after an 84-byte header and 20 pen records of 98
  // bytes. Sample 1 is thus at 2044 + 88 = 2132.
  EXPECT_NE(r.out.find("\"damaged\":{\"sample\":1,\"offset\":2132,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"SampleCount\":1}"), std::string::npos);

  EXPECT_EQ(Run({"info"}).status, 2);
  EXPECT_EQ(Run({"export", File("damaged.hst")}).status, 2);
  // The file exists and can be read, so status 2 here comes from the arguments: a --from with no
  // --to, and in the next call a 31 February.
  EXPECT_EQ(Run({"export", File("damaged.hst"), File("x.txt"), "--from", "01/01/2003 00:00:00"}).status, 2);
  EXPECT_EQ(Run({"export", File("damaged.hst"), File("x.txt"), "--from", "31/02/2003 00:00:00", "--to",
                 "01/03/2003 00:00:00"})
                .status,
            2);
  EXPECT_EQ(Run({"save", File("damaged.hst")}).status, 2);
}

// What is given as a history file and is no regular file: every command that reads one says why,
// never a left-over "No such file or directory".
TEST_F(HistoryCli, AFileThatIsNoRegularFileIsRefusedWithItsReason) {
  const std::string fifo = File("fila");
  // Opening a FIFO to read normally waits until somebody opens it to write. Nobody does so here,
  // so a command that opened it without checking would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(File("pasta")));
  const std::string current = CurrentFile();
  struct Case {
    std::string path, reason;
  };
  // /dev/zero matters because it opens and reads without error and has no end; a refusal has to
  // come from the kind of file, not from a failed read.
  const Case cases[] = {
      {fifo, "não é um arquivo comum (é um FIFO)"},
      {File("pasta"), "não é um arquivo comum (é uma pasta)"},
      {"/dev/zero", "não é um arquivo comum (é um dispositivo)"},
  };
  for (const Case& c : cases) {
    // In combine the good file comes first, so the reason must be that of the second input.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", c.path},
             {"export", c.path, File("x.txt")},
             {"export", c.path, File("x.csv"), "--csv"},
             {"save", c.path, File("x.hst")},
             {"list", c.path},
             {"combine", "overlay", current, c.path, File("y.hst")}}) {
      SCOPED_TRACE(args[0] + " " + c.path);
      const ProgramRun r = Run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
    }
  }
}

TEST_F(HistoryCli, ExportWritesTheReportTheFileNameLineShows) {
  const std::string hst = CurrentFile();
  const std::string out = File("relatório.txt");
  ProgramRun r = Run({"export", hst, out});
  ASSERT_EQ(r.status, 0) << r.err;
  // The report is built a second time inside the test from the same record and output name, and
  // the two texts must agree byte for byte.
  const auto record = ReadHistoryFile(hst, HistoryKind::Current);
  const std::string report = ReadText(out);
  EXPECT_EQ(report, HistoryReportText(*record, out, ReportOptions{}));
  // The command gets the name in UTF-8, but the report holds it in a one-byte encoding, where ó is
  // the single byte F3. File only builds the expected path here; no file of that name is opened.
  EXPECT_NE(report.find("Nome do Arquivo:    " + File("relat\xF3rio.txt") + "\r\n"), std::string::npos);
  EXPECT_NE(report.find("0002 01/01/2004 00:00:00.0     0.01 "), std::string::npos);

  // Both ends of the span are included: the samples at exactly 23:59:59 and 00:00:00 stay. They
  // keep the numbers 0001 and 0002 they have in the full report.
  r = Run({"export", hst, File("span.txt"), "--from", "31/12/2003 23:59:59", "--to", "01/01/2004 00:00:00"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string span = ReadText(File("span.txt"));
  EXPECT_EQ(span.find("0000 "), std::string::npos);
  // The raw value here is -9999, no value, and the report leaves its column blank.
  EXPECT_NE(span.find("0001 31/12/2003 23:59:59.0          "), std::string::npos);
  EXPECT_NE(span.find("0002 01/01/2004 00:00:00.0     0.01 "), std::string::npos);
  // Counting the line feeds catches a row too many or too few that the searches above would miss.
  EXPECT_EQ(std::count(span.begin(), span.end(), '\n'), 14);
}

TEST_F(HistoryCli, ExportNamesEveryPenTheChartHasAPanelFor) {
  // Ten pens of a legacy file, and a current-format file with a pen in slot 11 (panel 9): the chart shows
  // sixteen panels, and the column header names sixteen pens over the long dash line.
  const struct Case {
    HistoryFixture::Format format;
    std::vector<int> slots;
  } cases[] = {{HistoryFixture::kLegacy, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {HistoryFixture::kCurrent, {1, 2, 11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format == HistoryFixture::kLegacy ? "legacy" : "current");
    HistoryFixture file(c.format);
    // Eleven entries reach the highest slot used in either case; slots count from 1 and the vector
    // from 0. The raw value equals the slot number, and slots without a pen stay 0.
    std::vector<int16_t> raws(11, 0);
    for (int slot : c.slots) {
      FixturePen pen;
      pen.tag = "C" + std::to_string(slot);
      file.Pen(slot, pen);
      raws[slot - 1] = static_cast<int16_t>(slot);
    }
    file.Sample(OleDate(2020, 6, 1, 12), {raws[0], raws[1], raws[2], raws[3], raws[4], raws[5], raws[6], raws[7],
                                          raws[8], raws[9], raws[10]});
    const std::string hst = File("pens.hst"), out = File("pens.txt");
    file.WriteTo(hst);
    const ProgramRun r = Run({"export", hst, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each pen takes nine characters, an empty name included, so a slot without a pen leaves a gap
    // and does not shift the later names to the left.
    std::string header = " N#  Data       Hora        ";
    for (int slot = 1; slot <= 16; ++slot) {
      const bool pen = std::find(c.slots.begin(), c.slots.end(), slot) != c.slots.end();
      const std::string tag = pen ? "C" + std::to_string(slot) : "";
      header += tag + std::string(9 - tag.size(), ' ');
    }
    // Nine columns of two spaces and seven dashes, then seven of one space and eight dashes:
    // sixteen columns, each nine wide like the names above them.
    const std::string dash16 =
        "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------  -------"
        " -------- -------- -------- -------- -------- -------- --------";
    const std::string report = ReadText(out);
    // One search covers the blank line, the names, the dashes and the start of the first row, so
    // nothing may stand between them.
    EXPECT_NE(report.find("\r\n\r\n" + header + "\r\n" + dash16 + "\r\n0000 01/06/2020 12:00:00.0 "),
              std::string::npos)
        << report;
  }
}

TEST_F(HistoryCli, ExportFollowsTheDecimalSeparatorOfTheUsersLocale) {
  // A Brazilian locale built into the scratch folder, so that the test needs no system locale.
  const std::string locales = File("locales");
  std::filesystem::create_directories(locales);
  const ProgramRun build = fixture::RunProgram("localedef", {"-i", "pt_BR", "-f", "UTF-8", locales + "/pt_BR.UTF-8"});
  SKIP_WITHOUT_PEER(build.status == 0, "localedef cannot build pt_BR.UTF-8 here: " + build.err);
  const std::string hst = CurrentFile();
  // LOCPATH tells the C library where to look for locales, so the one just built is found without
  // being installed.
  const ProgramRun r = Run({"export", hst, File("br.txt")}, {{"LOCPATH", locales}, {"LC_ALL", "pt_BR.UTF-8"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = ReadText(File("br.txt"));
  EXPECT_NE(report.find("0000 31/12/2003 23:59:58.0    12,34 "), std::string::npos) << report;
  // The interval line keeps its point while the sample values take the comma.
  EXPECT_NE(report.find("5.0seg"), std::string::npos);
}

TEST_F(HistoryCli, SaveWritesTheLegacyFormatWhenAskedTo) {
  const std::string hst = CurrentFile();
  const ProgramRun r = Run({"save", hst, File("copia.hst"), "--format", "legacy"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(IsLegacyHistoryFile(File("copia.hst")));
  // Both files are read back through the reader, so the comparison is of decoded records. The
  // stamps agree because the year correction has already been applied to the original.
  const auto original = ReadHistoryFile(hst, HistoryKind::Current);
  const auto saved = ReadHistoryFile(File("copia.hst"), HistoryKind::Legacy);
  EXPECT_EQ(saved->Values[0], original->Values[0]);
  EXPECT_EQ(saved->Values[2], original->Values[2]);
  EXPECT_EQ(saved->Times[0], original->Times[0]);
  EXPECT_EQ(saved->Tag[2], "Nível");
  const ProgramRun info = Run({"info", File("copia.hst")});
  // The file's device type text is kept (a save never makes a file poorer).
  ASSERT_FALSE(original->DriverName.empty());
  EXPECT_NE(info.out.find("{\"format\":\"legacy\",\"LastError\":0,\"DriverName\":\"" + original->DriverName +
                          "\",\"Title\":\"Medição\""),
            std::string::npos)
      << info.out;
}

// A save never makes a file poorer: without --format OUT takes FILE's own format, so that a
// current-format file keeps its alarm states, device labels and every other field, byte for byte.
TEST_F(HistoryCli, SaveKeepsTheInputsFormatAndEveryField) {
  const std::string hst = CurrentFile();
  // The output name is the same on each turn, so the second and third saves also replace an
  // existing file, the last one with a file of the other format.
  const struct {
    std::vector<std::string> options;
    bool legacy;
  } cases[] = {{{}, false}, {{"--format", "current"}, false}, {{"--format", "legacy"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[1]);
    std::vector<std::string> args = {"save", hst, File("copia.hst")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(IsLegacyHistoryFile(File("copia.hst")), c.legacy);
    if (!c.legacy) {
      // The reader's year correction moved the third time stamp, and the slots without a pen hold
      // "no value" as the recorder writes them: everything else is the file's.
      const auto original = ReadHistoryFile(hst, HistoryKind::Current);
      // The expected bytes start as a copy of the input and are then changed in just the places
      // where a save may differ.
      std::vector<uint8_t> expected = fixture::ReadBytes(hst);
      // The third sample starts at 2044 + 2 * 88 = 2220, and its first 8 bytes are the time stamp,
      // replaced here by the corrected one.
      std::memcpy(expected.data() + 2044 + 2 * 88, &original->Times[0][2], 8);
      for (size_t i = 0; i < 3; ++i) {
        for (size_t k = 0; k < 20; ++k) {
          if (k == 0 || k == 2) continue;
          // After the 8-byte stamp each slot has four bytes, a 16-bit value and a 16-bit alarm
          // state. For slot 2 (k = 1) they are at 12 and 14 within the sample. Stored low byte
          // first, -9999 is F1 D8.
          for (size_t field : {8 + 4 * k, 10 + 4 * k}) {
            expected[2044 + 88 * i + field] = 0xF1;  // -9999
            expected[2044 + 88 * i + field + 1] = 0xD8;
          }
        }
      }
      EXPECT_EQ(fixture::ByteDifference(fixture::ReadBytes(File("copia.hst")), expected), "");
    }
  }
  // A legacy file stays legacy; a format the command does not know is refused.
  ASSERT_EQ(Run({"save", hst, File("velho.hst"), "--format", "legacy"}).status, 0);
  ASSERT_EQ(Run({"save", File("velho.hst"), File("velho2.hst")}).status, 0);
  EXPECT_TRUE(IsLegacyHistoryFile(File("velho2.hst")));
  // The second file is a save of a save: once a file is legacy, saving it again must not change a
  // byte.
  EXPECT_EQ(fixture::ReadBytes(File("velho2.hst")), fixture::ReadBytes(File("velho.hst")));
  // The device type text of the file read is kept in either format, header and pens.
  const auto original = ReadHistoryFile(hst, HistoryKind::Current);
  const auto legacy = ReadHistoryFile(File("velho2.hst"), HistoryKind::Legacy);
  ASSERT_TRUE(original && legacy);
  // Two empty names would be equal as well, and the comparison below would prove nothing.
  ASSERT_FALSE(original->DriverName.empty());
  EXPECT_EQ(legacy->DriverName, original->DriverName);
  const ProgramRun bad = Run({"save", hst, File("x.hst"), "--format", "xls"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--format is current or legacy"), std::string::npos) << bad.err;
  // A refused format must be noticed before the output is created.
  EXPECT_FALSE(std::filesystem::exists(File("x.hst")));
}

}  // namespace
}  // namespace ostrevia
