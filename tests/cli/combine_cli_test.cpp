// ostrevia-cli combine, run as a user runs it: an overlay and a join of two files read back from the
// legacy file it writes, the program's refusals with their messages, and wrong command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_reader.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "support/programs.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using fixture::ProgramRun;

// Times are fractions of a day, so 5 * kSecond is the five-second base interval.
constexpr double kSecond = 1.0 / 86400.0;

double At(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

// The decimals place the point in the stored integer: 237 with one decimal reads back as 23.7,
// 1234 with two as 12.34.
FixturePen Pen(const std::string& tag, uint8_t decimals) {
  FixturePen pen;
  pen.tag = tag;
  // The literal is split because C is a hexadecimal digit and would otherwise be taken into the
  // escape.
  pen.unit = "\xBA" "C";  // "ºC" on disk
  pen.decimals = decimals;
  pen.multiplier = 1;
  return pen;
}

// Gives a test its own scratch folder and two input files that differ in format, pen slots and
// times. First() and Second() write their file anew under a fixed name at each call and return its
// path, so a second call replaces the earlier file.
class CombineCli : public testing::Test {
 protected:
  // The program runs with LC_ALL=C, so the accented Portuguese messages and titles compared below
  // must come through in the plain C locale too.
  ProgramRun Run(const std::vector<std::string>& args) { return fixture::RunCli(args, {{"LC_ALL", "C"}}); }
  std::string File(const std::string& name) const { return folder_.File(name); }

  // The active chart: a current-format file, pens in slots 1 and 3, three samples from 10:00:00 every 5 s.
  std::string First() {
    const std::string name = File("primeiro.hst");
    // Sample values go by slot: in {237, 0, 5} the 237 belongs to pen 1 and the 5 to pen 3, while
    // the 0 fills the unused slot 2. A stored -9999 means no value and reads back as kNoValue.
    HistoryFixture()
        .Title("Forno")
        .Serial("00120034")
        .Interval(0, 0, 5)
        .Pen(1, Pen("T1", 1))
        .Pen(3, Pen("T3", 0))
        .Sample(At(10, 0, 0), {237, 0, 5})
        .Sample(At(10, 0, 5), {-9999, 0, 6})
        .Sample(At(10, 0, 10), {240, 0, 7})
        .WriteTo(name);
    return name;
  }
  // The other one: a legacy file, one pen in slot 2, two samples from `hour`:00:00 every `seconds`.
  std::string Second(int hour = 11, uint16_t seconds = 5, int pens = 1) {
    const std::string name = File("segundo.hst");
    HistoryFixture file(HistoryFixture::kLegacy);
    file.Interval(0, 0, seconds);
    // Pens fill the slots from 2 upwards, so 15 pens end at slot 16. With the two pens of First()
    // that makes 17, one too many, and 14 pens make exactly 16.
    for (int slot = 2; slot < 2 + pens; ++slot) file.Pen(slot, Pen("S" + std::to_string(slot), 2));
    // All 16 slots get a value, so the same two rows serve any number of pens the tests ask for.
    file.Sample(At(hour, 0, 0), {0, 1234, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})
        .Sample(At(hour, 0, seconds), {0, -9999, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})
        .WriteTo(name);
    return name;
  }

  // Confirms that the output is in the legacy format before reading it as such. The checks are
  // EXPECT ones because the ASSERT macros cannot be used in a function that returns a value.
  std::unique_ptr<Device> ReadBack(const std::string& name) {
    EXPECT_TRUE(IsLegacyHistoryFile(name));
    HistoryReadResult result;
    auto record = ReadHistoryFile(name, HistoryKind::Legacy, &result);
    EXPECT_EQ(result.outcome, HistoryReadResult::kRead) << result.message;
    return record;
  }

  fixture::ScratchFolder folder_;
};

TEST_F(CombineCli, OverlayWritesBothFilesPensOnTheFirstsTimeBase) {
  const ProgramRun r = Run({"combine", "overlay", First(), Second(), File("sobreposto.hst"), "--title", "Fornada 1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const auto record = ReadBack(File("sobreposto.hst"));
  EXPECT_EQ(record->Title, "Fornada 1");
  EXPECT_EQ(record->SerialNumber, "00120034");
  EXPECT_NEAR(record->Interval, 5 * kSecond, 1e-9);
  // The pens are packed without gaps, the first file's before the second's: source slots 1, 3 and
  // 2 become places 1, 2 and 3.
  const std::vector<std::string> tags = {"T1", "T3", "S2"};
  for (int j = 0; j < 16; ++j) {
    SCOPED_TRACE(j + 1);
    EXPECT_EQ(record->SampleCount[j], j < 3 ? 3u : 0u);
    EXPECT_EQ(record->Tag[j], j < 3 ? tags[j] : "");
  }
  EXPECT_EQ(record->Unit[2], "ºC");
  EXPECT_EQ(record->Values[0], (std::vector<float>{23.7f, kNoValue, 24.0f}));
  EXPECT_EQ(record->Values[1], (std::vector<float>{5, 6, 7}));
  // Overlay matches samples by position, not by time: the 11:00:00 value lands on 10:00:00 and the
  // stored gap on 10:00:05. The second file has no third sample, so the last place is filled with
  // kNoValue.
  EXPECT_EQ(record->Values[2], (std::vector<float>{12.34f, kNoValue, kNoValue}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(record->Times[2][i], At(10, 0, 5 * i), 1e-9) << i;
}

TEST_F(CombineCli, JoinWritesTheSecondFilesSamplesAfterTheFirsts) {
  const ProgramRun r = Run({"combine", "join", First(), Second(), File("junto.hst")});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto record = ReadBack(File("junto.hst"));
  // Without --title the result has none; the first file's "Forno" is not carried over.
  EXPECT_EQ(record->Title, "");
  EXPECT_EQ(record->SampleCount[0], 5u);
  EXPECT_EQ(record->Values[0], (std::vector<float>{23.7f, kNoValue, 24.0f, kNoValue, kNoValue}));
  // A pen has no value in the rows of the file it does not come from, here the first three. The
  // last kNoValue is different: it is the -9999 that the second file itself stores at 11:00:05.
  EXPECT_EQ(record->Values[2], (std::vector<float>{kNoValue, kNoValue, kNoValue, 12.34f, kNoValue}));
  const double times[] = {At(10, 0, 0), At(10, 0, 5), At(10, 0, 10), At(11, 0, 0), At(11, 0, 5)};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(record->Times[0][i], times[i], 1e-9) << i;
  EXPECT_NEAR(record->LastTime, At(11, 0, 5), 1e-9);
}

TEST_F(CombineCli, JoinsFilesWhosePeriodsOnlyTouchInEitherOrder) {
  // The second file begins at 10:00:10, the very instant the first one ends.
  const std::string touching = File("seguinte.hst");
  HistoryFixture(HistoryFixture::kLegacy)
      .Interval(0, 0, 5)
      .Pen(2, Pen("S2", 2))
      .Sample(At(10, 0, 10), {0, 1234})
      .Sample(At(10, 0, 15), {0, 1235})
      .WriteTo(touching);
  const std::string first = First();
  // Pens follow the order of the arguments, samples follow time. With the later file first, S2
  // takes index 0 and T1 moves to index 1, yet the values and times expected below are the same
  // for both orders.
  const struct Case {
    const char* name;
    std::string one, other;
    int earlierSlot, laterSlot;  // where the first file's pen T1 and the later file's pen S2 go
  } cases[] = {{"earlier file first", first, touching, 0, 2}, {"later file first", touching, first, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = Run({"combine", "join", c.one, c.other, File("junto.hst")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto record = ReadBack(File("junto.hst"));
    EXPECT_EQ(record->Tag[c.earlierSlot], "T1");
    EXPECT_EQ(record->Tag[c.laterSlot], "S2");
    EXPECT_EQ(record->Values[c.earlierSlot], (std::vector<float>{23.7f, kNoValue, 24.0f, kNoValue, kNoValue}));
    EXPECT_EQ(record->Values[c.laterSlot], (std::vector<float>{kNoValue, kNoValue, kNoValue, 12.34f, 12.35f}));
    // 10:00:10 stands twice: the shared instant keeps one row from either file instead of being
    // merged into one.
    const double times[] = {At(10, 0, 0), At(10, 0, 5), At(10, 0, 10), At(10, 0, 10), At(10, 0, 15)};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(record->Times[c.laterSlot][i], times[i], 1e-9) << i;
    EXPECT_NEAR(record->FirstTime, At(10, 0, 0), 1e-9);
    EXPECT_NEAR(record->LastTime, At(10, 0, 15), 1e-9);
  }
}

TEST_F(CombineCli, RefusesWithTheProgramsMessagesAndLeavesOutAlone) {
  // The inputs break one limit at a time: 2 + 15 pens, a base interval of 10 s against 5 s, and a
  // second file starting at 10:00:00, inside the first one's 10:00:00 to 10:00:10.
  const struct Case {
    const char* name;
    const char* kind;
    int hour;
    uint16_t seconds;
    int pens;
    const char* message;
  } cases[] = {
      {"17 pens", "overlay", 11, 5, 15,
       "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Sobreposição!"},
      {"17 pens", "join", 11, 5, 15, "Gráficos juntos somam mais de 16 Penas. Não é possível realizar a Junção!"},
      {"another base interval", "overlay", 11, 10, 1,
       "Os gráficos possuem intervalos de aquisição diferentes. Não é possível realizar a Sobreposição!"},
      {"crossing periods", "join", 10, 5, 1, "Gráficos se cruzam no horário. Não é possível realizar a Junção!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.kind);
    // OUT is filled before each run, so a refusal that came after the file had been opened for
    // writing would show as lost text.
    fixture::WriteText(File("out.hst"), "kept");
    const ProgramRun r = Run({"combine", c.kind, First(), Second(c.hour, c.seconds, c.pens), File("out.hst")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_EQ(fixture::ReadText(File("out.hst")), "kept");
  }
  // What one command refuses the other may do: 16 pens, crossing periods of one base interval.
  EXPECT_EQ(Run({"combine", "overlay", First(), Second(10, 5, 14), File("out.hst")}).status, 0);
}

TEST_F(CombineCli, WrongCommandLinesAndUnreadableFiles) {
  // Both inputs are valid, so the status 2 expected below can come from the command line alone;
  // trouble with the files themselves gives 1.
  const std::string first = First(), second = Second();
  const std::vector<std::vector<std::string>> wrong = {
      {"combine"},
      {"combine", "overlay", first, second},
      {"combine", "merge", first, second, File("x.hst")},
      {"combine", "join", first, second, File("x.hst"), "extra"},
      {"combine", "join", first, second, File("x.hst"), "--title", "Dezessete letras!"},
      {"combine", "join", first, second, File("x.hst"), "--speed", "3"},
  };
  for (const auto& args : wrong) {
    const ProgramRun r = Run(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("usage: ostrevia-cli combine overlay|join FIRST SECOND OUT"), std::string::npos) << r.err;
  }
  // Sixteen characters are a title, accented ones counted once.
  EXPECT_EQ(Run({"combine", "join", first, second, File("x.hst"), "--title", "Medição do forno"}).status, 0);
  // The title has 16 characters but 18 bytes in UTF-8, so a limit counted in bytes would refuse
  // it. "Dezessete letras!" above has 17 characters and is refused.
  EXPECT_EQ(ReadBack(File("x.hst"))->Title, "Medição do forno");

  // A base interval of 25, 0, 0, where the good files have 0, 0, 5, is enough to have the file
  // refused as an invalid format.
  HistoryFixture().Interval(25, 0, 0).WriteTo(File("bad.hst"));
  ProgramRun r = Run({"combine", "overlay", first, File("bad.hst"), File("y.hst")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Formato de Histórico inválido\n");
  EXPECT_EQ(Run({"combine", "overlay", File("missing.hst"), second, File("y.hst")}).status, 1);
  r = Run({"combine", "overlay", first, second, File("no/such/folder/y.hst")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
}

}  // namespace
}  // namespace ostrevia
