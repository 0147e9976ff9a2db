// The XLS workbook as readers nobody here wrote see it: xlrd (sheet names, every cell as text, column
// widths), Gnumeric's ssconvert and LibreOffice headless (the same cells, as CSV); the layout of the
// records where the readers cannot show it (string storage, record lengths); the names the file gives
// the sheets and the export's file names; and failures that leave the old file as it was.
#include "viewing/xls_writer.h"
#include "viewing/readings_list.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "devices/device.h"
#include "support/files.h"
#include "support/peers.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
using fixture::ReadText;
using fixture::RunProgram;
using fixture::ScratchFolder;
using fixture::WriteText;

constexpr char kPython[] = "/usr/bin/python3";

// ---- workbooks

// A readings list of rows x (key, date, time, pens values, pens alarms) as the list fills it, with
// accented and non-Latin texts in the headings; every text of row r differs from row r+1's.
WorkbookSheet ReadingsSheet(const std::string& name, int rows, int pens, int salt) {
  WorkbookSheet sheet;
  sheet.Name = name;
  sheet.Resize(rows, 3 + 2 * pens);
  sheet.ColumnWidths[0] = 0;  // the hidden key column
  sheet.ColumnWidths[1] = 80;
  sheet.ColumnWidths[2] = 64;
  sheet.Cell(0, 1) = "Data";
  sheet.Cell(0, 2) = "Hora";
  for (int p = 0; p < pens; ++p) {
    sheet.Cell(0, 3 + p) = "Pena " + std::to_string(p + 1) + (p % 3 == 0 ? " (°C)" : p % 3 == 1 ? " Давление" : " 温度");
    sheet.Cell(0, 3 + pens + p) = "Alm. " + std::to_string(p + 1);
    sheet.ColumnWidths[static_cast<size_t>(3 + p)] = 70 + p;
    sheet.ColumnWidths[static_cast<size_t>(3 + pens + p)] = 40 + 3 * p;
  }
  for (int r = 1; r < rows; ++r) {
    const int seconds = r * 5 + salt;
    sheet.Cell(r, 0) = std::to_string(r);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02d/%02d/2024", 1 + (seconds / 86400) % 28, 1 + salt % 12);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
    sheet.Cell(r, 1) = date;
    sheet.Cell(r, 2) = time;
    for (int p = 0; p < pens; ++p) {
      const int raw = (r * 37 + p * 101 + salt) % 2000 - 500;
      sheet.Cell(r, 3 + p) = raw % 97 == 0 ? "????" : std::to_string(raw / 10) + "," + std::to_string(std::abs(raw % 10));
      const int alarm = (r + p) % 7;
      sheet.Cell(r, 3 + pens + p) = alarm == 0 ? "Alto" : alarm == 1 ? "Baixo" : "";
    }
  }
  return sheet;
}

// Texts every writer gets wrong somewhere: Latin-1 accents (one byte each in the file), Greek, Cyrillic,
// Chinese and a character beyond the 16-bit range (UTF-16 in the file), quotes, separators, line
// breaks, empty cells between filled ones, a hidden column and widths up to beyond the format's limit.
Workbook AccentWorkbook() {
  Workbook book;
  WorkbookSheet sheet;
  sheet.Name = "Medições de pressão";
  sheet.Resize(6, 5);
  sheet.ColumnWidths = {0, 1, 64, 300, 5000};
  const char* texts[6][5] = {
      {"chave", "Descrição", "Temperatura (°C)", "ação — ñ ü ß", "ÀÉÎÕÜ çãõ"},
      {"1", "Ωμέγα", "Привет, мир", "温度计", "🌡 termômetro"},
      {"2", "", "aspas \"duplas\"", "vírgula, ponto; e tab\taqui", ""},
      {"3", "linha 1\nlinha 2", "", "", "fim"},
      {"", "", "", "", ""},
      {"5", "€ œ Ÿ (fora do Latin-1)", "¡¿ ÿ þ", "", "x"},
  };
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 5; ++c) sheet.Cell(r, c) = texts[r][c];
  book.Sheets.push_back(sheet);
  WorkbookSheet empty;
  empty.Name = "Vazia";
  book.Sheets.push_back(empty);
  WorkbookSheet odd;
  odd.Name = "[Forno]: 1/2 *?\\";
  odd.Resize(1, 1);
  odd.Cell(0, 0) = "só uma";
  book.Sheets.push_back(odd);
  odd.Name = "'medições de pressão'";
  book.Sheets.push_back(odd);
  return book;
}

// Shared strings long enough to run over many CONTINUE records, split at every kind of place: in a
// one-byte text, in a UTF-16 text, and with texts that change storage from one record to the next.
Workbook LongTextWorkbook() {
  Workbook book;
  WorkbookSheet sheet;
  sheet.Name = "Textos longos";
  sheet.Resize(40, 3);
  for (int r = 0; r < 40; ++r) {
    std::string latin, wide, mixed;
    for (int k = 0; k < 300 + r * 251; ++k) latin += static_cast<char>('a' + (k + r) % 26);
    for (int k = 0; k < 200 + r * 173; ++k) wide += (k + r) % 2 ? "Ж" : "ã";
    for (int k = 0; k < 7 + r * 13; ++k) mixed += k % 5 ? "é" : "x";
    sheet.Cell(r, 0) = latin;
    sheet.Cell(r, 1) = wide;
    sheet.Cell(r, 2) = mixed + std::to_string(r);
  }
  sheet.Cell(39, 0) = std::string(32767, 'z');  // the longest text a cell holds
  book.Sheets.push_back(sheet);
  return book;
}

// Twenty readings lists, the first of the list's full 16384 rows.
Workbook TwentySheets() {
  Workbook book;
  for (int s = 0; s < 20; ++s)
    book.Sheets.push_back(ReadingsSheet("Forno " + std::to_string(s + 1) + (s % 2 ? " ação" : " Ω"), s == 0 ? 16384 : 150,
                                        s % 4 == 0 ? 16 : 4, s));
  return book;
}

// ---- what a reader should find

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::vector<std::string> CellLines(const WorkbookSheet& sheet) {
  std::vector<std::string> lines;
  for (int r = 0; r < sheet.RowCount; ++r)
    for (int c = 0; c < sheet.ColumnCount; ++c)
      if (!sheet.Cell(r, c).empty())
        lines.push_back("cell\t" + std::to_string(r) + "\t" + std::to_string(c) + "\t" + Escaped(sheet.Cell(r, c)));
  return lines;
}

// Names, widths and cells in the form the xlrd script prints them.
std::vector<std::string> ExpectedDump(const Workbook& book) {
  const std::vector<std::string> names = XlsSheetNames(book);
  std::vector<std::string> lines;
  for (size_t s = 0; s < book.Sheets.size(); ++s) {
    const WorkbookSheet& sheet = book.Sheets[s];
    lines.push_back("sheet\t" + Escaped(names[s]));
    for (int c = 0; c < sheet.ColumnCount; ++c) {
      const int pixels = sheet.ColumnWidths[static_cast<size_t>(c)];
      lines.push_back("width\t" + std::to_string(c) + "\t" + std::to_string(XlsColumnWidth(pixels)) + "\t" +
                      (pixels == 0 ? "1" : "0"));
    }
    for (const std::string& line : CellLines(sheet)) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first difference, rather than two dumps of half a million lines.
void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  const size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << "line " << i + 1 << ":\n  expected: " << expected[i] << "\n  read:     " << actual[i];
      return;
    }
  }
  EXPECT_EQ(expected.size(), actual.size()) << "the reader found "
                                            << (actual.size() > n ? actual[n] : "nothing") << " where "
                                            << (expected.size() > n ? expected[n] : "nothing") << " was expected";
}

// ---- the readers

constexpr char kXlrdScript[] = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
def esc(s):
    return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')
out = []
for sheet in book.sheets():
    out.append('sheet\t' + esc(sheet.name))
    for c in sorted(sheet.colinfo_map):
        info = sheet.colinfo_map[c]
        out.append('width\t%d\t%d\t%d' % (c, info.width, info.hidden))
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype != xlrd.XL_CELL_TEXT:
                out.append('not a text\t%d\t%d\t%r' % (r, c, cell.value))
            else:
                out.append('cell\t%d\t%d\t%s' % (r, c, esc(cell.value)))
sys.stdout.buffer.write(''.join(line + '\n' for line in out).encode('utf-8'))
)";

bool XlrdPresent() { return RunProgram(kPython, {"-c", "import xlrd"}).status == 0; }

std::vector<std::string> XlrdDump(const ScratchFolder& folder, const std::string& path) {
  const std::string script = folder.File("dump.py");
  WriteText(script, kXlrdScript);
  const auto run = RunProgram(kPython, {script, path});
  EXPECT_EQ(run.status, 0) << run.err;
  return Lines(run.out);
}

bool OnPath(const std::string& program) {
  return RunProgram("/bin/sh", {"-c", "command -v " + program + " >/dev/null"}).status == 0;
}

// RFC 4180 fields, as both exporters quote them.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
      any = true;
    }
  }
  if (!field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  (void)any;
  return rows;
}

std::vector<std::string> CsvCellLines(const std::string& path) {
  std::vector<std::string> lines;
  const auto rows = ParseCsv(ReadText(path));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty())
        lines.push_back("cell\t" + std::to_string(r) + "\t" + std::to_string(c) + "\t" + Escaped(rows[r][c]));
  return lines;
}

// What a reader printed about the file: its standard error without the lines of its desktop
// libraries, which speak of the machine (no display, no settings daemon), not of the file.
std::string Complaints(const std::string& err) {
  std::string out;
  for (const std::string& line : Lines(err))
    if (line.find("Gtk-") == std::string::npos && line.find("GLib-GIO") == std::string::npos &&
        line.find("dconf") == std::string::npos && !line.empty())
      out += line + "\n";
  return out;
}

// ---- the cases

TEST(XlsWriterTest, XlrdReadsEveryNameCellAndWidthBack) {
  SKIP_WITHOUT_PEER(XlrdPresent(), "python3-xlrd is not installed");
  const struct {
    const char* what;
    Workbook book;
  } cases[] = {
      {"accents, non-Latin texts, odd names, an empty sheet", AccentWorkbook()},
      {"shared strings over many CONTINUE records", LongTextWorkbook()},
      {"twenty sheets, the first of 16384 rows", TwentySheets()},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("book.xls");
    std::string error;
    ASSERT_TRUE(WriteXlsWorkbook(path, c.book, &error)) << error;
    ExpectSameLines(ExpectedDump(c.book), XlrdDump(folder, path));
  }
}

// The readings list's sheet in the file: the hidden key column, the date and time columns 2560 units
// wide, every other column left at the sheet's default width (no width of its own).
TEST(XlsWriterTest, AReadingsListSheetKeepsTheDefaultWidthBeyondTheDateAndTime) {
  SKIP_WITHOUT_PEER(XlrdPresent(), "python3-xlrd is not installed");
  Device record;
  const std::vector<uint32_t> counts{3, 3};
  AllocateStorage(record, counts, true);
  for (int s = 0; s < 2; ++s) {
    record.Tag[s] = "T" + std::to_string(s + 1);
    for (uint32_t i = 0; i < 3; ++i) {
      record.Times[s][i] = 46000.5 + i / 1440.0;
      record.Values[s][i] = static_cast<float>(s * 10 + i);
      record.Alarms[s][i] = 0;
    }
  }
  record.Interval = 1 / 1440.0;
  record.FirstTime = record.Times[0].front();
  record.LastTime = record.Times[0].back();
  const SheetFill fill = FillSheet(OpenedChart(record, HistoryChartKind::Current, "/dados/forno.hst"),
                                   ReadingsListKind::Current, MessageTable(ReadingsListBuiltInTexts()));
  ASSERT_TRUE(fill.Filled);
  ASSERT_GT(fill.Sheet.ColumnCount, 4);
  Workbook book;
  book.Sheets.push_back(fill.Sheet);
  ScratchFolder folder;
  const std::string path = folder.File("leituras.xls");
  std::string error;
  ASSERT_TRUE(WriteXlsWorkbook(path, book, &error)) << error;
  std::vector<std::string> widths;
  for (const std::string& line : XlrdDump(folder, path))
    if (line.rfind("width\t", 0) == 0) widths.push_back(line);
  EXPECT_EQ(widths, (std::vector<std::string>{"width\t0\t0\t1", "width\t1\t2560\t0", "width\t2\t2560\t0"}));
}

// ssconvert writes each sheet as CSV; the cells must be the workbook's.
TEST(XlsWriterTest, GnumericOpensTheFileWithTheSameCells) {
  SKIP_WITHOUT_PEER(OnPath("ssconvert"), "gnumeric's ssconvert is not installed");
  const struct {
    const char* what;
    Workbook book;
  } cases[] = {
      {"accents and non-Latin texts", AccentWorkbook()},
      {"twenty sheets, the first of 16384 rows", TwentySheets()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string path = folder.File("book.xls");
    std::string error;
    ASSERT_TRUE(WriteXlsWorkbook(path, c.book, &error)) << error;
    const auto run = RunProgram("ssconvert", {"-S", "-T", "Gnumeric_stf:stf_csv", path, folder.File("sheet-%n.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Complaints(run.err), "") << "ssconvert complained about the file";
    for (size_t s = 0; s < c.book.Sheets.size(); ++s) {
      SCOPED_TRACE("sheet " + std::to_string(s));
      ExpectSameLines(CellLines(c.book.Sheets[s]), CsvCellLines(folder.File("sheet-" + std::to_string(s) + ".csv")));
    }
  }
}

// One LibreOffice run (it is slow to start): the twenty sheets, every sheet to its own CSV file.
TEST(XlsWriterTest, LibreOfficeOpensTheFileWithTheSameCells) {
  SKIP_WITHOUT_PEER(OnPath("soffice"), "LibreOffice is not installed");
  ScratchFolder folder;
  Workbook book = TwentySheets();
  book.Sheets[1] = AccentWorkbook().Sheets[0];
  const std::string path = folder.File("book.xls");
  std::string error;
  ASSERT_TRUE(WriteXlsWorkbook(path, book, &error)) << error;
  // A profile of its own, so that no other LibreOffice of this machine takes the conversion over.
  const auto run = RunProgram(
      "soffice", {"-env:UserInstallation=file://" + folder.File("profile"), "--headless", "--convert-to",
                  "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                  folder.File("csv"), path});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> names = XlsSheetNames(book);
  for (size_t s = 0; s < book.Sheets.size(); ++s) {
    SCOPED_TRACE(names[s]);
    const std::string csv = folder.File("csv/book-" + names[s] + ".csv");
    ASSERT_TRUE(fs::exists(csv)) << run.out << run.err;
    ExpectSameLines(CellLines(book.Sheets[s]), CsvCellLines(csv));
  }
}

// ---- the records inside, where readers do not look

struct Record {
  uint16_t type = 0;
  uint64_t position = 0;  // in the workbook stream
  std::vector<uint8_t> data;
  uint32_t U16(size_t at) const { return data[at] | data[at + 1] << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// The "Workbook" stream of the compound file, as libgsf's reader gives it, cut into its records.
std::vector<Record> WorkbookRecords(const std::string& path) {
  gsf_init();
  std::vector<Record> records;
  GError* err = nullptr;
  GsfInput* file = gsf_input_stdio_new(path.c_str(), &err);
  if (!file) {
    ADD_FAILURE() << err->message;
    g_error_free(err);
    return records;
  }
  GsfInfile* ole = gsf_infile_msole_new(file, &err);
  g_object_unref(file);
  if (!ole) {
    ADD_FAILURE() << "not a compound file: " << err->message;
    g_error_free(err);
    return records;
  }
  GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook");
  std::vector<uint8_t> bytes;
  if (stream) {
    bytes.resize(static_cast<size_t>(gsf_input_size(stream)));
    if (!bytes.empty()) gsf_input_read(stream, bytes.size(), bytes.data());
    g_object_unref(stream);
  } else {
    ADD_FAILURE() << "no Workbook stream";
  }
  g_object_unref(ole);
  for (size_t at = 0; at + 4 <= bytes.size();) {
    Record r;
    r.type = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    const size_t length = bytes[at + 2] | bytes[at + 3] << 8;
    r.position = at;
    if (at + 4 + length > bytes.size()) {
      ADD_FAILURE() << "record " << r.type << " at " << at << " runs past the stream's end";
      break;
    }
    r.data.assign(bytes.begin() + static_cast<long>(at + 4), bytes.begin() + static_cast<long>(at + 4 + length));
    records.push_back(std::move(r));
    at += 4 + length;
  }
  return records;
}

size_t Utf16Length(const std::string& text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Texts of one byte per character when Latin-1 holds them all, else UTF-16; no record beyond 8224
// bytes; the string index EXTSST pointing at the starts of the right strings.
TEST(XlsWriterTest, SharedStringsAreStoredAsBiff8StoresThem) {
  ScratchFolder folder;
  Workbook small;
  small.Sheets.resize(1);
  small.Sheets[0].Name = "Textos";
  small.Sheets[0].Resize(1, 3);
  small.Sheets[0].Cell(0, 0) = "ação";
  small.Sheets[0].Cell(0, 1) = "Ωmega";
  small.Sheets[0].Cell(0, 2) = "ação";
  std::string error;
  ASSERT_TRUE(WriteXlsWorkbook(folder.File("small.xls"), small, &error)) << error;
  const auto records = WorkbookRecords(folder.File("small.xls"));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().type, 0x0809);
  EXPECT_EQ(records.back().type, 0x000A);
  for (const Record& r : records)
    if (r.type == 0x0042) {
      EXPECT_EQ(r.U16(0), 1200u) << "CODEPAGE";
    }
  const auto sst = std::find_if(records.begin(), records.end(), [](const Record& r) { return r.type == 0x00FC; });
  ASSERT_NE(sst, records.end());
  EXPECT_EQ(sst->U32(0), 3u) << "references";
  EXPECT_EQ(sst->U32(4), 2u) << "unique texts";
  const std::vector<uint8_t> expected = {4, 0, 0, 'a', 0xE7, 0xE3, 'o',                        // "ação", one byte each
                                         5, 0, 1, 0xA9, 0x03, 'm', 0, 'e', 0, 'g', 0, 'a', 0};  // "Ωmega" in UTF-16
  EXPECT_EQ(std::vector<uint8_t>(sst->data.begin() + 8, sst->data.end()), expected);

  const Workbook book = LongTextWorkbook();
  ASSERT_TRUE(WriteXlsWorkbook(folder.File("long.xls"), book, &error)) << error;
  const auto longRecords = WorkbookRecords(folder.File("long.xls"));
  size_t continues = 0;
  std::map<uint64_t, const Record*> at;
  for (const Record& r : longRecords) {
    EXPECT_LE(r.data.size(), 8224u) << "record " << r.type;
    at[r.position] = &r;
    if (r.type == 0x003C) ++continues;
  }
  EXPECT_GT(continues, 10u);
  const auto ext = std::find_if(longRecords.begin(), longRecords.end(), [](const Record& r) { return r.type == 0x00FF; });
  ASSERT_NE(ext, longRecords.end());
  const uint32_t perBucket = ext->U16(0);
  EXPECT_GE(perBucket, 8u);
  const WorkbookSheet& sheet = book.Sheets[0];
  const size_t buckets = (ext->data.size() - 2) / 8;
  EXPECT_EQ(buckets, (sheet.Cells.size() + perBucket - 1) / perBucket);
  for (size_t b = 0; b < buckets; ++b) {
    SCOPED_TRACE("bucket " + std::to_string(b));
    const uint64_t position = ext->U32(2 + 8 * b);
    const uint32_t inRecord = ext->U16(6 + 8 * b);
    const auto record = at.find(position - inRecord);
    ASSERT_NE(record, at.end()) << "no record starts where the bucket says its string's record starts";
    ASSERT_TRUE(record->second->type == 0x00FC || record->second->type == 0x003C);
    // Every text of the sheet is unique, so the table holds them in the sheet's order.
    const Record& holder = *record->second;
    ASSERT_LE(inRecord - 4 + 2u, holder.data.size());
    EXPECT_EQ(holder.U16(inRecord - 4), Utf16Length(sheet.Cells[b * perBucket]));
  }
}

// Excel finds rows through INDEX and DBCELL: every offset in them must land on the record it names.
TEST(XlsWriterTest, RowBlocksAreIndexedWhereTheirRecordsAre) {
  ScratchFolder folder;
  Workbook book;
  book.Sheets.push_back(ReadingsSheet("Forno", 100, 3, 1));
  WorkbookSheet& gaps = book.Sheets[0];
  auto clearRows = [&](int from, int to) {
    for (int r = from; r < to; ++r)
      for (int c = 0; c < gaps.ColumnCount; ++c) gaps.Cell(r, c) = "";
  };
  gaps.Cell(10, 0) = "";  // a row starting further right
  gaps.Cell(12, 5) = "";  // a gap inside a row
  clearRows(20, 21);      // an empty row
  clearRows(32, 64);      // an empty block
  clearRows(96, 100);     // empty rows at the end
  book.Sheets.push_back(ReadingsSheet("Forno", 40, 2, 2));
  std::string error;
  ASSERT_TRUE(WriteXlsWorkbook(folder.File("rows.xls"), book, &error)) << error;
  const auto records = WorkbookRecords(folder.File("rows.xls"));
  std::map<uint64_t, const Record*> at;
  for (const Record& r : records) at[r.position] = &r;
  auto recordAt = [&](uint64_t position) -> const Record* {
    const auto found = at.find(position);
    return found == at.end() ? nullptr : found->second;
  };
  std::vector<uint64_t> sheetStarts;
  for (const Record& r : records)
    if (r.type == 0x0085) sheetStarts.push_back(r.U32(0));
  ASSERT_EQ(sheetStarts.size(), 2u);
  const int blocksWithRows[] = {2, 2};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s));
    const Record* bof = recordAt(sheetStarts[s]);
    ASSERT_TRUE(bof && bof->type == 0x0809 && bof->U16(2) == 0x0010);
    const Record* index = recordAt(sheetStarts[s] + 4 + bof->data.size());
    ASSERT_TRUE(index && index->type == 0x020B);
    const Record* defColWidth = recordAt(index->U32(12));
    EXPECT_TRUE(defColWidth && defColWidth->type == 0x0055);
    const size_t blocks = (index->data.size() - 16) / 4;
    EXPECT_EQ(static_cast<int>(blocks), blocksWithRows[s]);
    const WorkbookSheet& sheet = book.Sheets[s];
    int rowsWithCells = 0, rowsFound = 0;
    for (int r = 0; r < sheet.RowCount; ++r)
      for (int c = 0; c < sheet.ColumnCount; ++c)
        if (!sheet.Cell(r, c).empty()) {
          ++rowsWithCells;
          break;
        }
    for (size_t b = 0; b < blocks; ++b) {
      SCOPED_TRACE("block " + std::to_string(b));
      const uint64_t dbcellAt = index->U32(16 + 4 * b);
      const Record* dbcell = recordAt(dbcellAt);
      ASSERT_TRUE(dbcell && dbcell->type == 0x00D7);
      const uint64_t firstRowAt = dbcellAt - dbcell->U32(0);
      uint64_t cellsAt = firstRowAt + 20;
      for (size_t k = 0; 4 + 2 * k < dbcell->data.size(); ++k) {
        const Record* row = recordAt(firstRowAt + 20 * k);
        ASSERT_TRUE(row && row->type == 0x0208);
        ++rowsFound;
        cellsAt += dbcell->U16(4 + 2 * k);
        const Record* cell = recordAt(cellsAt);
        ASSERT_TRUE(cell && cell->type == 0x00FD) << "no LABELSST where row " << row->U16(0) << "'s cells should start";
        EXPECT_EQ(cell->U16(0), row->U16(0));
        int first = 0;
        while (sheet.Cell(static_cast<int>(row->U16(0)), first).empty()) ++first;
        EXPECT_EQ(cell->U16(2), static_cast<uint32_t>(first));
        EXPECT_EQ(row->U16(2), static_cast<uint32_t>(first));
      }
    }
    EXPECT_EQ(rowsFound, rowsWithCells);
  }
}

// ---- names

TEST(XlsWriterTest, SheetNamesAreMadeValidAndUnique) {
  const std::string longName = "Temperatura do forno de recozimento 3";  // 37 characters
  const std::string cyrillic31 = "Ж" + std::string(29, 'x') + "ж";  // 31 characters, 33 bytes
  const struct {
    std::vector<std::string> given, stored;
  } cases[] = {
      {{"Forno", "Caldeira 2"}, {"Forno", "Caldeira 2"}},
      {{longName}, {longName.substr(0, 31)}},
      {{"a[b]c:d*e?f/g\\h"}, {"a_b_c_d_e_f_g_h"}},
      {{"'aspas'", "''", "", "   "}, {"aspas", "Planilha2", "Planilha3", "   "}},
      {{"Dados", "DADOS", "dados"}, {"Dados", "DADOS (2)", "dados (3)"}},
      {{"Ação", "AÇÃO", "ДАВЛЕНИЕ", "давление"}, {"Ação", "AÇÃO (2)", "ДАВЛЕНИЕ", "давление (2)"}},
      {{longName, longName}, {longName.substr(0, 31), longName.substr(0, 27) + " (2)"}},
      {{cyrillic31, cyrillic31}, {cyrillic31, "Ж" + std::string(26, 'x') + " (2)"}},
      {{"History", "Histórico"}, {"History (2)", "Histórico"}},
      {{std::string(30, 'a') + "🌡"}, {std::string(30, 'a')}},  // never half of a UTF-16 pair
  };
  for (const auto& c : cases) {
    Workbook book;
    for (const std::string& name : c.given) {
      book.Sheets.emplace_back();
      book.Sheets.back().Name = name;
    }
    SCOPED_TRACE(c.given.front());
    EXPECT_EQ(XlsSheetNames(book), c.stored);
  }
}

TEST(XlsWriterTest, ExportFileNames) {
  const struct {
    const char* caption;
    const char* proposed;
  } proposals[] = {
      {"/home/ana/dados/forno.hst", "/home/ana/dados/forno.xls"},
      {"/home/ana/dados/forno", "/home/ana/dados/forno.xls"},
      {"/home/ana/medições/pressão.hst", "/home/ana/medições/pressão.xls"},
      // ".hst" anywhere: the last four characters give way, whatever they are
      {"/home/ana/a.hst.bak", "/home/ana/a.hst.xls"},
      {"/home/ana/coleta.hstñ", "/home/ana/coleta..xls"},  // characters, not bytes
      {"/home/ana/FORNO.HST", "/home/ana/FORNO.HST.xls"},
      {"", ".xls"},
  };
  for (const auto& p : proposals) EXPECT_EQ(ProposedXlsName(p.caption), p.proposed) << p.caption;
  const struct {
    const char* chosen;
    const char* written;
  } choices[] = {
      {"/tmp/relatorio", "/tmp/relatorio.xls"},
      {"/tmp/relatorio.xls", "/tmp/relatorio.xls"},
      {"/tmp/relatorio.xlsx", "/tmp/relatorio.xlsx"},
      {"/tmp/relatorio.xls.antigo", "/tmp/relatorio.xls.antigo"},
      {"/tmp/relatorio.hst", "/tmp/relatorio.hst.xls"},
  };
  for (const auto& c : choices) EXPECT_EQ(ChosenXlsName(c.chosen), c.written) << c.chosen;
}

TEST(XlsWriterTest, ColumnWidthsFromPixels) {
  const struct {
    int pixels, stored;
  } cases[] = {{0, 0}, {-3, 0}, {1, 37}, {7, 256}, {64, 2341}, {100, 3657}, {1785, 65280}, {5000, 65280}};
  for (const auto& c : cases) {
    EXPECT_EQ(XlsColumnWidth(c.pixels), c.stored) << c.pixels;
    if (c.pixels > 0 && c.pixels <= 1785) {
      EXPECT_EQ(XlsColumnPixels(c.stored), c.pixels);
    }
  }
}

// ---- failures

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file is replaced only once the new one is whole: the old one keeps its bytes and its permission
// bits until then, and no temporary file is left behind.
TEST(XlsWriterTest, ReplacesTheFileOnlyWhenComplete) {
  ScratchFolder scratch;
  const std::string folder = scratch.File("out");
  const std::string moved = scratch.File("moved");
  fs::create_directory(folder);
  const std::string path = folder + "/book.xls";
  const Workbook big = TwentySheets();
  rlimit savedSize{};
  getrlimit(RLIMIT_FSIZE, &savedSize);
  struct Fault {
    const char* what;
    std::function<void()> fault, undo;
  };
  const Fault faults[] = {
      {"full disk (file size limit)",
       [&] {
         signal(SIGXFSZ, SIG_IGN);
         rlimit limit = savedSize;
         limit.rlim_cur = 1 << 20;
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
       },
       [&] { setrlimit(RLIMIT_FSIZE, &savedSize); }},
      {"a file where the folder should be",
       [&] {
         fs::rename(folder, moved);
         WriteText(folder, "not a folder");
       },
       [&] {
         fs::remove(folder);
         fs::rename(moved, folder);
       }},
  };
  std::vector<Fault> all(std::begin(faults), std::end(faults));
  // Permissions do not bind root; the file in the folder's place stands for them then.
  if (geteuid() != 0)
    all.push_back({"a folder that cannot be written",
                   [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
                   [&] { fs::permissions(folder, fs::perms::owner_all); }});
  for (const auto& f : all) {
    SCOPED_TRACE(f.what);
    WriteText(path, "the old workbook");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    f.fault();
    std::string error;
    const bool written = WriteXlsWorkbook(path, big, &error);
    f.undo();
    EXPECT_FALSE(written);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(ReadText(path), "the old workbook");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"book.xls"});
  }
  std::string error;
  ASSERT_TRUE(WriteXlsWorkbook(path, AccentWorkbook(), &error)) << error;
  EXPECT_EQ(ReadText(path).substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"book.xls"});
  EXPECT_FALSE(WriteXlsWorkbook(scratch.File("missing/book.xls"), AccentWorkbook(), &error));
  EXPECT_NE(error.find(scratch.File("missing/book.xls")), std::string::npos) << error;
}

// What the format cannot hold is refused before anything is written, naming the sheet and the cell.
TEST(XlsWriterTest, RefusesWhatTheFormatCannotHold) {
  auto sheetOf = [](int rows, int columns) {
    Workbook book;
    book.Sheets.emplace_back();
    book.Sheets.back().Name = "Grande";
    book.Sheets.back().Resize(rows, columns);
    return book;
  };
  Workbook longCell = sheetOf(3, 3);
  longCell.Sheets[0].Cell(1, 2) = std::string(32768, 'x');
  Workbook longWide = sheetOf(3, 3);
  for (int k = 0; k < 32768; ++k) longWide.Sheets[0].Cell(2, 1) += "é";
  Workbook mismatched = sheetOf(3, 3);
  mismatched.Sheets[0].Cells.pop_back();
  const struct {
    const char* what;
    Workbook book;
    std::vector<std::string> told;
  } cases[] = {
      {"65537 rows", sheetOf(65537, 1), {"Grande", "65536"}},
      {"257 columns", sheetOf(1, 257), {"Grande", "256"}},
      {"a cell of 32768 characters", longCell, {"Grande", "C2", "32767"}},
      {"a cell of 32768 accented characters", longWide, {"Grande", "B3", "32767"}},
      {"cells that do not fill the sheet", mismatched, {"Grande"}},
      {"no sheet", Workbook(), {"book.xls"}},
  };
  ScratchFolder folder;
  const std::string path = folder.File("book.xls");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(path, "the old workbook");
    std::string error;
    EXPECT_FALSE(WriteXlsWorkbook(path, c.book, &error));
    for (const std::string& part : c.told) EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_EQ(ReadText(path), "the old workbook");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"book.xls"});
  }
  Workbook widest = sheetOf(2, 256);
  widest.Sheets[0].Cell(1, 255) = "IV2";
  std::string error;
  EXPECT_TRUE(WriteXlsWorkbook(path, widest, &error)) << error;
}

}  // namespace
}  // namespace ostrevia
