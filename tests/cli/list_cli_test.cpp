// ostrevia-cli list, run as a user runs it: the sheets of several files in order, a view given by
// --from and --to, the messages and exit codes of a view without acquisitions, more than 16384 rows,
// files of two kinds, the information text, and the command lines it refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/history_fixture.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using fixture::ProgramRun;
using fixture::RunCli;

// All samples fall on 5 March 2024, which the list prints day first, as 05/03/2024.
double At(int h, int m, int s) { return OleDate(2024, 3, 5, h, m, s); }

// With one decimal a stored 1 is listed as 0.1; with none, 40 stays 40.
FixturePen PenOf(const std::string& tag, uint8_t decimals) {
  FixturePen pen;
  pen.tag = tag;
  pen.unit = "bar";
  pen.decimals = decimals;
  pen.multiplier = 1;
  return pen;
}

// Pens in slots 1 and 2, `count` samples a minute apart from 08:00:00; the second pen has no value
// at sample 1, the first is high at odd samples.
std::string CurrentFile(const fixture::ScratchFolder& scratch, const std::string& name, int count) {
  HistoryFixture file;
  file.Title("Linha");
  file.Pen(1, PenOf("Temp", 1)).Pen(2, PenOf("Nivel", 0));
  for (int k = 0; k < count; ++k)
    file.Sample(At(8, 0, 0) + k / 1440.0, {static_cast<int16_t>(k), static_cast<int16_t>(k == 1 ? -9999 : 40 + k)},
                {static_cast<int16_t>(k % 2), 0});
  const std::string path = scratch.File(name);
  file.WriteTo(path);
  return path;
}

// Splits at line ends and keeps empty lines. A missing line end after the last line goes
// unnoticed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// An empty column still costs the tab before it. Of the 20 alarm columns two are filled, which
// leaves 18 tabs at the end of a row.
std::string AlarmTail(int emptyColumns) { return std::string(static_cast<size_t>(emptyColumns), '\t'); }

TEST(ListCli, PrintsOneSheetPerFileInOrder) {
  fixture::ScratchFolder scratch;
  const std::string a = CurrentFile(scratch, "a.hst", 3), b = CurrentFile(scratch, "b.hst", 2);
  // The files are given as b, a, so the expected sheets show that the order of the arguments is
  // kept, not that of the names.
  const ProgramRun r = RunCli({"list", b, a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Date, time, two pens, then the 20 alarm columns (only slots 1 and 2 named); no key column.
  const std::string header = "Data\tHora\tTemp\tNivel\tAlm. 1\tAlm. 2" + AlarmTail(18);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "# b.hst", header,
                              "05/03/2024\t08:00:00.0\t0.0\t40\t0\t0" + AlarmTail(18),
                              "05/03/2024\t08:01:00.0\t0.1\t????\t1\t0" + AlarmTail(18),
                              "# a.hst", header,
                              "05/03/2024\t08:00:00.0\t0.0\t40\t0\t0" + AlarmTail(18),
                              "05/03/2024\t08:01:00.0\t0.1\t????\t1\t0" + AlarmTail(18),
                              "05/03/2024\t08:02:00.0\t0.2\t42\t0\t0" + AlarmTail(18),
                          }));
}

TEST(ListCli, AViewListsWhatTheWindowWouldAndTellsItsStart) {
  fixture::ScratchFolder scratch;
  const std::string a = CurrentFile(scratch, "a.hst", 10);
  const ProgramRun r = RunCli({"list", a, "--from", "05/03/2024 08:02:30", "--to", "05/03/2024 08:05:00"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The message gives the start that was asked for, 08:02:30, and not the first listed sample,
  // which is at 08:03:00.
  EXPECT_EQ(r.err, "Primeira Aquisição: 05/03/2024 08:02:30.0\n");
  const std::vector<std::string> lines = Lines(r.out);
  // The file name and the column headings take the first two lines, so rows begin at index 2. A
  // sample exactly at --to is still part of the view, which makes 08:05:00 the last of the three.
  ASSERT_EQ(lines.size(), 2u + 3u);  // 08:03, 08:04, 08:05
  EXPECT_TRUE(lines[2].starts_with("05/03/2024\t08:03:00.0\t0.3\t43\t1\t")) << lines[2];
  EXPECT_TRUE(lines[4].starts_with("05/03/2024\t08:05:00.0\t0.5\t45\t1\t")) << lines[4];
}

TEST(ListCli, AViewWithoutAcquisitionsGivesNoSheetAndExitsOne) {
  fixture::ScratchFolder scratch;
  const std::string a = CurrentFile(scratch, "a.hst", 3);
  const std::string late = scratch.File("late.hst");
  // These samples begin at 09:00:00, well after the view ends at 08:01:30, while a.hst has two
  // samples inside it.
  HistoryFixture().Pen(1, PenOf("X", 0)).Sample(At(9, 0, 0), {1}).Sample(At(9, 1, 0), {2}).WriteTo(late);
  const ProgramRun r = RunCli({"list", a, late, "--from", "05/03/2024 08:00:00", "--to", "05/03/2024 08:01:30"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(late + ": O intervalo selecionado no gráfico não possui aquisições.\n"), std::string::npos)
      << r.err;
  // One file without acquisitions makes the exit status 1 but does not stop the others: a.hst is
  // still printed, and late.hst does not even get its name line.
  EXPECT_NE(r.out.find("# a.hst\n"), std::string::npos);
  EXPECT_EQ(r.out.find("# late.hst"), std::string::npos);
}

TEST(ListCli, MoreThan16384RowsAreCutWithAWarning) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  file.Pen(1, PenOf("T", 0));
  // Samples are one second apart from midnight, six more than the 16384 rows a sheet takes.
  for (int k = 0; k < 16390; ++k) file.Sample(At(0, 0, 0) + k / 86400.0, {static_cast<int16_t>(k % 1000)});
  file.WriteTo(scratch.File("longo.hst"));
  const ProgramRun r = RunCli({"list", scratch.File("longo.hst")});
  // Cutting the list is a warning, not a failure, so the status stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Não é possível apresentar todas as aquisições do intervalo selecionado no gráfico.\n\n"
            "Primeira Aquisição: 05/03/2024 00:00:00.0\nÚltima Aquisição: 05/03/2024 04:33:03.0\n");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u + 16384u);
  // The last row kept is sample 16383, counted from 0: 16383 seconds are 4 h 33 min 3 s, and 16383
  // % 1000 is 383. The last time in the warning is this row's, not that of the file's final
  // sample.
  EXPECT_TRUE(lines.back().starts_with("05/03/2024\t04:33:03.0\t383\t")) << lines.back();
}

TEST(ListCli, FilesOfTheOtherKindAreLeftOutAndToldOnce) {
  fixture::ScratchFolder scratch;
  const std::string legacy = scratch.File("velho.hst"), legacy2 = scratch.File("velho2.hst");
  HistoryFixture old(HistoryFixture::kLegacy);
  old.Pen(1, PenOf("V", 1)).Sample(At(7, 0, 0), {12}).Sample(At(7, 0, 5), {13});
  // One fixture is written under two names, so the two sheets differ in their name line alone.
  old.WriteTo(legacy);
  old.WriteTo(legacy2);
  const std::string a = CurrentFile(scratch, "a.hst", 2), b = CurrentFile(scratch, "b.hst", 2);
  // The first file decides the kind. The legacy one leads here, so both current files are left
  // out, and the message still appears once.
  const ProgramRun r = RunCli({"list", legacy, a, legacy2, b});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "Os arquivos abertos são de versões diferentes. Nem todas as tabelas de dados podem ser apresentadas na "
            "mesma janela.\n");
  // The legacy list: no alarm columns.
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"# velho.hst", "Data\tHora\tV", "05/03/2024\t07:00:00.0\t1.2",
                                                    "05/03/2024\t07:00:05.0\t1.3", "# velho2.hst", "Data\tHora\tV",
                                                    "05/03/2024\t07:00:00.0\t1.2", "05/03/2024\t07:00:05.0\t1.3"}));
}

TEST(ListCli, InfoPrintsTheInformationTextBeforeTheRows) {
  fixture::ScratchFolder scratch;
  const std::string a = CurrentFile(scratch, "a.hst", 2);
  const ProgramRun r = RunCli({"list", "--info", a});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "# a.hst");
  EXPECT_EQ(lines[1], "Título: Linha");
  // The information text gives the whole path, while the line that opens the sheet has the bare
  // file name.
  EXPECT_EQ(lines[2], "Nome do Arquivo:    " + a);
  EXPECT_EQ(lines[5], "Número de Intervalos Base:       2");
  EXPECT_EQ(lines[8], "Pena Tipo de Entrada  TAG      Unid.Eng ");
  EXPECT_EQ(lines[10].substr(0, 5), " 1   ");
  // The cuts follow the headings: the pen number fills the first 5 characters, and TAG starts at
  // character 22. The input type between them is not compared.
  EXPECT_EQ(lines[10].substr(22), "Temp     bar        ");
  // Two samples give two rows at the end, so the column headings are the third line from last.
  EXPECT_TRUE(lines[lines.size() - 3].starts_with("Data\tHora\t")) << lines[lines.size() - 3];
}

TEST(ListCli, RefusedCommandLinesAndFiles) {
  fixture::ScratchFolder scratch;
  const std::string a = CurrentFile(scratch, "a.hst", 2);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  };
  // Status 2 stands for a command line that is wrong in itself, such as a lone --from or a day 32;
  // status 1 for a file that cannot be read or written.
  const std::vector<Case> cases = {
      {{"list"}, 2, "at least one FILE"},
      {{"list", a, "--from", "05/03/2024 08:00:00"}, 2, "--from and --to go together"},
      {{"list", a, "--from", "32/03/2024 08:00:00", "--to", "05/03/2024 08:00:00"}, 2, "is no date and time"},
      {{"list", a, "--from", "05/03/2024 09:00:00", "--to", "05/03/2024 08:00:00"}, 2, "--to comes before --from"},
      {{"list", a, "--xls", scratch.File("no/such/folder/a.xls")}, 1, "no/such/folder/a.xls"},
      {{"list", a, "--bogus"}, 2, "usage: ostrevia-cli list"},
      {{"list", scratch.File("falta.hst"), a}, 1, "falta.hst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
  // A file the reader refuses is told; the others are still listed, of their own kind.
  const ProgramRun r = RunCli({"list", scratch.File("falta.hst"), a});
  EXPECT_NE(r.out.find("# a.hst\n"), std::string::npos);
  // The missing file comes first on the command line, yet it must not settle the kind or count as
  // a file of another kind.
  EXPECT_EQ(r.err.find("versões diferentes"), std::string::npos) << r.err;
}

// --xls writes the workbook the list would show, one sheet per file, and prints nothing.
TEST(ListCli, WritesTheWorkbookAsXls) {
  fixture::ScratchFolder scratch;
  const std::string a = CurrentFile(scratch, "a.hst", 2), b = CurrentFile(scratch, "b.hst", 3);
  const std::string out = scratch.File("leituras.xls");
  const ProgramRun r = RunCli({"list", a, b, "--xls", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  const std::string bytes = fixture::ReadText(out);
  // An OLE2 compound file.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  // The printed sheets, read back by an independent reader when one is installed.
  if (fixture::RunProgram("/usr/bin/python3", {"-c", "import xlrd"}).status != 0) return;
  // The printed list of the same files serves as the reference for what the workbook must hold.
  const ProgramRun listed = RunCli({"list", a, b});
  // The script prints the sheets in the list's own layout. It starts at column 1 because the
  // printed list has no key column, and its join accepts text alone, so a cell stored as a number
  // would make it fail.
  const ProgramRun read = fixture::RunProgram(
      "/usr/bin/python3",
      {"-c",
       "import sys, xlrd\n"
       "book = xlrd.open_workbook(sys.argv[1])\n"
       "for s in book.sheets():\n"
       "    print('# ' + s.name)\n"
       "    for r in range(s.nrows):\n"
       "        print('\\t'.join(s.cell_value(r, c) for c in range(1, s.ncols)))\n",
       out});
  ASSERT_EQ(read.status, 0) << read.err;
  // Empty cells are not stored, so the reader's rows end at their last filled cell.
  std::string expected;
  // Cuts the tabs that end a row, such as the 18 of the empty alarm columns. For a line with
  // nothing but tabs the search gives npos, and npos + 1 wraps to 0, which leaves an empty line.
  for (const std::string& line : Lines(listed.out)) expected += line.substr(0, line.find_last_not_of('\t') + 1) + "\n";
  EXPECT_EQ(read.out, expected);
}

}  // namespace
}  // namespace ostrevia
