// The pen set-up's apply: checks that stop it, devices, use counts, the recorder's creation and
// replacement, constant lines, the link, and the poll restored however the apply ends.
#include "monitor/pen_setup_apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "monitor/history_recorder.h"
#include "monitor/monitor_test_support.h"
#include "support/history_fixture.h"

namespace ostrevia {
namespace {

using testing_support::MonitorRig;

// Common ground for the apply tests: a rig with devices A and B, one window, and scripted answers
// to the three questions. Tests change the answer members between runs and read the wording of the
// questions from asked.
class Apply : public ::testing::Test {
 protected:
  Apply() {
    rig.Add("A", {"Temperatura", "Setpoint"}, {253, 300});
    rig.Add("B", {"Temperatura"}, {100});
    // The callbacks capture this and read the answer when called, so setting replace, existing or
    // createNew just before Run is enough.
    questions.ReplaceInvalidCharacters = [this](const std::string& q) {
      asked.push_back(q);
      return replace;
    };
    questions.ExistingFile = [this](const std::string& q) {
      asked.push_back(q);
      return existing;
    };
    questions.CreateNewHistory = [this](const std::string& q) {
      asked.push_back(q);
      return createNew;
    };
  }

  // Fills row k of a copy of s and returns it, leaving the caller's setup alone. With the default
  // argument all other rows stay unset.
  MonitoringSetup Pen(int k, const std::string& device, const std::string& parameter, MonitoringSetup s = {}) {
    s.Pens[k].DeviceName = device;
    s.Pens[k].ParameterName = parameter;
    return s;
  }
  MonitoringSetup Recording(MonitoringSetup s, const std::string& name) {
    s.History = true;
    s.HistoryFileName = name;
    return s;
  }
  // Both s and continueHistory are changed by the apply: it repairs the file name, empties rows of
  // pens not found and records whether the history is being continued. Tests therefore inspect
  // them afterwards, and their values carry over into the next Run.
  PenSetupResult Run(MonitoringSetup& s) { return ApplyPenSetup(window, s, continueHistory, questions); }

  // Members are destroyed in reverse order, so the window goes before the rig whose environment it
  // was built from, and the scratch folder goes last. Keep this order.
  fixture::ScratchFolder folder;
  MonitorRig rig;
  MonitorWindow window{rig.env, "Monitoração 1"};
  ApplyQuestions questions;
  std::vector<std::string> asked;
  bool replace = true;
  ApplyQuestions::Existing existing = ApplyQuestions::Existing::Continue;
  bool createNew = true;
  bool continueHistory = false;
};

TEST_F(Apply, FindsTheDevicesRaisesTheirUseCountsAndOpensTheLink) {
  MonitoringSetup s = Pen(0, "A", "Temperatura");
  s.Pens[0].Decimals = "1";
  s.Pens[0].Unit = "°C";
  s.Title = "Linha";
  // Only row 2 is taken from the temporary setup, so row 0 keeps device A.
  s.Pens[2] = Pen(2, "Sumiu", "X").Pens[2];
  // Set beforehand so that the emptying of the row can be seen below.
  s.Pens[2].Tag = "lost";
  const PenSetupResult r = Run(s);
  // A device that is not found does not stop the apply; it yields a message and the pen's index
  // while the other pens go on.
  EXPECT_TRUE(r.Completed);
  EXPECT_EQ(r.Messages, (std::vector<std::string>{"Dispositivo não encontrado"}));
  EXPECT_EQ(r.PensNotFound, (std::vector<int>{2}));
  Device& a = *rig.devices.FindByName("A");
  EXPECT_TRUE(a.Polling);
  EXPECT_EQ(a.UseCount, 1);
  EXPECT_EQ(a.Title, "Linha");
  EXPECT_EQ(a.Decimals[0], 1);
  EXPECT_EQ(a.Unit[0], "°C");
  EXPECT_TRUE(window.Settings[0].Enabled);
  EXPECT_TRUE(window.Pens[0].SeriesVisible);
  EXPECT_EQ(window.Pens[0].TagLabel, "Temperatura");  // an empty tag takes the parameter name
  EXPECT_EQ(window.Pens[0].Decimals, 1);
  EXPECT_FALSE(window.Settings[2].Enabled);
  EXPECT_EQ(window.Pens[2].ValueText, "----");
  EXPECT_TRUE(s.Pens[2].Tag.empty());  // the row of a pen not found is emptied
  EXPECT_EQ(window.Title, "Linha");
  EXPECT_TRUE(window.ChartTimerRunning);
  // Counts how often the link was opened, so that a second apply can be shown not to open it
  // again.
  EXPECT_EQ(rig.openings, 1);
  EXPECT_TRUE(rig.poll.GetPollEnabled());  // automatic communication

  // Changing the pen from A to B: A's count returns, B's rises.
  MonitoringSetup again = Pen(0, "B", "Temperatura");
  // The previous pens' counts have to be given back before or along with the new ones being taken,
  // otherwise A would stay at 1 with no pen using it.
  ASSERT_TRUE(Run(again).Completed);
  EXPECT_EQ(a.UseCount, 0);
  EXPECT_EQ(rig.devices.FindByName("B")->UseCount, 1);
  EXPECT_EQ(rig.openings, 1);  // the link is open already
}

TEST_F(Apply, BadDecimalsStopItAndThePollRunsAgainAsBefore) {
  // With automatic communication on, the poll ends up enabled anyway, as in the test above; off,
  // the result shows whether the earlier state was restored.
  rig.env.AutoComm = false;
  for (bool before : {false, true}) {
    rig.poll.SetPollEnabled(before);
    MonitoringSetup s = Pen(4, "A", "Temperatura");
    // The bad entry is on pen 6, which names no device, while pen 4 is valid. The decimals of all
    // rows are thus checked before any pen is applied, and A's use count stays 0.
    s.Pens[6].Decimals = "4";
    const PenSetupResult r = Run(s);
    EXPECT_FALSE(r.Completed);
    EXPECT_EQ(r.Messages, (std::vector<std::string>{"Posição do Ponto Decimal deve estar entre 0 e 3!"}));
    EXPECT_EQ(rig.devices.FindByName("A")->UseCount, 0);  // nothing applied
    EXPECT_EQ(rig.poll.GetPollEnabled(), before);
  }
}

TEST_F(Apply, TheHistoryFileNameIsCheckedRepairedAndGetsItsExtension) {
  MonitoringSetup s = Recording(Pen(0, "A", "Temperatura"), "");
  // An empty name stops the apply with a message and no question.
  EXPECT_EQ(Run(s).Messages, (std::vector<std::string>{"Informe o nome do arquivo de histórico!"}));

  // Only the file part is repaired: "a|b" becomes "a_b", while the slashes in front are kept.
  s.HistoryFileName = folder.File("a|b");  // the folders of the path stay
  PenSetupResult r = Run(s);
  EXPECT_TRUE(r.NameRepaired);
  EXPECT_FALSE(r.Completed);  // nothing else happens until the next apply
  EXPECT_EQ(s.HistoryFileName, folder.File("a_b"));
  EXPECT_FALSE(window.Recorder);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Nome do arquivo de histórico possui caracteres inválidos.\n Substituir caracteres inválidos por _ ?");

  // Without an extension the name gets ".hst", while the window caption shows it without one.
  s.HistoryFileName = folder.File("data");
  // Above the highest rate, so the recorder gets 36000 seconds, ten hours.
  s.RateSeconds = 50000;
  r = Run(s);
  ASSERT_TRUE(r.Completed);
  ASSERT_TRUE(window.Recorder);
  EXPECT_EQ(window.Recorder->FileName, folder.File("data.hst"));
  EXPECT_EQ(window.Recorder->RateSeconds, 36000);
  EXPECT_EQ(window.Caption, folder.File("data") + " - Monitoração e Aquisição");
  EXPECT_TRUE(rig.recorders.Contains(window.Recorder.get()));
  // The recorder points at the window's own settings rather than at a copy, so the window has to
  // outlive its recorder.
  EXPECT_EQ(window.Recorder->AlarmSettings, window.Settings.data());
  struct stat st;
  EXPECT_EQ(::stat(folder.File("data.hst").c_str(), &st), 0);  // created at once
}

TEST_F(Apply, AnExistingFileIsContinuedOrStartedAnewAsAnswered) {
  const std::string name = folder.File("old.hst");
  fixture::HistoryFixture f;
  f.Sample(46386.5, {1});
  f.WriteTo(name);
  // Continuing must leave the existing contents alone, so the size is taken before any apply.
  const size_t size = f.Bytes().size();

  // Cancelling stops the apply before the devices are counted, hence the use count of 0.
  existing = ApplyQuestions::Existing::Cancel;
  MonitoringSetup s = Recording(Pen(0, "A", "Temperatura"), name);
  EXPECT_FALSE(Run(s).Completed);
  EXPECT_EQ(rig.devices.FindByName("A")->UseCount, 0);

  existing = ApplyQuestions::Existing::Continue;
  ASSERT_TRUE(Run(s).Completed);
  // The flag is set by the apply and stays true for the next Run. That is what makes the changed
  // pens below a conflict with the history being continued.
  EXPECT_TRUE(continueHistory);
  EXPECT_TRUE(window.Recorder->HeaderWritten);
  EXPECT_EQ(fixture::ReadBytes(name).size(), size);

  // A later apply that changes the pens while continuing keeps the recorder and says why.
  HistoryFile* kept = window.Recorder.get();
  MonitoringSetup changed = Recording(Pen(0, "B", "Temperatura"), name);
  PenSetupResult r = Run(changed);
  EXPECT_EQ(window.Recorder.get(), kept);
  EXPECT_EQ(r.Messages.back(),
            "Houve mudança nas penas. O arquivo histórico não pode ser utilizado com esta alteração. Reinicie o histórico.");
  // Cleared by the refusal, so the next apply asks about the existing file again and Restart can
  // be answered.
  EXPECT_FALSE(continueHistory);

  // Restart: the old recorder goes and the file starts anew.
  asked.clear();
  existing = ApplyQuestions::Existing::Restart;
  ASSERT_TRUE(Run(changed).Completed);
  ASSERT_NE(window.Recorder.get(), nullptr);
  EXPECT_EQ(rig.recorders.Count(), 1u);  // the old one left the list
  // Restarting empties the file at once, but the header is not written yet; the recorder still has
  // HeaderWritten false.
  EXPECT_TRUE(fixture::ReadBytes(name).empty());
  EXPECT_FALSE(window.Recorder->HeaderWritten);
}

TEST_F(Apply, AFileThatCannotBeRecordedIntoLeavesTheRestApplied) {
  // Continuing: a legacy-format file, a FIFO (its open must not wait for a writer), a folder; and a file
  // that cannot be created. Each is left as it was, said with its name and reason, and the pens go on.
  const std::string legacy = folder.File("legacy.hst");
  fixture::HistoryFixture(fixture::HistoryFixture::kLegacy).Sample(46386.5, {1}).WriteTo(legacy);
  const std::string fifo = folder.File("fifo.hst");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string dir = folder.File("dir.hst");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  struct Case {
    std::string file, reason;
    // Passed in as the continuing flag. When true the existing file is not asked about; the last
    // case needs no question because its file does not exist.
    bool continued;
  };
  const std::vector<Case> cases = {
      {legacy, "não é um arquivo histórico que possa ser continuado", true},
      {fifo, "não é um arquivo comum (é um FIFO)", true},
      {dir, "não é um arquivo comum (é uma pasta)", true},
      {folder.File("none/new.hst"), "No such file or directory", false},
  };
  const auto legacyBytes = fixture::ReadBytes(legacy);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new window for each case, so a caption, timer or pen left by one case cannot satisfy the
    // checks of the next.
    MonitorWindow w{rig.env, "Monitoração 2"};
    MonitoringSetup s = Recording(Pen(1, "A", "Setpoint"), c.file);
    bool continuing = c.continued;
    const PenSetupResult r = ApplyPenSetup(w, s, continuing, questions);
    // Failing to record does not make the apply incomplete. NotRecording tells the two apart, and
    // the checks below show the pens charting and the device polling.
    EXPECT_TRUE(r.Completed);
    EXPECT_TRUE(r.NotRecording);
    // An assertion rather than an expectation, because the lines below index the first message.
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_NE(r.Messages[0].find("\"" + c.file + "\""), std::string::npos) << r.Messages[0];
    EXPECT_NE(r.Messages[0].find(c.reason), std::string::npos) << r.Messages[0];
    EXPECT_FALSE(w.Recorder);
    EXPECT_EQ(w.Caption, "Monitoração 2");
    EXPECT_TRUE(w.ChartTimerRunning);
    EXPECT_TRUE(w.Pens[1].SeriesVisible);
    EXPECT_TRUE(rig.devices.FindByName("A")->Polling);
    EXPECT_EQ(rig.recorders.Count(), 0u);
    // The window ends with this round while the rig lives on, so it is released from the shared
    // rig first.
    ReleaseMonitorWindow(w);
  }
  EXPECT_EQ(fixture::ReadBytes(legacy), legacyBytes);
  EXPECT_TRUE(asked.empty());
}

TEST_F(Apply, ANameThatIsNoFileOrIsRecordedByAnotherWindowIsNotRecordedAndNothingIsAsked) {
  // This fixture's window records x.hst; a second window names it.
  MonitoringSetup first = Recording(Pen(0, "A", "Temperatura"), folder.File("x"));
  ASSERT_TRUE(Run(first).Completed);
  ASSERT_TRUE(window.Recorder);
  const std::string fifo = folder.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string dir = folder.File("dados");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // Needed so that "sub/../x" resolves to a real path; without this folder the system could not
  // look it up.
  ASSERT_EQ(::mkdir(folder.File("sub").c_str(), 0755), 0);
  // A second name for the recorded file. Together with "sub/../x" it shows that files are compared
  // by what they refer to, not by how the path is spelled.
  ASSERT_EQ(::symlink(folder.File("x.hst").c_str(), folder.File("elo.hst").c_str()), 0);
  struct Case {
    std::string typed, file, says;
  };
  // The refusal names the other window by its current caption, which carries the recorded path
  // without ".hst".
  const std::string inUse = "já está sendo gravado pela janela \"" + folder.File("x") + " - Monitoração e Aquisição\"";
  // An existing FIFO or folder is reported under the name as typed, without an added extension. A
  // name where nothing exists gets one: "none/novo" is reported as "none/novo.hst", and its
  // missing folder is the reason given.
  const std::vector<Case> cases = {
      {fifo, fifo, "não pode ser gravado: não é um arquivo comum (é um FIFO)"},
      {dir, dir, "não pode ser gravado: não é um arquivo comum (é uma pasta)"},
      {folder.File("none/novo"), folder.File("none/novo.hst"), "a pasta \"" + folder.File("none") + "\""},
      {folder.File("x.hst"), folder.File("x.hst"), inUse},
      {folder.Path() + "/sub/../x", folder.Path() + "/sub/../x.hst", inUse},
      {folder.File("elo.hst"), folder.File("elo.hst"), inUse},
  };
  const auto bytes = fixture::ReadBytes(folder.File("x.hst"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MonitorWindow second{rig.env, "Monitoração 2"};
    MonitoringSetup s = Recording(Pen(1, "A", "Setpoint"), c.typed);
    bool continuing = false;
    // Emptied for each case, so a question here cannot be confused with one from an earlier round.
    asked.clear();
    const PenSetupResult r = ApplyPenSetup(second, s, continuing, questions);
    EXPECT_TRUE(r.Completed);
    EXPECT_TRUE(r.NotRecording);
    EXPECT_EQ(r.NotRecordedFile, c.file);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_NE(r.Messages[0].find("O arquivo histórico \"" + c.file + "\" "), std::string::npos) << r.Messages[0];
    EXPECT_NE(r.Messages[0].find(c.says), std::string::npos) << r.Messages[0];
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(second.Recorder);
    EXPECT_EQ(second.Caption, "Monitoração 2");
    EXPECT_TRUE(second.Pens[1].SeriesVisible);
    // Still one: the first window's recorder stays registered and the second window adds none.
    EXPECT_EQ(rig.recorders.Count(), 1u);
    ReleaseMonitorWindow(second);
  }
  struct stat st;
  // The refused names must not lead to a sibling such as "pipe.hst" being created instead.
  EXPECT_NE(::stat((fifo + ".hst").c_str(), &st), 0);
  EXPECT_NE(::stat((dir + ".hst").c_str(), &st), 0);
  EXPECT_EQ(fixture::ReadBytes(folder.File("x.hst")), bytes);
  // Once the recording window is gone, its file is free.
  window.DropRecorder();
  MonitorWindow second{rig.env, "Monitoração 2"};
  MonitoringSetup s = Recording(Pen(1, "A", "Setpoint"), folder.File("x.hst"));
  // Already continuing, so the existing x.hst is taken up without a question.
  bool continuing = true;
  const PenSetupResult r = ApplyPenSetup(second, s, continuing, questions);
  EXPECT_FALSE(r.NotRecording) << (r.Messages.empty() ? "" : r.Messages[0]);
  EXPECT_TRUE(second.Recorder);
  ReleaseMonitorWindow(second);
}

TEST_F(Apply, ARecorderWhoseDescriptionChangedIsReplacedOnlyWhenAsked) {
  MonitoringSetup s = Recording(Pen(0, "A", "Temperatura"), folder.File("r.hst"));
  ASSERT_TRUE(Run(s).Completed);
  HistoryFile* first = window.Recorder.get();

  // Tags, units and rate keep the recorder (its file exists now: continued).
  continueHistory = false;
  existing = ApplyQuestions::Existing::Continue;
  MonitoringSetup retagged = s;
  retagged.Pens[0].Tag = "Novo";
  retagged.RateSeconds = 9;
  ASSERT_TRUE(Run(retagged).Completed);
  EXPECT_EQ(window.Recorder.get(), first);
  // The new rate is written into the existing recorder, so no replacement is needed for it.
  EXPECT_EQ(first->RateSeconds, 9);

  // Another file: "Criar novo arquivo histórico?" No stops the apply after the pens.
  continueHistory = false;
  asked.clear();
  createNew = false;
  // Changes both the pen and the file. As r2.hst does not exist, the only question is whether to
  // create a new history.
  MonitoringSetup moved = Recording(Pen(0, "B", "Temperatura"), folder.File("r2"));
  EXPECT_FALSE(Run(moved).Completed);
  EXPECT_EQ(asked, (std::vector<std::string>{"Criar novo arquivo histórico?"}));
  EXPECT_EQ(window.Recorder.get(), first);
  EXPECT_EQ(window.Pens[0].DeviceName, "B");  // the pens were applied before the question's stop
  // The stop falls between two steps: the window already names B, but the use counts have not been
  // raised yet.
  EXPECT_EQ(rig.devices.FindByName("B")->UseCount, 0);

  createNew = true;
  // The same setup applied again with a yes carries on to the end: the recorder for r.hst is
  // replaced by one for r2.hst, and the list still holds one entry.
  ASSERT_TRUE(Run(moved).Completed);
  ASSERT_TRUE(window.Recorder);
  EXPECT_EQ(window.Recorder->FileName, folder.File("r2.hst"));
  EXPECT_EQ(rig.recorders.Count(), 1u);
}

// A line shows only if the group is on and its name is not empty. The window's lines and the rig's
// shared ones must agree, so both are checked.
TEST_F(Apply, ConstantLinesFollowTheirNamesAndTheGroup) {
  MonitoringSetup s = Pen(0, "A", "Temperatura");
  s.Constants = true;
  s.ConstantLines[0].Name = "Const. 1";
  s.ConstantLines[0].Value = 100;
  s.ConstantLines[1].Name = "";
  ASSERT_TRUE(Run(s).Completed);
  EXPECT_TRUE(window.Constants[0].Visible);
  EXPECT_FALSE(window.Constants[1].Visible);
  EXPECT_TRUE(rig.lines.GetEnabled(0));
  EXPECT_EQ(rig.lines.GetValue(0), 100);
  EXPECT_FALSE(rig.lines.GetEnabled(1));
  // The name and value stay set, so the group switch alone has to hide the line.
  s.Constants = false;
  ASSERT_TRUE(Run(s).Completed);
  EXPECT_FALSE(window.Constants[0].Visible);
  EXPECT_FALSE(rig.lines.GetEnabled(0));
}

TEST_F(Apply, APortThatCannotBeOpenedIsSaidAndTheDialogCloses) {
  rig.linkOpens = false;
  rig.env.AutoComm = false;
  MonitoringSetup s = Pen(0, "A", "Temperatura");
  const PenSetupResult r = Run(s);
  // Not completed, yet the dialog is to be hidden. This differs from bad input, because the pens
  // have already been applied and there is nothing to correct in the set-up.
  EXPECT_FALSE(r.Completed);
  EXPECT_TRUE(r.HideDialog);
  EXPECT_EQ(r.Messages, (std::vector<std::string>{"A Porta Serial COM3 está em uso ou é inexistente"}));
  EXPECT_EQ(rig.devices.FindByName("A")->UseCount, 1);  // what came before the link stays
  EXPECT_FALSE(rig.poll.GetPollEnabled());
}

// With no baud entry selected the link is not opened at any rate: the failed opening is said, with the
// stored baud text on a line of its own.
TEST_F(Apply, NoBaudSelectedOpensNothing) {
  rig.env.AutoComm = false;
  // The text has to match an entry exactly, so "9600 " with a trailing space counts as nothing
  // selected, just as an empty text does.
  for (const char* baud : {"", "0", "12345", "9600 "}) {
    SCOPED_TRACE(std::string("\"") + baud + "\"");
    rig.env.BaudText = baud;
    MonitoringSetup s = Pen(0, "A", "Temperatura");
    const PenSetupResult r = Run(s);
    EXPECT_FALSE(r.Completed);
    EXPECT_TRUE(r.HideDialog);
    EXPECT_EQ(r.Messages, (std::vector<std::string>{"A Porta Serial COM3 está em uso ou é inexistente\nBaud Rate: \"" +
                                                    std::string(baud) + "\""}));
    // The rig would let the link open here, so a count of 0 shows that the missing baud rate
    // stopped it before any attempt.
    EXPECT_EQ(rig.openings, 0);
    EXPECT_FALSE(rig.linkOpen);
  }
}

TEST_F(Apply, UntickingTheHistoryLeavesARecorderRunning) {
  MonitoringSetup s = Recording(Pen(0, "A", "Temperatura"), folder.File("keep.hst"));
  ASSERT_TRUE(Run(s).Completed);
  // With the history unticked the apply leaves the recorder part alone instead of dropping it; the
  // recorder stays with the window and in the shared list.
  s.History = false;
  ASSERT_TRUE(Run(s).Completed);
  EXPECT_TRUE(window.Recorder);
  EXPECT_TRUE(rig.recorders.Contains(window.Recorder.get()));
}

}  // namespace
}  // namespace ostrevia
