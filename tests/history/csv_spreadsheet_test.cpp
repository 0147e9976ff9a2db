// The CSV of ostrevia-cli export read by a spreadsheet in the language its dialect is for: LibreOffice,
// headless, imports the default dialect as en-US and the Brazilian one as pt-BR (1046); every value must
// come back as the same number and every time as the same date-time, and a tag holding the separator must
// stay one column.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "support/files.h"
#include "support/history_fixture.h"
#include "support/peers.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using fixture::ProgramRun;
using fixture::RunningProgram;
using fixture::RunProgram;

bool OnPath(const std::string& program) {
  return RunProgram("/bin/sh", {"-c", "command -v " + program + " >/dev/null"}).status == 0;
}

// Every cell of the first sheet of an .xlsx, one line each: "B2 n 0.032" (a number, as stored) or
// "A1 s time" (a text). Python's zipfile and XML reader, nothing of ours.
constexpr const char* kReadCells = R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
book = zipfile.ZipFile(sys.argv[1])
texts = []
if "xl/sharedStrings.xml" in book.namelist():
    for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", ns):
        texts.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
for c in ET.fromstring(book.read("xl/worksheets/sheet1.xml")).iter("{%s}c" % ns["m"]):
    v = c.find("m:v", ns)
    if v is None:
        continue
    kind = c.get("t", "n")
    if kind == "s":
        print(c.get("r"), "s", texts[int(v.text)])
    elif kind == "n":
        print(c.get("r"), "n", v.text)
    else:
        print(c.get("r"), kind, v.text)
)PY";

struct Cell {
  char kind = 0;  // 'n' number, 's' text
  std::string text;
};

std::map<std::string, Cell> ReadCells(const std::string& xlsx) {
  const ProgramRun run = RunProgram("python3", {"-c", kReadCells, xlsx});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, Cell> cells;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t a = line.find(' '), b = line.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    cells[line.substr(0, a)] = {line[a + 1], line.substr(b + 1)};
  }
  return cells;
}

class CsvSpreadsheet : public testing::Test {
 protected:
  std::string File(const std::string& name) const { return folder_.File(name); }

  // Converts the CSV to .xlsx as the import dialog of that separator and language would read it; the
  // path of the workbook, or "" when the conversion failed.
  std::string Import(const std::string& csv, int separator, int language) {
    const std::string out = File("xlsx");
    // A profile of its own, so that no other LibreOffice of this machine takes the conversion over.
    RunningProgram soffice("soffice",
                           {"-env:UserInstallation=file://" + File("profile"), "--headless", "--norestore",
                            "--infilter=CSV:" + std::to_string(separator) + ",34,76,1,,"
                                + std::to_string(language),
                            "--convert-to", "xlsx", "--outdir", out, csv},
                           File("soffice.out"), File("soffice.out"));
    const int status = soffice.Wait(std::chrono::minutes(2));
    EXPECT_EQ(status, 0) << fixture::ReadText(File("soffice.out"));
    if (status != 0) return "";
    const std::string stem = csv.substr(csv.rfind('/') + 1, csv.size() - csv.rfind('/') - 5);
    return out + "/" + stem + ".xlsx";
  }

  fixture::ScratchFolder folder_;
};

TEST_F(CsvSpreadsheet, LibreOfficeReadsBothDialectsAsTheSameNumbersAndTimes) {
  SKIP_WITHOUT_PEER(OnPath("soffice"), "LibreOffice is not installed");
  SKIP_WITHOUT_PEER(OnPath("python3"), "python3 is not installed");
  // Values a decimal point and a decimal comma read differently: 0.032 and 1.250 (thousands in pt-BR),
  // 26.3 (text in pt-BR), and tags holding either separator.
  FixturePen milli;
  milli.tag = "Vaz\xE3o; L1";
  milli.unit = "m\xB3/s";
  milli.decimals = 3;
  FixturePen tenth;
  tenth.tag = "T, forno";
  tenth.decimals = 1;
  FixturePen whole;
  whole.tag = "Contagem";
  const double times[] = {OleDate(2024, 3, 5, 8, 0, 0, 0), OleDate(2024, 3, 5, 8, 0, 0, 250),
                          OleDate(2024, 12, 31, 23, 59, 59, 999)};
  HistoryFixture file;
  file.Pen(1, milli).Pen(2, tenth).Pen(3, whole);
  file.Sample(times[0], {32, 263, 1250});
  file.Sample(times[1], {1250, -9999, -7});
  file.Sample(times[2], {-32768, -12345, 32767});
  file.WriteTo(File("linha.hst"));
  const double values[3][3] = {{0.032, 26.3, 1250}, {1.25, NAN, -7}, {-32.768, -1234.5, 32767}};
  const char* const header[] = {"time", "Vazão; L1 (m³/s)", "T, forno", "Contagem"};

  const struct {
    const char* dialect;
    int separator, language;
  } cases[] = {
      {"en-US", 44, 1033},
      {"pt-BR", 59, 1046},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialect);
    const std::string csv = File(std::string("linha-") + c.dialect + ".csv");
    const ProgramRun r =
        fixture::RunCli({"export", File("linha.hst"), csv, "--csv", "--csv-dialect", c.dialect}, {{"LC_ALL", "C"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string xlsx = Import(csv, c.separator, c.language);
    ASSERT_FALSE(xlsx.empty());
    std::map<std::string, Cell> cells = ReadCells(xlsx);
    for (int col = 0; col < 4; ++col) {
      const std::string at = std::string(1, static_cast<char>('A' + col)) + "1";
      EXPECT_EQ(cells[at].kind, 's') << at;
      EXPECT_EQ(cells[at].text, header[col]) << at;
    }
    EXPECT_EQ(cells.count("E1"), 0u) << "a header split: " << cells["E1"].text;
    for (int row = 0; row < 3; ++row) {
      const std::string n = std::to_string(row + 2);
      const Cell time = cells["A" + n];
      ASSERT_EQ(time.kind, 'n') << "A" << n << " is not a date-time: " << time.text;
      // Half a millisecond: the workbook keeps 15 digits of the day count.
      EXPECT_NEAR(std::strtod(time.text.c_str(), nullptr), times[row], 0.5 / 86400000.0) << "A" << n;
      for (int col = 0; col < 3; ++col) {
        const std::string at = std::string(1, static_cast<char>('B' + col)) + n;
        if (std::isnan(values[row][col])) {
          EXPECT_EQ(cells.count(at), 0u) << at << ": " << cells[at].text;
          continue;
        }
        ASSERT_EQ(cells[at].kind, 'n') << at << " is not a number: " << cells[at].text;
        EXPECT_DOUBLE_EQ(std::strtod(cells[at].text.c_str(), nullptr), values[row][col]) << at;
      }
    }
    EXPECT_EQ(cells.count("A5"), 0u);
  }
}

}  // namespace
}  // namespace ostrevia
