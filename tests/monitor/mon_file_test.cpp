// The .mon file: every key and field written and read back, the field rules, the older pen form,
// sections of other names, Windows-1252 on disk, defaults and the stops on bad numbers.
#include "monitor/mon_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using fixture::ReadText;
using fixture::WriteText;

// The values are ones the written form can carry unchanged, so a save and a load can be compared
// field by field: the limits are whole numbers, because fractions are cut on writing; the tag has
// four of the eight characters allowed; and no text contains "|".
PenSetup FullPen() {
  PenSetup p;
  p.DeviceName = "Forno 1";
  p.ParameterName = "Canal 1";
  p.Tag = "Temp";
  p.Unit = "°C";
  p.Decimals = "1";
  p.Colour = 33023;
  p.Style = kStyleDotted;
  p.Width = 1;
  p.Sound = true;
  p.LoEnabled = true;
  p.LoLimit = -20;
  p.HiEnabled = true;
  p.HiLimit = 850;
  p.Recognize = true;
  return p;
}

// Rows 0 and 4 and pens 0 and 2 leave gaps on purpose: an entry has to come back at its own index,
// not moved up to the first free one. The second window sets neither title, history nor constants,
// so it also covers a section where those are absent.
MonitoringFile FullFile() {
  MonitoringFile f;
  f.PortNumber = 3;
  f.Comm.Baud = "19200";
  f.Comm.Timeout = 250;
  // Differs from the 1000 that a load sets, which is how the round trip can tell that this value
  // was not read back.
  f.PollPeriod = 500;
  f.Comm.Rows[0] = {"1", "Murlentrack", "Forno 1"};
  f.Comm.Rows[4] = {"17", "K740", "Estufa"};
  MonitoringSetup w;
  w.Title = "Linha de pintura";
  w.Pens[0] = FullPen();
  w.Pens[2].DeviceName = "Estufa";
  w.Pens[2].ParameterName = "Umidade";
  w.Pens[2].Tag = "UR";
  w.Pens[2].Unit = "%";
  w.Pens[2].Decimals = "0";
  w.Pens[2].Width = 3;
  w.History = true;
  w.HistoryFileName = "/dados/pintura.hst";
  w.RateSeconds = 60;
  w.Constants = true;
  w.ConstantLines[0] = {true, 100, "Max", "°C", "Alta", 255, kStyleSolid, 2};
  w.ConstantLines[1] = {true, -5, "Min", "°C", "Baixa", 65280, kStyleDotted, 1};
  f.Windows.push_back(w);
  MonitoringSetup second;
  second.Pens[7] = FullPen();
  second.Pens[7].Recognize = false;
  second.Pens[7].Sound = false;
  // LoLimit keeps the -20 from FullPen while its alarm is off. That number is not written, so
  // ExpectSamePen must not compare it.
  second.Pens[7].LoEnabled = false;
  f.Windows.push_back(second);
  return f;
}

// Takes the loaded pen first and the saved one second. Both alarm flags are compared before their
// limits, so a lost flag is reported even though the limit check is then skipped.
void ExpectSamePen(const PenSetup& a, const PenSetup& b) {
  EXPECT_EQ(a.DeviceName, b.DeviceName);
  EXPECT_EQ(a.ParameterName, b.ParameterName);
  EXPECT_EQ(a.Tag, b.Tag);
  EXPECT_EQ(a.Unit, b.Unit);
  EXPECT_EQ(a.Decimals, b.Decimals);
  EXPECT_EQ(a.Colour, b.Colour);
  EXPECT_EQ(a.Style, b.Style);
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.Sound, b.Sound);
  EXPECT_EQ(a.LoEnabled, b.LoEnabled);
  // A disabled alarm is written as a blank in place of its limit, so the number behind it does not
  // survive a save. Comparing it regardless would fail for pen 8 of FullFile's second window.
  if (a.LoEnabled) {
    EXPECT_EQ(a.LoLimit, b.LoLimit);
  }
  EXPECT_EQ(a.HiEnabled, b.HiEnabled);
  if (a.HiEnabled) {
    EXPECT_EQ(a.HiLimit, b.HiLimit);
  }
  EXPECT_EQ(a.Recognize, b.Recognize);
}

TEST(MonFile, EveryKeyAndFieldSurvivesASaveAndALoad) {
  fixture::ScratchFolder folder;
  const std::string path = folder.File("set.mon");
  const MonitoringFile saved = FullFile();
  std::string error;
  ASSERT_TRUE(SaveMonitoringFile(path, saved, &error)) << error;

  MonitoringFile loaded;
  // Neither the saved 500 nor the 1000 expected below, so the check shows that the load sets the
  // period itself and does not just leave the caller's value alone.
  loaded.PollPeriod = 1234;
  const MonitoringLoadResult r = LoadMonitoringFile(path, loaded);
  ASSERT_EQ(r.outcome, MonitoringLoadResult::kRead) << r.message;
  EXPECT_EQ(loaded.PortNumber, 3);
  EXPECT_EQ(loaded.Comm.Baud, "19200");
  EXPECT_EQ(loaded.Comm.Timeout, 250);
  EXPECT_EQ(loaded.PollPeriod, 1000);  // "ReadTime" is written but never read
  EXPECT_EQ(loaded.Comm.Rows[0].Address, "1");
  EXPECT_EQ(loaded.Comm.Rows[0].Device, "Murlentrack");
  EXPECT_EQ(loaded.Comm.Rows[0].Label, "Forno 1");
  EXPECT_EQ(loaded.Comm.Rows[4].Label, "Estufa");
  // Dev_1 and Dev_5 are in the file and Dev_2 is not: the key's number, less one, gives the row.
  EXPECT_TRUE(loaded.Comm.Rows[1].Label.empty());

  ASSERT_EQ(loaded.Windows.size(), 2u);
  const MonitoringSetup& w = loaded.Windows[0];
  EXPECT_EQ(w.Title, "Linha de pintura");
  ExpectSamePen(w.Pens[0], saved.Windows[0].Pens[0]);
  ExpectSamePen(w.Pens[2], saved.Windows[0].Pens[2]);
  EXPECT_FALSE(w.Pens[1].Used());
  EXPECT_EQ(w.Pens[1].Colour, kPenColours[1]);  // a pen not in the file keeps its defaults
  EXPECT_TRUE(w.History);
  EXPECT_EQ(w.HistoryFileName, "/dados/pintura.hst");
  EXPECT_EQ(w.RateSeconds, 60);
  EXPECT_TRUE(w.Constants);
  for (int i = 0; i < 2; ++i) {
    const ConstantLineSetup& a = w.ConstantLines[i];
    const ConstantLineSetup& b = saved.Windows[0].ConstantLines[i];
    EXPECT_TRUE(a.Enabled);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.Tag, b.Tag);
    EXPECT_EQ(a.Unit, b.Unit);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Colour, b.Colour);
    EXPECT_EQ(a.Style, b.Style);
    EXPECT_EQ(a.Width, b.Width);
  }
  const MonitoringSetup& second = loaded.Windows[1];
  ExpectSamePen(second.Pens[7], saved.Windows[1].Pens[7]);
  // The second section carries no history or constant keys, and their absence is what turns these
  // flags off.
  EXPECT_FALSE(second.History);
  EXPECT_FALSE(second.Constants);
  EXPECT_FALSE(second.ConstantLines[0].Enabled);
}

// Checks the exact text first and then what reading it gives back, because some values change on
// the way: a limit loses its fraction and a "|" becomes "_". Keys count from one and arrays from
// zero, so Rows[1] is Dev_2 and Pens[1] is Pen2.
TEST(MonFile, ValuesAreWrittenAsTheFieldRulesSay) {
  MonitoringFile f;
  f.PortNumber = 1;
  f.Comm.Baud = "9600";
  f.Comm.Timeout = 150;
  f.Comm.Rows[1] = {"7", "K740", "L"};
  f.Comm.Rows[2] = {"0", "K740", "Zero"};  // not written: address 0
  f.Comm.Rows[3] = {"", "K740", "Vazio"};  // not written: no address
  f.Comm.Rows[5] = {"9", "", "SemTipo"};   // not written: no type
  MonitoringSetup w;
  PenSetup& p = w.Pens[1];
  p.DeviceName = "L";
  p.ParameterName = "P";
  p.Tag = "T";
  p.Unit = "";
  p.Decimals = "1";
  p.Colour = 33023;
  p.HiEnabled = true;
  p.HiLimit = 850;
  PenSetup& q = w.Pens[2];
  q.DeviceName = "L";
  q.ParameterName = "P";
  q.Tag = "a|b";
  q.LoEnabled = true;
  q.LoLimit = 12.7f;
  q.HiEnabled = true;
  // The negative limit tells cutting from rounding down: -12.7 is written as -12, where rounding
  // down would give -13.
  q.HiLimit = -12.7f;
  w.Pens[3].DeviceName = "Nenhum";  // not written
  w.History = true;                 // without a file name: not written
  f.Windows.push_back(w);

  // A pen's twelve fields are, in order: device, parameter, tag, unit, decimals, colour, style,
  // width, sound, Lo limit, Hi limit, recognize. Pen3's decimals 0 and colour 32768 are not set
  // above. They are defaults of the set-up, so changing a default changes the expected text.
  const std::string text = MonitoringText("", f);
  EXPECT_NE(text.find("[Comm Config]\r\nPort=1\r\nBaud=9600\r\nTimeout=150\r\nReadTime=1000\r\nDev_2=7|K740|L|\r\n"),
            std::string::npos)
      << text;
  // Dev_3, Dev_4 and Dev_6 are the three incomplete rows, Pen1 is unused and Pen4 has the device
  // "Nenhum". The search covers the whole text, so no label or title in this test may contain one
  // of these words.
  for (const char* absent : {"Dev_3", "Dev_4", "Dev_6", "Pen1=", "Pen4=", "Const0", "HistoryFileName", "Mode"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // The example of a pen: no unit, one decimal, solid width 1, no sound, no Lo alarm, Hi at 850.
  EXPECT_NE(text.find("[Graph 1]\r\nPen2=L|P|T| |1|33023|0|1|0| |850|0|\r\n"), std::string::npos) << text;
  // Limits lose their fraction towards zero; a "|" in a text would split it.
  EXPECT_NE(text.find("Pen3=L|P|a_b| |0|32768|0|1|0|12|-12|0|\r\n"), std::string::npos) << text;
  // Unlike the history keys, the title key is written even when there is no title.
  EXPECT_NE(text.find("TitleGraph=\r\n"), std::string::npos);

  MonitoringFile back;
  ASSERT_EQ(ParseMonitoringText(text, back).outcome, MonitoringLoadResult::kRead);
  // The blank an empty unit is written as is the field's place holder: the unit comes back empty, as
  // does a constant line's.
  EXPECT_EQ(back.Windows[0].Pens[1].Unit, "");
  MonitoringFile constants;
  // Const fields run: enabled, value, tag, unit, name, colour, style, width. The two lines differ
  // in the unit, one blank against two, to show that just the single blank stands for empty.
  ASSERT_EQ(ParseMonitoringText("[Graph 1]\r\nPen1=L|P|T| |1|255|\r\nConst0=1|25| | |Ref|255|0|1|\r\n"
                                "Const1=1|30|X|  |Dois|255|0|1|\r\n",
                                constants)
                .outcome,
            MonitoringLoadResult::kRead);
  EXPECT_EQ(constants.Windows[0].Pens[0].Unit, "");
  EXPECT_EQ(constants.Windows[0].ConstantLines[0].Unit, "");
  EXPECT_EQ(constants.Windows[0].ConstantLines[1].Unit, "  ");  // more than the one blank is a unit
  EXPECT_EQ(back.Windows[0].Pens[2].LoLimit, 12.0f);
  EXPECT_EQ(back.Windows[0].Pens[2].HiLimit, -12.0f);
  // There is no separate on/off field for an alarm: the blank in the limit's place is what reads
  // back as disabled.
  EXPECT_FALSE(back.Windows[0].Pens[1].LoEnabled);
}

// The second case ends in a space because the cut falls right after "Entrada " and nothing trims
// it. "Ação Óti" is eight characters but eleven bytes in UTF-8, so a cut by bytes would end sooner
// and could split a letter.
TEST(MonFile, ThePenTagIsWrittenCutToEightCharactersAndTheSetUpKeepsItWhole) {
  const struct {
    const char *tag, *written;
  } cases[] = {
      {"Temperatura", "Temperat"},
      {"Entrada Analógica 1", "Entrada "},
      {"Ação Ótima", "Ação Óti"},  // characters, not bytes
      {"Pressão", "Pressão"},
      {"TT-01", "TT-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    PenSetup pen;
    pen.DeviceName = "L";
    pen.ParameterName = "Entrada Analógica 1";
    pen.Tag = c.tag;
    pen.Unit = "Unidades";
    EXPECT_EQ(SplitFields(PenValue(pen))[2], c.written);
    EXPECT_EQ(SplitFields(PenValue(pen))[3], "Unidades");
    // The cut happens in the written text alone. After a save the pen in memory still has the long
    // tag, and it is the next load that brings the short one.
    EXPECT_EQ(pen.Tag, c.tag);
  }
}

// The window's own Constants flag is not set here: one enabled line is enough for both to be
// written. The disabled line goes to disk with all its fields, but reading skips them, so its name
// and colour are lost after a save and a load.
TEST(MonFile, ConstantsAreWrittenTogetherWhenEitherIsEnabled) {
  MonitoringFile f;
  MonitoringSetup w;
  w.ConstantLines[0] = {false, 100, "A", "", "Alta", 12615808, kStyleDotted, 1};
  w.ConstantLines[1] = {true, 0, "B", "u", "Baixa", 255, kStyleSolid, 2};
  f.Windows.push_back(w);
  const std::string text = MonitoringText("", f);
  EXPECT_NE(text.find("Const0=0|100|A| |Alta|12615808|2|1|\r\nConst1=1|0|B|u|Baixa|255|0|2|\r\n"), std::string::npos)
      << text;

  // Reading: a Const whose first field is not "1" leaves that line out.
  MonitoringFile back;
  ASSERT_EQ(ParseMonitoringText(text, back).outcome, MonitoringLoadResult::kRead);
  const MonitoringSetup& b = back.Windows[0];
  // Constants is worked out on reading: true here because Const1 is enabled, and false below where
  // the one line present starts with "0".
  EXPECT_TRUE(b.Constants);
  EXPECT_FALSE(b.ConstantLines[0].Enabled);
  EXPECT_TRUE(b.ConstantLines[0].Name.empty());  // the apply disables a line without a name
  EXPECT_TRUE(b.ConstantLines[1].Enabled);
  EXPECT_EQ(b.ConstantLines[1].Name, "Baixa");
  EXPECT_EQ(b.ConstantLines[1].Colour, 255u);

  // Reuses the same object: the windows are replaced, not added to, so index 0 is the new window
  // and the line enabled by the previous parse is gone.
  ASSERT_EQ(ParseMonitoringText("[Graph 1]\r\nConst1=0|5|x|y|z|1|0|1|\r\n", back).outcome, MonitoringLoadResult::kRead);
  EXPECT_FALSE(back.Windows[0].Constants);
  EXPECT_FALSE(back.Windows[0].ConstantLines[1].Enabled);
}

TEST(MonFile, TheShorterPenFormLoadsItsColourWithoutAlarms) {
  MonitoringFile f;
  // Six fields, ending at the colour, are accepted. The text also has a lower-case section name,
  // an upper-case key and bare "\n" line ends, so it covers those three as well.
  ASSERT_EQ(ParseMonitoringText("[graph 2]\nPEN1=Forno|Canal 2|T|C|2|255|\n", f).outcome, MonitoringLoadResult::kRead);
  // "[graph 2]" is the only section, and its window is at index 0: windows are packed in order, so
  // an index does not tell the section's number.
  ASSERT_EQ(f.Windows.size(), 1u);
  const PenSetup& p = f.Windows[0].Pens[0];
  EXPECT_EQ(p.DeviceName, "Forno");
  EXPECT_EQ(p.ParameterName, "Canal 2");
  EXPECT_EQ(p.Decimals, "2");
  EXPECT_EQ(p.Colour, 255u);
  EXPECT_EQ(p.Style, kStyleSolid);
  EXPECT_EQ(p.Width, 1);
  EXPECT_FALSE(p.Sound);
  EXPECT_FALSE(p.LoEnabled);
  EXPECT_FALSE(p.HiEnabled);
  EXPECT_FALSE(p.Recognize);
}

TEST(MonFile, MissingKeysTakeTheirDefaults) {
  MonitoringFile f;
  // Filled in beforehand so that a row left over from an earlier set-up would show up after the
  // parse.
  f.Comm.Rows[0] = {"1", "K740", "Velho"};
  ASSERT_EQ(ParseMonitoringText("[Comm Config]\nDev_64=3|K740|Fim|\n[Graph 1]\nHistoryFileName=h.hst\n", f).outcome,
            MonitoringLoadResult::kRead);
  EXPECT_EQ(f.PortNumber, 0);
  EXPECT_EQ(f.Comm.Baud, "0");  // selects no baud rate
  EXPECT_EQ(f.Comm.Timeout, 0);
  EXPECT_TRUE(f.Comm.Rows[0].Label.empty());  // the table is replaced
  EXPECT_EQ(f.Comm.Rows[63].Label, "Fim");
  ASSERT_EQ(f.Windows.size(), 1u);
  EXPECT_TRUE(f.Windows[0].Title.empty());
  EXPECT_EQ(f.Windows[0].RateSeconds, 1);
  EXPECT_FALSE(f.Windows[0].Pens[0].Used());

  // Only "Comm Config": no window. A port that is not a number reads as 0.
  ASSERT_EQ(ParseMonitoringText("[Comm Config]\nPort=COM3\nBaud=9600\n", f).outcome, MonitoringLoadResult::kRead);
  EXPECT_TRUE(f.Windows.empty());
  EXPECT_EQ(f.PortNumber, 0);
  EXPECT_EQ(f.Comm.Baud, "9600");
}

TEST(MonFile, GraphSectionsAreReadInNumberOrderOneToEight) {
  MonitoringFile f;
  // The sections stand in the order 9, 2, 1, so windows taken in file order would put "dois"
  // before "um", and a missing upper bound would give three windows instead of two.
  ASSERT_EQ(ParseMonitoringText("[Graph 9]\nTitleGraph=nove\n[Graph 2]\nTitleGraph=dois\n[Graph 1]\nTitleGraph=um\n",
                                f)
                .outcome,
            MonitoringLoadResult::kRead);
  ASSERT_EQ(f.Windows.size(), 2u);
  EXPECT_EQ(f.Windows[0].Title, "um");
  EXPECT_EQ(f.Windows[1].Title, "dois");
}

// The old file holds one of each kind: a comment and a foreign section, which stay; "Comm Config",
// which is replaced as a whole; Graph 2, dropped because just one window is saved; and Graph 9,
// outside the range 1 to 8 and so kept like any foreign section.
TEST(MonFile, RewritingKeepsOtherSectionsAndDropsGraphsNoLongerWritten) {
  fixture::ScratchFolder folder;
  const std::string path = folder.File("old.mon");
  WriteText(path,
            "; notas\r\n[Notas]\r\nLinha=Medi\xE7\xE3o\r\n\r\n[Comm Config]\r\nPort=9\r\nDev_1=1|K740|Velho|\r\n\r\n"
            "[Graph 1]\r\nTitleGraph=a\r\n\r\n[Graph 2]\r\nTitleGraph=b\r\n\r\n[Graph 9]\r\nTitleGraph=c\r\n");
  MonitoringFile f;
  f.PortNumber = 2;
  MonitoringSetup w;
  w.Title = "Medição";
  f.Windows.push_back(w);
  std::string error;
  ASSERT_TRUE(SaveMonitoringFile(path, f, &error)) << error;

  const std::string bytes = ReadText(path);
  // rfind with position 0 matches only at the very start, so this asks whether the file still
  // begins with these bytes, including the Windows-1252 ones in the section that is carried over.
  EXPECT_EQ(bytes.rfind("; notas\r\n[Notas]\r\nLinha=Medi\xE7\xE3o\r\n", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("[Graph 9]\r\nTitleGraph=c\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("TitleGraph=Medi\xE7\xE3o\r\n"), std::string::npos);  // Windows-1252 on disk
  EXPECT_EQ(bytes.find("[Graph 2]"), std::string::npos);
  // f has no device rows, so the old Dev_1 must vanish with the rest of its section instead of
  // being merged into the new one.
  EXPECT_EQ(bytes.find("Velho"), std::string::npos);
  EXPECT_EQ(bytes.find("Port=9"), std::string::npos);

  MonitoringFile back;
  ASSERT_EQ(LoadMonitoringFile(path, back).outcome, MonitoringLoadResult::kRead);
  ASSERT_EQ(back.Windows.size(), 1u);
  EXPECT_EQ(back.Windows[0].Title, "Medição");
  EXPECT_EQ(back.PortNumber, 2);
}

// The two names alone take 130 characters. The Hi limit and the recognize flag are the last two
// fields, so a read cut at some fixed length would lose them first.
TEST(MonFile, LongValuesAreReadWhole) {
  const std::string label(70, 'L');
  const std::string parameter(60, 'P');
  MonitoringFile f;
  MonitoringSetup w;
  w.Pens[0].DeviceName = label;
  w.Pens[0].ParameterName = parameter;
  w.Pens[0].Tag = "T";
  w.Pens[0].HiEnabled = true;
  w.Pens[0].HiLimit = 5;
  w.Pens[0].Recognize = true;
  f.Windows.push_back(w);
  const std::string text = MonitoringText("", f);
  MonitoringFile back;
  ASSERT_EQ(ParseMonitoringText(text, back).outcome, MonitoringLoadResult::kRead);
  const PenSetup& p = back.Windows[0].Pens[0];
  EXPECT_EQ(p.DeviceName, label);
  EXPECT_EQ(p.ParameterName, parameter);
  EXPECT_TRUE(p.HiEnabled);
  EXPECT_TRUE(p.Recognize);
}

TEST(MonFile, ANumberThatIsNotANumberStopsTheReadingWithWhatCameBefore) {
  // The section that stops keeps what came before the bad number: here the colour of its first pen
  // and its first constant line, where they come before it.
  struct Case {
    std::string name, text, where;
    // Both are false only when "Comm Config" itself stops the reading. A text without that section
    // has them true, as the Graph cases show.
    bool timeoutRead, networkRead;
    // Counts the windows finished before the stop. The one being read is not among them: it is
    // handed over separately in StoppedWindow.
    size_t windows;
    bool stoppedWindow;
    uint32_t firstPenColour;
    bool firstConstant;
  };
  // The colour a pen has until its line is applied. The cases tell "applied" from "not applied"
  // only while this differs from the 255 they write.
  const uint32_t design = kPenColours[0];
  // "Before" means the order of reading, not of the text: constant lines are read ahead of pens.
  // In "constant value" Pen1 is good and comes first in the text, yet keeps its default colour; in
  // "pen width" Const0 comes last and is still enabled. A pen is applied whole or not at all: in
  // "pen limit" the valid 255 is not taken, because the limit after it is bad.
  const std::vector<Case> cases = {
      {"timeout", "[Comm Config]\nTimeout=abc\nDev_1=1|K740|A|\n[Graph 1]\n", "Timeout", false, false, 0, false,
       design, false},
      {"pen colour", "[Graph 1]\nTitleGraph=a\n[Graph 2]\nPen1=A|P|T|U|0|azul|\n", "Pen1", true, true, 1, true,
       design, false},
      {"pen width", "[Graph 1]\nPen1=A|P|T|U|0|255|\nPen3=A|P|T|U|0|255|0|x|0| | |0|\nConst0=1|7|T|U|N|1|0|1|\n",
       "Pen3", true, true, 0, true, 255, true},
      {"pen limit", "[Graph 1]\nPen1=A|P|T|U|0|255|0|1|0|doze| |0|\n", "Pen1", true, true, 0, true, design, false},
      {"cut pen", "[Graph 1]\nPen1=A|P|T|\n", "Pen1", true, true, 0, true, design, false},
      {"constant value", "[Graph 1]\nPen1=A|P|T|U|0|255|\nConst0=1|cem|T|U|N|1|0|1|\n", "Const0", true, true, 0,
       true, design, false},
      {"second constant", "[Graph 1]\nConst0=1|7|T|U|N|1|0|1|\nConst1=1|8|T|U|N|1|0|x|\n", "Const1", true, true, 0,
       true, design, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitoringFile f;
    const MonitoringLoadResult r = ParseMonitoringText(c.text, f);
    EXPECT_EQ(r.outcome, MonitoringLoadResult::kStopped);
    EXPECT_NE(r.message.find(c.where), std::string::npos) << r.message;
    EXPECT_EQ(r.TimeoutRead, c.timeoutRead);
    EXPECT_EQ(r.NetworkRead, c.networkRead);
    EXPECT_EQ(f.Windows.size(), c.windows);
    // ASSERT, not EXPECT, because the lines below dereference StoppedWindow.
    ASSERT_EQ(r.StoppedWindow.has_value(), c.stoppedWindow);
    if (!c.stoppedWindow) continue;
    EXPECT_EQ(r.StoppedWindow->Pens[0].Colour, c.firstPenColour);
    EXPECT_EQ(r.StoppedWindow->ConstantLines[0].Enabled, c.firstConstant);
    EXPECT_FALSE(r.StoppedWindow->ConstantLines[1].Enabled);
  }
  // Decimals are not checked here (the apply does), and limits take "," or "." as separator.
  MonitoringFile f;
  // Reading keeps the fraction and writing cuts it, so a 12,5 loaded here would be saved as 12.
  // Both numbers are exact in binary, which allows comparing them with EXPECT_EQ.
  ASSERT_EQ(ParseMonitoringText("[Graph 1]\nPen1=A|P|T|U|x|255|0|1|0|12,5|-3.25|0|\n", f).outcome,
            MonitoringLoadResult::kRead);
  EXPECT_EQ(f.Windows[0].Pens[0].Decimals, "x");
  EXPECT_EQ(f.Windows[0].Pens[0].LoLimit, 12.5f);
  EXPECT_EQ(f.Windows[0].Pens[0].HiLimit, -3.25f);
}

TEST(MonFile, FilesThatCannotBeOpenedOrWrittenSaySo) {
  fixture::ScratchFolder folder;
  MonitoringFile f;
  f.PortNumber = 77;
  EXPECT_EQ(LoadMonitoringFile(folder.File("none.mon"), f).outcome, MonitoringLoadResult::kNotOpened);
  EXPECT_EQ(f.PortNumber, 77);  // nothing changed

  std::string error;
  EXPECT_FALSE(SaveMonitoringFile(folder.File("no/such/folder.mon"), f, &error));
  EXPECT_NE(error.find("folder.mon"), std::string::npos) << error;

  // A replacement that cannot be written whole (a file size limit, which holds for root too, makes
  // the write fail part way): the old file stays as it was and nothing else is left in its folder.
  const std::string kept = folder.File("keep/a.mon");
  ::mkdir(folder.File("keep").c_str(), 0755);
  WriteText(kept, "[Keep]\r\nx=1\r\n");
  // The size limit and the ignored signal apply to a whole process, so they are set in a child. In
  // the test's own process they would also hit the writes of later tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The old file's 13 bytes fit in 16, but its section together with a new "Comm Config" does
    // not. Exceeding the limit would normally kill the process with SIGXFSZ; with the signal
    // ignored, the write returns an error that the save has to handle.
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string why;
    // The child reports through its exit code: 0 for saved, 3 for refused with the quoted path in
    // the message, 4 for refused without it. It leaves by _exit so that the test framework's exit
    // handlers and buffered output inherited from the parent do not run twice.
    const bool saved = SaveMonitoringFile(kept, f, &why);
    ::_exit(saved ? 0 : why.find("\"" + kept + "\"") != std::string::npos ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);  // refused, naming the file
  EXPECT_EQ(ReadText(kept), "[Keep]\r\nx=1\r\n");
  // The file has a folder of its own so that a leftover temporary file would appear in this list.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("keep")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"a.mon"}));
}

// Because runs collapse, an empty field would vanish and shift the later ones to the left.
// JoinFields therefore writes a blank for it, which the split keeps as a field, turns a "|" inside
// a text into "_", and ends each field with a separator.
TEST(MonFile, SplittingTreatsRunsOfSeparatorsAsOne) {
  EXPECT_EQ(SplitFields("|a||b| |c"), (std::vector<std::string>{"a", "b", " ", "c"}));
  EXPECT_TRUE(SplitFields("").empty());
  EXPECT_TRUE(SplitFields("|||").empty());
  EXPECT_EQ(JoinFields({"a", "", "b|c"}), "a| |b_c|");
}

}  // namespace
}  // namespace ostrevia
