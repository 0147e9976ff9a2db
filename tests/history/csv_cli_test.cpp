// ostrevia-cli export --csv, run as a user runs it: the CSV of every pen in use, whole or of a span, in
// either dialect, and the exit codes of a refused file, an output that cannot be written and a wrong command line.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/history_fixture.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using fixture::ProgramRun;

// Runs the command-line program as a child process on small .hst files and compares exit code,
// standard error and the exact bytes of the CSV. Each test builds its input in a scratch folder
// with HistoryFixture, passes the paths to Run, then reads the output back from the same folder.
// Most tests share the record that Forno writes, so a change to its pens or samples changes the
// expected text in several of them.
class CsvCli : public testing::Test {
 protected:
  // LC_ALL=C fixes the child's locale, so decimal signs and messages don't vary with the machine
  // running the tests.
  ProgramRun Run(const std::vector<std::string>& args) { return fixture::RunCli(args, {{"LC_ALL", "C"}}); }
  std::string File(const std::string& name) const { return folder_.File(name); }

  // Pens in slots 1 and 3 (the second one unused in between), three samples, Windows-1252 texts on disk.
  std::string Forno() {
    FixturePen a;
    a.tag = "Temp";
    // The literal is split because C is a hex digit: written together, the escape would take it in
    // as \xBAC. The byte BA is the Windows-1252 º, which the CSV must give back in UTF-8.
    a.unit = "\xBA" "C";
    a.decimals = 2;
    FixturePen c;
    c.tag = "N\xEDvel, m";
    c.decimals = 0;
    const std::string name = File("forno.hst");
    // A sample lists raw integers from slot 1 on, so the 0 in the middle belongs to unused slot 2
    // and must not become a column. The pen's decimals scale them: 1234 with two decimals is 12.34
    // and -5 is -0.05. A raw -9999 stands for no value and leaves its field empty.
    HistoryFixture()
        .Pen(1, a)
        .Pen(3, c)
        .Sample(OleDate(2003, 12, 31, 23, 59, 50), {1234, 0, 7})
        .Sample(OleDate(2003, 12, 31, 23, 59, 55), {-9999, 0, 8})
        .Sample(OleDate(2004, 1, 1, 0, 0, 0), {-5, 0, -9999})
        .WriteTo(name);
    return name;
  }

  fixture::ScratchFolder folder_;
};

TEST_F(CsvCli, WritesEveryPenInUseWholeOrOfASpan) {
  const std::string hst = Forno();
  ProgramRun r = Run({"export", hst, File("forno.csv"), "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fixture::ReadText(File("forno.csv")),
            "time,Temp (ºC),\"Nível, m\"\n"
            "2003-12-31T23:59:50.000,12.34,7\n"
            "2003-12-31T23:59:55.000,,8\n"
            "2004-01-01T00:00:00.000,-0.05,\n");

  // Both ends belong to the span: the samples at exactly 23:59:55 and 00:00:00 stay, and only the
  // one at 23:59:50 goes.
  r = Run({"export", hst, File("span.csv"), "--from", "31/12/2003 23:59:55", "--to", "01/01/2004 00:00:00", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::ReadText(File("span.csv")),
            "time,Temp (ºC),\"Nível, m\"\n"
            "2003-12-31T23:59:55.000,,8\n"
            "2004-01-01T00:00:00.000,-0.05,\n");
}

// The Brazilian spreadsheets' dialect: a byte-order mark, ";" between fields, decimal commas, CR LF. A
// tag holding ";" is quoted; one holding a comma no longer needs to be. "en-US" names the default.
TEST_F(CsvCli, WritesTheBrazilianDialectWhenAskedFor) {
  const std::string hst = Forno();
  FixturePen p;
  p.tag = "P; \"A\"";
  p.decimals = 3;
  HistoryFixture().Pen(1, p).Sample(OleDate(2024, 3, 5, 8, 0, 0), {32}).Sample(OleDate(2024, 3, 5, 8, 0, 1), {-1250})
      .WriteTo(File("linha.hst"));
  // Raw 32 and -1250 with three decimals become 0,032 and -1,250. "PT-br" shows that the dialect's
  // name is matched without regard to case.
  const struct {
    std::string hst, dialect, expected;
  } cases[] = {
      {hst, "pt-BR",
       "\xEF\xBB\xBFtime;Temp (ºC);Nível, m\r\n"
       "2003-12-31T23:59:50.000;12,34;7\r\n"
       "2003-12-31T23:59:55.000;;8\r\n"
       "2004-01-01T00:00:00.000;-0,05;\r\n"},
      {File("linha.hst"), "PT-br",
       "\xEF\xBB\xBFtime;\"P; \"\"A\"\"\"\r\n"
       "2024-03-05T08:00:00.000;0,032\r\n"
       "2024-03-05T08:00:01.000;-1,250\r\n"},
      {hst, "en-US",
       "time,Temp (ºC),\"Nível, m\"\n"
       "2003-12-31T23:59:50.000,12.34,7\n"
       "2003-12-31T23:59:55.000,,8\n"
       "2004-01-01T00:00:00.000,-0.05,\n"},
  };
  // Every case writes the same out.csv, so each run must also replace what the previous one left,
  // byte-order mark included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialect);
    const ProgramRun r = Run({"export", c.hst, File("out.csv"), "--csv", "--csv-dialect", c.dialect});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixture::ReadText(File("out.csv")), c.expected);
  }
  // A span in the dialect.
  const ProgramRun r = Run({"export", hst, File("span.csv"), "--csv-dialect", "pt-BR", "--csv", "--from",
                            "31/12/2003 23:59:55", "--to", "31/12/2003 23:59:59"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fixture::ReadText(File("span.csv")), "\xEF\xBB\xBFtime;Temp (ºC);Nível, m\r\n2003-12-31T23:59:55.000;;8\r\n");
}

TEST_F(CsvCli, SaysWhatWentWrongWithItsExitCode) {
  const std::string hst = Forno();
  HistoryFixture().Interval(24, 0, 0, 0).WriteTo(File("bad.hst"));
  fixture::WriteText(File("keep.csv"), "old");
  // Status 1 is for files that can't be read or written, 2 for a command line that is refused.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;  // a piece of the message
  } cases[] = {
      {{"export", File("bad.hst"), File("keep.csv"), "--csv"}, 1, "Formato de Histórico inválido"},
      {{"export", hst, File("nada/x.csv"), "--csv"}, 1, "nada/x.csv"},
      {{"export", hst, "--csv"}, 2, "FILE and OUT are required"},
      {{"export", hst, File("keep.csv"), "--csv", "--from", "31/12/2003 23:59:55"}, 2, "go together"},
      {{"export", hst, File("keep.csv"), "--csv", "--from", "32/12/2003 00:00:00", "--to", "01/01/2004 00:00:00"},
       2, "no date and time"},
      {{"export", hst, File("keep.csv"), "--csv=yes"}, 2, "csv"},
      {{"export", hst, File("keep.csv"), "--csv", "--csv-dialect", "pt-PT"}, 2, "pt-PT"},
      {{"export", hst, File("keep.csv"), "--csv", "--csv-dialect"}, 2, "csv-dialect"},
      {{"export", hst, File("keep.csv"), "--csv-dialect", "pt-BR"}, 2, "--csv-dialect goes with --csv"},
  };
  for (const auto& c : cases) {
    // Every row needs at least three arguments, since the third labels its failures.
    SCOPED_TRACE(c.args[2]);
    const ProgramRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // Seven of the rows name keep.csv as their output, and none may touch it, whether the input or
  // the command line was refused.
  EXPECT_EQ(fixture::ReadText(File("keep.csv")), "old");
}

TEST_F(CsvCli, ADamagedFileGivesTheSamplesBeforeTheDamage) {
  FixturePen pen;
  pen.tag = "A";
  // The second sample is dated 1904, after one of 2003, and reading stops there.
  HistoryFixture()
      .Pen(1, pen)
      .Sample(OleDate(2003, 1, 15), {1})
      .Sample(OleDate(1904, 2, 29), {2})
      .WriteTo(File("damaged.hst"));
  const ProgramRun r = Run({"export", File("damaged.hst"), File("d.csv"), "--csv"});
  // Damage is reported on standard error but still counts as success, because the samples before
  // it were exported.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("danificado"), std::string::npos) << r.err;
  EXPECT_EQ(fixture::ReadText(File("d.csv")), "time,A\n2003-01-15T00:00:00.000,1\n");
}

}  // namespace
}  // namespace ostrevia
