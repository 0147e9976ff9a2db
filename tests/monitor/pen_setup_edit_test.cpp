// The pen set-up's rules without the dialog: device choices, parameter lists and type displays, the
// content a window gives the dialog, the channel assignment and decimals of the logger filling, the
// message table's lines, and the logger reads against the simulator over a pseudo-terminal.
#include "monitor/pen_setup_edit.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/network_lock.h"
#include "base/translation.h"
#include "collect/progress.h"
#include "devices/driver_interface.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "monitor/monitor_test_support.h"
#include "simulator.h"
#include "support/files.h"

namespace ostrevia {
namespace {

using testing_support::MonitorRig;

// Fills the table from its first row and leaves the remaining rows as default-constructed. The
// given rows have to fit the table.
NetworkTable TableOf(std::initializer_list<NetworkRow> rows) {
  NetworkTable table;
  size_t i = 0;
  for (const NetworkRow& row : rows) table[i++] = row;
  return table;
}

// A progress window that keeps what it was told.
struct RecordedProgress : Progress {
  // The string views passed in need not outlive the call, so each one is copied into a string. The
  // calls are kept in order by kind; how a caption and a position followed each other is not
  // recorded.
  std::vector<std::string> captions, texts;
  std::vector<int> positions;
  int hides = 0;
  void Show(std::string_view caption) override { captions.emplace_back(caption); }
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  void SetPosition(int percent) override { positions.push_back(percent); }
  void Hide() override { ++hides; }
};

// One message of the logger reads, with the flag that came along with it. The defaulted comparison
// lets a whole vector of messages be checked at once, including their order and number.
struct Said {
  std::string text;
  bool attention;
  bool operator==(const Said&) const = default;
};

TEST(PenSetupRows, DeviceListsOfferNoneThenTheAppliedLabelsAndKeepAChoiceStillListed) {
  AppliedLabels applied;
  applied[0] = "Caldeira";
  applied[3] = "Estufa";
  // The used entries lie far apart, so the expected list of four shows that empty labels are
  // skipped, not offered as blank choices, while the order is kept.
  applied[63] = "Linha";
  const std::vector<std::string> choices = DeviceChoices(applied);
  EXPECT_EQ(choices, (std::vector<std::string>{"Nenhum", "Caldeira", "Estufa", "Linha"}));
  struct Case {
    const char* previous;
    const char* kept;
  };
  // A choice survives when its exact text is listed. "Forno" is not there, and "estufa" differs in
  // case from "Estufa", so both fall back to "Nenhum", as does an empty previous choice.
  for (const Case& c : {Case{"Estufa", "Estufa"}, Case{"Forno", "Nenhum"}, Case{"Nenhum", "Nenhum"}, Case{"", "Nenhum"},
                        Case{"estufa", "Nenhum"}}) {
    SCOPED_TRACE(c.previous);
    EXPECT_EQ(KeptDeviceChoice(choices, c.previous), c.kept);
  }
}

TEST(PenSetupRows, TheTypeDisplayIsTheTypeOfTheFirstRowLabelledAsTheDevice) {
  // The second row has a type but no label, so a lookup of "" that matched it would wrongly give
  // "K740". "Sala" stands in two rows with different types, and the earlier one decides.
  const NetworkTable table = TableOf({{"1", "Murlentrack", "Log"},
                                      {"", "K740", ""},
                                      {"2", "K740", "Sala"},
                                      {"3", "Vextrano", "Sala"}});
  struct Case {
    const char* text;
    const char* type;
  };
  for (const Case& c : {Case{"Log", "Murlentrack"}, Case{"Sala", "K740"}, Case{"Nenhum", ""}, Case{"", ""},
                        Case{"log", ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TypeDisplayOf(table, c.text), c.type);
  }
}

TEST(PenSetupRows, TheParameterListComesFromTheDriverAndKeepsTheRememberedChoice) {
  UseDefaultDriverFolders();
  DeviceList devices;
  devices.CreateFromEntry({"Log", "Murlentrack", "Murlentrack", 1, 1, 9600});
  // This type has no driver, yet the device and its table row exist. It separates the two sources
  // of a row: the parameter list needs the driver, while the type display comes from the table.
  devices.CreateFromEntry({"Sem", "Fantasma", "Fantasma", 2, 1, 9600});
  const NetworkTable table = TableOf({{"1", "Murlentrack", "Log"}, {"2", "Fantasma", "Sem"}});
  std::vector<std::string> channels;
  for (int k = 1; k <= 8; ++k) channels.push_back("Canal " + std::to_string(k));

  struct Case {
    const char* device;
    const char* remembered;
    std::vector<std::string> parameters;
    const char* selected;
    const char* type;
  };
  // In the second case "Vazão" is not among the channels, so the choice falls back to the first,
  // "Canal 1". "Sumido" is in neither the device list nor the table and gives the same empty
  // result as "Nenhum".
  const Case cases[] = {
      {"Log", "Canal 3", channels, "Canal 3", "Murlentrack"},
      {"Log", "Vazão", channels, "Canal 1", "Murlentrack"},
      {"Sem", "Canal 3", {}, "", "Fantasma"},  // no driver: the list stays empty
      {"Nenhum", "Canal 3", {}, "", ""},
      {"Sumido", "Canal 3", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const ParameterChoice choice = ParameterChoiceOf(devices, table, c.device, c.remembered);
    EXPECT_EQ(choice.Parameters, c.parameters);
    EXPECT_EQ(choice.Selected, c.selected);
    EXPECT_EQ(choice.TypeDisplay, c.type);
  }
}

TEST(PenSetupRows, AWindowGivesItsPensTitleAndHistoryGroupAndHidingEmptiesTheRows) {
  UseDefaultDriverFolders();
  MonitorRig rig;
  rig.devices.CreateFromEntry({"Log", "Murlentrack", "Murlentrack", 1, 1, 9600});
  const NetworkTable table = TableOf({{"1", "Murlentrack", "Log"}});
  MonitorWindow window(rig.env, "Monitoração 1");
  window.Title = "Caldeira";
  window.Pens[0].DeviceName = "Log";
  window.Pens[0].ParameterName = "Canal 4";
  window.Pens[0].TagLabel = "TEMP";
  window.Pens[0].UnitLabel = "C";
  window.Pens[0].Decimals = 2;
  window.Pens[1].DeviceName = "";
  window.Pens[1].ParameterName = "";
  // A tag on a pen without a device. It has to reach the dialog unchanged, although the two empty
  // names beside it are replaced.
  window.Pens[1].TagLabel = "velho";

  // Starts out with old values in both groups, so the checks can tell what the filling overwrites
  // from what it leaves. With an empty start, the cleared history group would look right even if
  // the filling ignored it.
  PenSetupContent content;
  content.Setup.Constants = true;
  content.Setup.ConstantLines[0].Name = "Limite";
  content.Setup.History = true;
  content.Setup.HistoryFileName = "antigo.hst";
  content.Setup.RateSeconds = 60;
  FillFromWindow(content, window, table);

  const PenSetup& first = content.Setup.Pens[0];
  EXPECT_EQ(first.DeviceName, "Log");
  EXPECT_EQ(first.ParameterName, "Canal 4");
  EXPECT_EQ(content.Rows[0].Parameters.size(), 8u);
  EXPECT_EQ(content.Rows[0].TypeDisplay, "Murlentrack");
  EXPECT_EQ(first.Tag, "TEMP");
  EXPECT_EQ(first.Unit, "C");
  EXPECT_EQ(first.Decimals, "2");
  // Empty names become "Nenhum" in the window too; decimals 0 show as an empty field.
  EXPECT_EQ(window.Pens[1].DeviceName, "Nenhum");
  EXPECT_EQ(window.Pens[1].ParameterName, "Nenhum");
  EXPECT_EQ(content.Setup.Pens[1].DeviceName, "Nenhum");
  EXPECT_TRUE(content.Rows[1].Parameters.empty());
  EXPECT_EQ(content.Setup.Pens[1].Tag, "velho");
  EXPECT_EQ(content.Setup.Pens[1].Decimals, "");
  EXPECT_EQ(content.Setup.Title, "Caldeira");
  // No recorder: the group is cleared and the rate back at 5; the constants group is the dialog's own.
  EXPECT_FALSE(content.Setup.History);
  EXPECT_EQ(content.Setup.HistoryFileName, "");
  EXPECT_EQ(content.Setup.RateSeconds, 5);
  EXPECT_TRUE(content.Setup.Constants);
  EXPECT_EQ(content.Setup.ConstantLines[0].Name, "Limite");
  // Here row 1 has a device and a filled list. The same question is asked again after EmptyOnHide
  // and is then true, although the device name "Log" is still there, so the name alone does not
  // decide it.
  EXPECT_FALSE(NoPenConfigured(content));

  EmptyOnHide(content);
  EXPECT_TRUE(NoPenConfigured(content));
  for (int k = 0; k < kMonitorPens; ++k) {
    EXPECT_TRUE(content.Rows[k].Parameters.empty()) << k;
    EXPECT_EQ(content.Setup.Pens[k].Tag, "") << k;
    EXPECT_EQ(content.Setup.Pens[k].Unit, "") << k;
  }
  EXPECT_EQ(content.Setup.Pens[0].DeviceName, "Log");  // the device lists keep their choice
  EXPECT_EQ(content.Setup.Pens[0].Decimals, "2");
  EXPECT_EQ(content.Setup.Title, "");
}

TEST(PenSetupRows, AWindowThatRecordsShowsItsFileAndRate) {
  UseDefaultDriverFolders();
  fixture::ScratchFolder scratch;
  MonitorRig rig;
  rig.Add("A", {"c1"}, {5});
  MonitorWindow window(rig.env, "Monitoração 1");
  MonitoringSetup setup;
  setup.Pens[0].DeviceName = "A";
  setup.Pens[0].ParameterName = "c1";
  setup.History = true;
  // Given without an extension. The content read back shows the path with ".hst", so the dialog
  // displays the recorder's actual file and not what was once typed.
  setup.HistoryFileName = scratch.Path() + "/caldeira";
  setup.RateSeconds = 30;
  bool continueHistory = false;
  ASSERT_TRUE(ApplyPenSetup(window, setup, continueHistory, {}).Completed);
  ASSERT_NE(window.Recorder, nullptr);

  PenSetupContent content;
  // An empty network table is enough here: the history file and rate come from the window's
  // recorder, not from the table.
  FillFromWindow(content, window, {});
  EXPECT_TRUE(content.Setup.History);
  EXPECT_EQ(content.Setup.HistoryFileName, scratch.Path() + "/caldeira.hst");
  EXPECT_EQ(content.Setup.RateSeconds, 30);
}

TEST(PenSetupRows, TickingConstantsPresetsBothLines) {
  MonitoringSetup setup;
  // Set before the call to show that the preset leaves units alone while it writes names, values
  // and tags on both lines.
  setup.ConstantLines[1].Unit = "bar";
  PresetConstants(setup);
  EXPECT_EQ(setup.ConstantLines[0].Name, "Const. 1");
  EXPECT_EQ(setup.ConstantLines[0].Value, 100);
  EXPECT_EQ(setup.ConstantLines[0].Tag, "Const. 1");
  EXPECT_EQ(setup.ConstantLines[1].Name, "Const. 2");
  EXPECT_EQ(setup.ConstantLines[1].Value, 0);
  EXPECT_EQ(setup.ConstantLines[1].Tag, "Const. 2");
  EXPECT_EQ(setup.ConstantLines[1].Unit, "bar");
}

TEST(LoggerFilling, ActiveChannelsGoToTheRowsInOrderAndTheRestGetNone) {
  struct Case {
    std::array<bool, 8> active;
    std::array<int, 8> assigned;
  };
  // Channels and rows both count from 0, and -1 means no channel. In the first case channels 2 and
  // 5 are active, at indexes 1 and 4, so row 0 gets 1, row 1 gets 4 and the other six get -1. The
  // active ones close up; they do not stay at their own index.
  const Case cases[] = {
      {{false, true, false, false, true, false, false, false}, {1, 4, -1, -1, -1, -1, -1, -1}},
      {{true, true, true, true, true, true, true, true}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {{}, {-1, -1, -1, -1, -1, -1, -1, -1}},
      {{false, false, false, false, false, false, false, true}, {7, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(AssignActiveChannels(cases[i].active), cases[i].assigned);
  }
}

TEST(LoggerFilling, DecimalsFollowTheInputType) {
  struct Case {
    int inputType, loggerDecimals;
    const char* text;  // empty: the field is left as it was
  };
  // Types 8 and 17 always give one place, so {17, 3} yields "1" and the logger's 3 is ignored.
  // Other types below 18 give nothing, as {16, 3} shows. From 18 on the logger's number counts, so
  // {18, 2} yields "2", while {18, 0} gives no text.
  const Case cases[] = {{8, 0, "1"},  {17, 3, "1"}, {0, 2, ""},   {7, 0, ""},   {16, 3, ""},
                        {18, 0, ""},  {18, 2, "2"}, {19, 3, "3"}, {31, 1, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputType);
    EXPECT_EQ(LoggerDecimalsText(c.inputType, c.loggerDecimals), c.text);
  }
}

TEST(PenSetupTexts, TheMessageTableTakesItsTranslationLines) {
  struct Case {
    PenSetupText index;
    int line;
  };
  const Case cases[] = {{kPsCaption, 128},          {kPsFilterHistory, 59},  {kPsFilterAll, 153},
                        {kPsHistoryTitle, 154},     {kPsDecimals, 156},      {kPsEmptyFileName, 157},
                        {kPsFileExists, 158},       {kPsNone, 90},           {kPsDeviceNotFound, 159},
                        {kPsCaptionSuffix, 160},    {kPsCreateNewHistory, 161}, {kPsPensChanged, 162},
                        {kPsAttention, 163},        {kPsPortBusy1, 164},     {kPsPortBusy2, 165},
                        {kPsFillQuestion, 170},     {kPsWait, 171},          {kPsReadingTags, 172},
                        {kPsNoInternalTags, 173},   {kPsTagPort, 174},       {kPsTagProgress, 175},
                        {kPsInputTypes, 176},       {kPsTags, 177},          {kPsNoSuchDevice, 178},
                        {kPsTitle, 179},            {kPsNoActiveChannels, 266}, {kPsInvalidCharacters, 279}};
  // Ties the list of cases to the number of texts, so a text added without a case here fails at
  // once instead of going unchecked.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(kPenSetupTextCount));
  fixture::ScratchFolder scratch;
  // Each line carries its own number as text, so a wrong mapping shows in the failure which line
  // was taken instead.
  std::vector<std::string> lines(307);
  for (size_t n = 0; n < lines.size(); ++n) lines[n] = "line " + std::to_string(n);
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  TranslationList translation;
  ASSERT_TRUE(translation.Load(scratch.Path() + "/Language.trl"));
  // Starts from the built-in texts, and the pass then writes the translated lines over them. Every
  // case expects a "line n" text, so an entry the pass missed would show up with its built-in
  // wording.
  MessageTable table(PenSetupBuiltInTexts());
  TranslationPass(translation).Apply(PenSetupMessageLines(), table);
  for (const Case& c : cases) EXPECT_EQ(table[c.index], "line " + std::to_string(c.line)) << c.index;

  // The apply and the logger reads speak from the table; the filter joins its halves.
  EXPECT_EQ(ApplyTextsOf(table).PortBusy1, "line 164");
  EXPECT_EQ(ApplyTextsOf(table).InvalidCharacters, "line 279");
  EXPECT_EQ(LoggerTextsOf(table).NoActiveChannels, "line 266");
  EXPECT_EQ(LoggerTextsOf(table).TagProgress, "line 175");
  EXPECT_EQ(HistoryFileFilter(table), "line 59|line 153");

  // Built in, the table says what the apply and the reads say without a translation.
  const MessageTable builtIn(PenSetupBuiltInTexts());
  // The wording exists in two places: the message table and the defaults of the text structures.
  // These comparisons keep the compared texts from drifting apart.
  EXPECT_EQ(ApplyTextsOf(builtIn).FileExists, PenSetupTexts{}.FileExists);
  EXPECT_EQ(ApplyTextsOf(builtIn).PensChanged, PenSetupTexts{}.PensChanged);
  EXPECT_EQ(LoggerTextsOf(builtIn).FillQuestion, LoggerReadTexts{}.FillQuestion);
  EXPECT_EQ(HistoryFileFilter(builtIn), "Arquivo Ostrevia|*.hst|Todos os Arquivos|*.*");
}

// --- Against the simulator ------------------------------------------------------------------------------

// A logger at address 1 with channels 2 and 5 active; nothing answers at address 7.
class LoggerReads : public ::testing::Test {
 protected:
  // Runs once for all tests of the class, so they share one simulator and its logger setup. The
  // tests read from the logger and must not rely on changing it.
  static void SetUpTestSuite() {
    std::string error;
    // Ownership passes from the returned pointer to the static raw pointer, and TearDownTestSuite
    // deletes it. If the start fails, the pointer is null and SetUp stops each test with the same
    // check.
    simulator_ = sim::Simulator::Start({{1, "Murlentrack"}, {3, "K740"}}, {}, &error).release();
    ASSERT_NE(simulator_, nullptr) << error;
    sim::LoggerSetup setup;
    setup.title = "Caldeira 3";
    // The index counts from 0, so this is channel 2, and index 4 below is channel 5. Each is reset
    // before its fields are set, so it holds nothing but the values given here.
    setup.channels[1] = {};
    setup.channels[1].enabled = true;
    // Type 8 is expected to give one decimal place whatever the logger says. Channel 5 has type 18
    // with two places, so the two channels cover both ways of finding the decimals.
    setup.channels[1].input_type = 8;
    setup.channels[1].tag = "TEMP-A";
    setup.channels[1].unit = "oC";
    setup.channels[4] = {};
    setup.channels[4].enabled = true;
    setup.channels[4].input_type = 18;
    setup.channels[4].decimals = 2;
    setup.channels[4].tag = "PRESSAO";
    setup.channels[4].unit = "bar";
    setup.channels[6].tag = "DESLIG";  // not active
    std::string refused;
    // The lambda runs on the simulated device and hands back Load's answer through refused. An
    // empty string means the setup was accepted; any other text appears in the failure below.
    ASSERT_TRUE(simulator_->With<sim::LoggerDevice>(1, [&](sim::LoggerDevice& d) { refused = d.Load(setup); }));
    ASSERT_EQ(refused, "");
  }
  static void TearDownTestSuite() {
    delete simulator_;
    simulator_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(simulator_, nullptr);
    UseDefaultDriverFolders();
    // The link belongs to the whole program, so one left open would carry over into this test and
    // spoil the count of openings. TearDown closes it again for the same reason.
    DDM_CloseDriver();
    // Bounds the wait for an answer. The tests on address 7, where nothing replies, run into this
    // timeout.
    Link().line.Timeout = 30;
    rig_.env.LinkIsOpen = nullptr;  // the program's own link
    // Counts every attempt, refused ones included, before looking at opens_. When opens_ is false
    // the condition stops there and the simulator's terminal is not touched.
    rig_.env.OpenLink = [this](uint8_t, uint16_t baud) {
      ++openings_;
      return opens_ && Link().OpenDriverPath(simulator_->SlavePath(), baud);
    };
    rig_.devices.CreateFromEntry({"Log", "Murlentrack", "Murlentrack", 1, 3, 19200});
    rig_.devices.CreateFromEntry({"Mudo", "Murlentrack", "Murlentrack", 7, 3, 19200});
    rig_.devices.CreateFromEntry({"Sala", "K740", "K740", 3, 3, 19200});
    // "Sumido" stands in the table but was not added to the device list. Its row therefore shows a
    // logger's type although no device can be found for it, a state two of the tests need.
    table_ = TableOf({{"1", "Murlentrack", "Log"},
                      {"7", "Murlentrack", "Mudo"},
                      {"3", "K740", "Sala"},
                      {"9", "Murlentrack", "Sumido"}});
  }
  void TearDown() override { DDM_CloseDriver(); }

  // Row `row` on `device`, its list filled.
  void Choose(int row, const std::string& device, const std::string& parameter = {}) {
    // The names have to be set before the call, because FillParameterList takes the device and the
    // remembered parameter from the content it is given.
    content_.Setup.Pens[row].DeviceName = device;
    content_.Setup.Pens[row].ParameterName = parameter;
    FillParameterList(content_, row, rig_.devices, table_);
  }
  LoggerSay Recorder() {
    return [this](const std::string& text, bool attention) { said_.push_back({text, attention}); };
  }
  // Runs the filling with a user who says Yes to every question and keeps the question's text. The
  // tests see true when the filling was offered and accepted and false when it was not offered, so
  // an empty questions_ goes with false.
  bool AutoFill(bool continueHistory = false) {
    return AutoFillLogger(
        content_, rig_.env, table_, continueHistory, progress_, texts_,
        [this](const std::string& question) {
          questions_.push_back(question);
          return true;
        },
        Recorder());
  }

  static inline sim::Simulator* simulator_ = nullptr;
  MonitorRig rig_;
  NetworkTable table_;
  PenSetupContent content_;
  RecordedProgress progress_;
  LoggerReadTexts texts_;
  std::vector<Said> said_;
  std::vector<std::string> questions_;
  int openings_ = 0;
  bool opens_ = true;
};

TEST_F(LoggerReads, ALoggerWithChannels2And5FillsTwoPensAndTheTitle) {
  content_.Setup.Title = "antes";
  // Gives every row a value that neither channel leads to, so "1" and "2" in the first two rows
  // must have been written by the filling.
  for (int k = 0; k < kMonitorPens; ++k) content_.Setup.Pens[k].Decimals = "3";
  // The channel chosen here is not active. The filling replaces it with "Canal 2", the first
  // active one.
  Choose(0, "Log", "Canal 7");
  ASSERT_TRUE(AutoFill());
  EXPECT_EQ(questions_, std::vector<std::string>{texts_.FillQuestion});
  EXPECT_TRUE(said_.empty());
  EXPECT_EQ(openings_, 1);  // the link opened once and stays open

  const PenSetup& pen1 = content_.Setup.Pens[0];
  const PenSetup& pen2 = content_.Setup.Pens[1];
  EXPECT_EQ(pen1.DeviceName, "Log");
  EXPECT_EQ(pen1.ParameterName, "Canal 2");
  EXPECT_EQ(pen1.Tag, "TEMP-A");
  EXPECT_EQ(pen1.Unit, "oC");
  EXPECT_EQ(pen1.Decimals, "1");  // input type 8
  EXPECT_EQ(pen2.DeviceName, "Log");
  EXPECT_EQ(pen2.ParameterName, "Canal 5");
  EXPECT_EQ(pen2.Tag, "PRESSAO");
  EXPECT_EQ(pen2.Unit, "bar");
  EXPECT_EQ(pen2.Decimals, "2");  // input type 18, two places
  EXPECT_EQ(content_.Rows[1].TypeDisplay, "Murlentrack");
  for (int k = 2; k < kMonitorPens; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(content_.Setup.Pens[k].DeviceName, "Nenhum");
    EXPECT_EQ(content_.Rows[k].TypeDisplay, "");
    EXPECT_TRUE(content_.Rows[k].Parameters.empty());
    EXPECT_EQ(content_.Setup.Pens[k].Tag, "");  // not read
  }
  EXPECT_EQ(content_.Setup.Title, "Caldeira 3");

  // Under the progress window, which names each pen read and ends hidden.
  EXPECT_EQ(progress_.captions, std::vector<std::string>{"Aguarde ..."});
  EXPECT_EQ(progress_.texts, (std::vector<std::string>{"Lendo tags do Murlentrack...", "Lendo tags internos da Pena 1",
                                                       "Lendo tags internos da Pena 2"}));
  // After a first 0, the bar moves once per row to k * 100 / 7, rounded down: row 1 gives 14, row
  // 3 gives 42 and row 7 gives 100. It moves for the six rows without a device too, although two
  // pens alone are named in the texts.
  EXPECT_EQ(progress_.positions, (std::vector<int>{0, 0, 14, 28, 42, 57, 71, 85, 100}));
  EXPECT_EQ(progress_.hides, 1);
  // The poll paused for the reads runs again (automatic communication).
  EXPECT_TRUE(rig_.poll.GetPollEnabled());
}

TEST_F(LoggerReads, TheFillingIsOfferedOnlyForALoggerAloneInRow1WithoutContinuedHistory) {
  struct Case {
    const char* name;
    const char* device;
    const char* row2;  // the device of row 2
    bool continueHistory;
  };
  // Each case breaks a different condition for the offer. "Sumido" has a logger's type in the
  // table but no device, which shows that the type display alone is not enough.
  const Case cases[] = {{"not a logger", "Sala", "Nenhum", false},
                        {"no such device", "Sumido", "Nenhum", false},
                        {"row 2 in use", "Log", "Sala", false},
                        {"history continued", "Log", "Nenhum", true},
                        {"none", "Nenhum", "Nenhum", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content_ = {};
    questions_.clear();
    Choose(1, c.row2);
    // Sets the name without filling the list, unlike Choose. The type display checked below must
    // then come from AutoFill, which fills row 1 before it decides whether to offer anything.
    content_.Setup.Pens[0].DeviceName = c.device;
    EXPECT_FALSE(AutoFill(c.continueHistory));
    EXPECT_TRUE(questions_.empty());
    // Row 1's list is filled all the same.
    EXPECT_EQ(content_.Rows[0].TypeDisplay, TypeDisplayOf(table_, c.device));
    EXPECT_EQ(content_.Setup.Pens[1].DeviceName, c.row2);
  }
  EXPECT_EQ(openings_, 0);
  EXPECT_TRUE(progress_.captions.empty());
}

TEST_F(LoggerReads, ASilentLoggerSaysWhyAndLeavesTheFields) {
  Choose(0, "Mudo");
  content_.Setup.Pens[0].Tag = "antigo";
  // True although nothing could be filled: the offer was made and accepted. The failure is told
  // through the message and the emptied rows, not through the result.
  ASSERT_TRUE(AutoFill());
  // No channel answers as active: every row, the first too, is left without a device.
  EXPECT_EQ(said_, (std::vector<Said>{{texts_.NoActiveChannels, true}}));
  for (int k = 0; k < kMonitorPens; ++k) EXPECT_EQ(content_.Setup.Pens[k].DeviceName, "Nenhum") << k;
  EXPECT_EQ(progress_.hides, 1);

  // Each read of the silent logger says its own failure.
  said_.clear();
  // The filling above left every row at "Nenhum", so the row is set up again before the single
  // reads are tried on it.
  content_ = {};
  Choose(0, "Mudo");
  content_.Setup.Pens[0].Tag = "antigo";
  content_.Setup.Title = "antes";
  ReadInternalTags(content_, 0, 2, rig_.env, progress_, texts_, Recorder());
  ReadLoggerTitle(content_, 0, rig_.env, texts_, Recorder());
  EXPECT_EQ(ReadActiveChannels(content_, "Mudo", rig_.env, texts_, Recorder()), (std::array<bool, 8>{}));
  // The order shows who spoke: the tag read reports the input types, then the title read reports
  // the title. ReadActiveChannels adds nothing and answers a silent logger with eight times false,
  // the state in which the filling above gives its own warning.
  EXPECT_EQ(said_, (std::vector<Said>{{texts_.InputTypes, false}, {texts_.Title, false}}));
  EXPECT_EQ(content_.Setup.Pens[0].Tag, "antigo");
  EXPECT_EQ(content_.Setup.Title, "antes");
}

TEST_F(LoggerReads, TagsReadRefusesWhatIsNoLoggerOfTheNetworkOrHasNoLink) {
  struct Case {
    const char* name;
    const char* device;  // of the row; its type display from the table
    bool opens;
    const char* message;  // none: nothing is said and nothing read
  };
  // A row without a type display is passed over without a word, while "Sumido" shows a type and so
  // gets as far as the message. The last case needs the link still closed, so the cases before it
  // must not leave it open.
  const Case cases[] = {
      {"no type shown", "Nenhum", true, nullptr},
      {"not in the device list", "Sumido", true, "Este dispositivo não existe ou não é válido!"},
      {"not a logger", "Sala", true, "Este dispositivo não possui tags internos!"},
      {"the port does not open", "Log", false,
       "A porta está em uso ou inexistente! Não foi possível realizar leitura de tags internos!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    said_.clear();
    content_ = {};
    opens_ = c.opens;
    Choose(0, c.device);
    content_.Setup.Pens[0].Tag = "antigo";
    ReadPanelTags(content_, 0, rig_.env, progress_, texts_, Recorder());
    if (c.message) EXPECT_EQ(said_, (std::vector<Said>{{c.message, false}}));
    else EXPECT_TRUE(said_.empty());
    EXPECT_EQ(content_.Setup.Pens[0].Tag, "antigo");
  }
  // The panel click's progress window: "Aguarde ...", an empty line, the bar at 50, hidden afterwards.
  ASSERT_EQ(progress_.captions.size(), std::size(cases));
  ASSERT_FALSE(progress_.texts.empty());
  ASSERT_FALSE(progress_.positions.empty());
  EXPECT_EQ(progress_.captions.front(), "Aguarde ...");
  EXPECT_EQ(progress_.texts.front(), "");
  EXPECT_EQ(progress_.positions.front(), 50);
  // As many hides as cases: a read that is refused, or says nothing, still has to take the
  // progress window away.
  EXPECT_EQ(progress_.hides, static_cast<int>(std::size(cases)));

  // With the port opening, a click reads the row's selected channel; a type below 18 other than 8 and 17
  // leaves the decimals typed.
  said_.clear();
  opens_ = true;
  content_ = {};
  // Index 3 is pen 4, as the progress text below says. Channel 7 is not active, yet its tag
  // "DESLIG" is read: a click on a single row follows the chosen channel and does not ask whether
  // it is active.
  Choose(3, "Log", "Canal 7");
  content_.Setup.Pens[3].Decimals = "3";
  ReadPanelTags(content_, 3, rig_.env, progress_, texts_, Recorder());
  EXPECT_TRUE(said_.empty());
  EXPECT_EQ(content_.Setup.Pens[3].Tag, "DESLIG");
  EXPECT_EQ(content_.Setup.Pens[3].Decimals, "3");
  EXPECT_EQ(progress_.texts.back(), "Lendo tags internos da Pena 4");
}

}  // namespace
}  // namespace ostrevia
