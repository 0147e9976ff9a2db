// The monitoring window driven offscreen over a small host: its layout, the chart update with its
// values, alarms and beeps, the axes, the respan, the zoom, the preferences, the constants and pen
// dialogs, its keys and activation, and the close question and order.
#include "monitor/graph_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "base/translation.h"
#include "monitor/constants_dialog.h"
#include "monitor/monitor_test_support.h"
#include "monitor/pen_setup_apply.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/qt_colour.h"
#include "ui/value_panel.h"

namespace ostrevia {
namespace {

using fixture::Find;

using testing_support::MonitorRig;

// Times here are counted in days, so one second is 1/86400. The sums in the tests add multiples of
// this to kT0.
constexpr double kSecond = 1.0 / 86400;
// The result of EncodeDateTime is dereferenced unchecked, which holds because this date is a valid
// one. A first Tick lands at 10:00:01, since the clock moves before the update.
const double kT0 = *EncodeDateTime({2026, 12, 30, 10, 0, 0, 0});

// The pen set-up dialog as the window drives it: every call recorded.
class FakeEditor : public PenSetupEditor {
 public:
  // A null window is recorded like any other. The closing window passes null, and that test checks
  // that edited ends up empty.
  void SetEditedWindow(PenSetupTarget* window) override {
    edited = window;
    ++editedSets;
    calls.push_back("edit");
  }
  PenSetupTarget* EditedWindow() const override { return edited; }
  void FillFromEditedWindow() override {
    ++fills;
    calls.push_back("fill");
  }
  // Each call adds an entry instead of overwriting one, so a test can compare both the values and
  // the number of calls.
  void SetContinueHistory(bool on) override { continueHistory.push_back(on); }
  void ShowEditor() override {
    ++shows;
    calls.push_back("show");
  }
  void HideEditor() override { ++hides; }

  PenSetupTarget* edited = nullptr;
  int editedSets = 0, fills = 0, shows = 0, hides = 0;
  std::vector<bool> continueHistory;
  // One list shared by edit, fill and show, because their order matters: the dialog has to be
  // pointed at a window before it is filled, and filled before it is shown. The counters alone
  // could not tell that.
  std::vector<std::string> calls;
};

// Stands in for the program around the window. It answers from public fields that a test sets
// beforehand and records what the window asks of it, so no real dialog, menu or sound is involved.
class FakeHost : public MonitorHost {
 public:
  MonitorEnvironment& Environment() override { return rig.env; }
  const PreferenceState& Preferences() const override { return prefs; }
  PenSetupEditor& PenSetup() override { return editor; }
  // Keeps the edit the window filled in for the dialog, then answers with the scripted one. An
  // empty optional plays the part of a cancelled dialog.
  std::optional<PenEdit> EditPen(const PenEdit& edit) override {
    edits.push_back(edit);
    return scriptedEdit;
  }
  TFormConfConst& ConstantsDialog() override { return constants; }
  void ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>& items) override { menus.push_back(items); }
  void MonitorWindowClosed(TFormGraph& window) override { closed.push_back(&window); }
  void Beep() override { ++beeps; }

  MonitorRig rig;
  // Handed out by reference, so a test that wants the window built with other preferences changes
  // this before Open.
  PreferenceState prefs;
  FakeEditor editor;
  std::optional<PenEdit> scriptedEdit;
  std::vector<PenEdit> edits;
  TFormConfConst constants;
  std::vector<std::array<PenMenuItem, kMonitorPens>> menus;
  // Plain pointers, good for comparing identity. The window deletes itself after its close, so
  // they must not be followed once deferred deletions have run.
  std::vector<TFormGraph*> closed;
  int beeps = 0;
};

// A window on device A (channels Temperatura, Setpoint) and B (Temperatura), its clock in the test's hand.
class GraphForm : public ::testing::Test {
 protected:
  GraphForm() {
    host.rig.Add("A", {"Temperatura", "Setpoint"}, {1234, 7});
    host.rig.Add("B", {"Temperatura"}, {-9999});
  }

  // The window is allocated bare and followed by a QPointer, because some tests let it delete
  // itself. It is sized but not shown; tests that need real geometry or mouse input call show
  // themselves.
  TFormGraph& Open(bool withDialog = false) {
    window = new TFormGraph(host, "Monitoração 1", withDialog);
    // The clock reads the fixture's member at every call, so moving that member is enough to move
    // the window's time.
    window->SetClock([this] { return now; });
    window->resize(800, 500);
    return *window;
  }

  // The pen set-up's apply, then the widgets follow, the poll runs and the devices have data.
  void Apply(const MonitoringSetup& setup) {
    // The apply works on a local copy, so the caller's setup stays as it was and can be reused.
    MonitoringSetup s = setup;
    bool cont = false;
    // A fatal assertion in a helper returns from the helper alone; the calling test would carry on
    // after the failure is reported.
    ASSERT_TRUE(ApplyPenSetup(window->Model(), s, cont, {}).Completed);
    // Changes to the model reach the widgets through this call. Tests that alter the model by hand
    // make it themselves when they need the widgets to follow at once.
    window->ModelApplied();
    host.rig.poll.SetPollEnabled(true);
    // Without data a pen is left out of the updates for several seconds, so every device is marked
    // as having some. The test of that wait clears the mark again on one device.
    for (size_t i = 0; i < host.rig.devices.Count(); ++i) host.rig.devices.At(i).HasData = 1;
  }
  static MonitoringSetup Pens(int count, const char* decimals = "2") {
    MonitoringSetup s;
    s.Title = "Forno";
    for (int k = 0; k < count; ++k) {
      // Pen index 1 goes to device B and the others to A, so a two-pen setup has one valid reading
      // and one invalid one.
      s.Pens[k].DeviceName = k == 1 ? "B" : "A";
      s.Pens[k].ParameterName = "Temperatura";
      s.Pens[k].Tag = "TT-0" + std::to_string(k + 1);
      s.Pens[k].Decimals = decimals;
    }
    return s;
  }
  // Writes the device's first channel, which is Temperatura on both A and B. Every pen on that
  // channel sees the new value at its next update.
  void SetRaw(const char* device, float raw) { host.rig.devices.FindByName(device)->Values[0][0] = raw; }
  // One update a poll period after the last.
  void Tick(double seconds = 1) {
    // The clock moves before the update runs, so after n default ticks the last point lies n
    // seconds past kT0.
    now += seconds * kSecond;
    window->TimerGraficoTimer();
  }
  QString Text(const QString& label) { return Find<QLabel>(*window, label)->text(); }
  ChartWidget& Chart() { return *window->Chart(); }

  FakeHost host;
  double now = kT0;
  QPointer<TFormGraph> window;

  // Runs before the members are destroyed, which matters because the window uses the host and
  // reads the clock member. If the window already deleted itself the QPointer is null and the
  // delete does nothing.
  ~GraphForm() override { delete window.data(); }
};

TEST_F(GraphForm, IsBuiltWithItsNamedPartsAndDesignState) {
  TFormGraph& w = Open();
  EXPECT_EQ(w.objectName(), "FormGraph");
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Monitoração 1"));
  ChartWidget& chart = *Find<ChartWidget>(w, "Chart1");
  ASSERT_EQ(chart.SeriesCount(), kGraphSeries);
  const struct {
    int series;
    const char* title;
    TColor colour;
    int width;
    bool dotted;
  } design[] = {{0, "Pena 1", 33023, 1, false},        {1, "Pena 2", 16711680, 1, false},
                {7, "Pena 8", 32896, 1, false},        {8, "Const. 1", 12615808, 1, true},
                {9, "Const. 2", 12615808, 1, true},    {10, "Alarme Low", 255, 2, false},
                {11, "Alarme High", 255, 2, false}};
  // Series 0 to 7 belong to the pens, 8 and 9 to the constant lines, 10 and 11 to the Lo and Hi
  // limits. None is visible until a setup has been applied.
  for (const auto& d : design) {
    SCOPED_TRACE(d.title);
    const SeriesStyle s = chart.StyleOf(d.series);
    EXPECT_EQ(s.Title, d.title);
    EXPECT_EQ(s.Colour, d.colour);
    EXPECT_EQ(s.Width, d.width);
    EXPECT_EQ(s.Dotted, d.dotted);
    EXPECT_FALSE(s.Visible);
  }
  EXPECT_EQ(chart.ValueRange().Min, -10);
  EXPECT_EQ(chart.ValueRange().Max, 100);
  // Subtracting two day counts in the tens of thousands loses the last digits, hence the
  // tolerance. 1e-9 of a day is less than a tenth of a millisecond.
  EXPECT_NEAR(chart.TimeRange().Max - chart.TimeRange().Min, host.prefs.WindowSize, 1e-9);
  EXPECT_TRUE(chart.Title().isEmpty());
  EXPECT_TRUE(chart.BufferedDrawing());
  EXPECT_EQ(w.MaxPoints(), 600u);  // ten minutes in seconds until the first respan

  auto* column = Find<ValueColumn>(w, "PanelValues");
  for (int n = 1; n <= kMonitorPens; ++n) {
    // Widget names count pens from 1 while arrays and series count from 0, so PanelCh1 goes with
    // kPenColours[0].
    ValuePanel* panel = Find<ValuePanel>(*column, QString("PanelCh%1").arg(n));
    EXPECT_EQ(panel->valueLabel()->text(), "----");
    EXPECT_EQ(panel->valueColour(), kPenColours[n - 1]);
    EXPECT_TRUE(panel->tagLabel()->text().isEmpty());
    // The window has not been shown, so isVisible would be false for every child. isHidden tells
    // whether the label itself was hidden.
    EXPECT_TRUE(panel->alarmLabel()->isHidden());
  }
  EXPECT_EQ(Find<QPushButton>(*column, "BtnConfConst")->text(), "&Constantes");
  auto* status = Find<QFrame>(w, "PanelStatus");
  EXPECT_EQ(Find<QLabel>(*status, "LabelNumberAquisition")->text(), QString::fromUtf8("Aquisição:"));
  Find<QLabel>(*status, "LabelDateTimeAquisition");
  auto* recognize = Find<QPushButton>(*status, "btnRecognizeAlarm");
  EXPECT_EQ(recognize->text(), "&Reconhecer Alarmes");
  EXPECT_TRUE(recognize->isHidden());
  EXPECT_FALSE(recognize->isEnabled());

  auto* timer = Find<QTimer>(w, "TimerGrafico");
  EXPECT_FALSE(timer->isActive());
  auto* buffered = Find<QTimer>(w, "TimerBuferredDisplay");
  EXPECT_FALSE(buffered->isActive());
  EXPECT_EQ(buffered->interval(), 2000);
  EXPECT_FALSE(w.Zoomed());
  EXPECT_EQ(w.SelectedPen(), 0);

  // The pen set-up dialog edits the new window and is filled from it (it still held the window edited
  // before); a window from a monitoring file does not show it, one from the menu shows it once filled.
  EXPECT_EQ(host.editor.edited, &w);
  EXPECT_EQ(host.editor.calls, (std::vector<std::string>{"edit", "fill"}));
  host.editor.calls.clear();
  // Lives on the stack beside the fixture's window and takes over the editor from it, which shows
  // that the newest window becomes the edited one.
  TFormGraph fromMenu(host, "Monitoração 2", true);
  EXPECT_EQ(host.editor.edited, &fromMenu);
  EXPECT_EQ(host.editor.calls, (std::vector<std::string>{"edit", "fill", "show"}));
}

TEST_F(GraphForm, AnApplyMakesPanelsSeriesTitleCaptionAndTimerFollow) {
  Open();
  MonitoringSetup s = Pens(2);
  s.Pens[0].Unit = "°C";
  Apply(s);
  EXPECT_EQ(Text("LabelTagCh1"), "TT-01");
  EXPECT_EQ(Text("LabelEngUnitCh1"), QString::fromUtf8("°C"));
  EXPECT_TRUE(Chart().StyleOf(0).Visible);
  EXPECT_TRUE(Chart().StyleOf(1).Visible);
  EXPECT_FALSE(Chart().StyleOf(2).Visible);
  EXPECT_EQ(Chart().Title(), "Forno");
  auto* timer = Find<QTimer>(*window, "TimerGrafico");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);

  window->Model().Caption = "Forno.hst - Monitoração e Aquisição";
  // The timer follows a flag in the model: clearing it and calling ModelApplied stops the timer
  // without touching the poll.
  window->Model().ChartTimerRunning = false;
  window->ModelApplied();
  EXPECT_EQ(window->windowTitle(), "Forno.hst - Monitoração e Aquisição");
  EXPECT_EQ(window->WindowCaption(), "Forno.hst - Monitoração e Aquisição");
  EXPECT_FALSE(timer->isActive());
}

// The line style codes a monitoring file may hold, each drawn as that style: the dialogs write only
// solid (0) and dotted (2), but dashed and the other codes are read and drawn too.
TEST_F(GraphForm, EveryLineStyleCodeOfAMonitoringFileIsDrawnAsItsStyle) {
  Open();
  // One row for each of the eight pens, indexed by pen below, so the table must keep at least
  // kMonitorPens rows. Codes 6 and 9 lie past the known styles and fall back to solid; code 5
  // draws no line at all.
  const struct {
    int32_t code;
    Qt::PenStyle drawn;
  } cases[] = {{0, Qt::SolidLine},      {1, Qt::DashLine}, {2, Qt::DotLine},   {3, Qt::DashDotLine},
               {4, Qt::DashDotDotLine}, {5, Qt::NoPen},    {6, Qt::SolidLine}, {9, Qt::SolidLine}};
  MonitoringSetup s = Pens(kMonitorPens);
  for (int k = 0; k < kMonitorPens; ++k) {
    s.Pens[k].Style = cases[k].code;
    s.Pens[k].Width = 1;
  }
  s.ConstantLines[0] = {true, 50, "C1", "", "Const. 1", 255, 1, 1};
  s.Constants = true;
  // Puts the series styles in the model before Apply, whose ModelApplied call then makes the chart
  // follow.
  SetLoadedSeries(window->Model(), s);
  Apply(s);
  for (int k = 0; k < kMonitorPens; ++k)
    EXPECT_EQ(Chart().graph(k)->pen().style(), cases[k].drawn) << "code " << cases[k].code;
  EXPECT_EQ(Chart().graph(kConstantSeries1)->pen().style(), Qt::DashLine);
}

// A tag as long as a parameter name (an empty tag takes it) shows whole beside its unit.
TEST_F(GraphForm, AValuePanelShowsItsWholeTagBesideItsUnit) {
  Open();
  window->show();
  MonitoringSetup s = Pens(2);
  s.Pens[0].Tag = "Entrada Analógica 1";
  s.Pens[0].Unit = "mmHg";
  s.Pens[1].Tag = "TT-01";
  Apply(s);
  // Setting the label texts only posts layout requests. They have to be carried out before the
  // geometry is read, or the old widths would be measured.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QApplication::processEvents();
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    auto* tag = Find<QLabel>(*window, "LabelTagCh" + QString::number(n));
    auto* unit = Find<QLabel>(*window, "LabelEngUnitCh" + QString::number(n));
    ASSERT_TRUE(tag->isVisible());
    // The label is wide enough when its inner width is at least the advance of the text in its own
    // font; a narrower one would cut the tag off.
    EXPECT_GE(tag->contentsRect().width(), tag->fontMetrics().horizontalAdvance(tag->text())) << tag->text().toStdString();
    EXPECT_LE(tag->geometry().right(), unit->geometry().left());
  }
}

TEST_F(GraphForm, AnUpdateChartsValuesWithTheirDecimalsAndInvalidReadingsAtZero) {
  Open();
  Apply(Pens(2));
  // Set by hand on the pen with the invalid reading, so that the update has a mark it could
  // wrongly clear.
  window->Model().Pens[1].Mark = {" Hi ", true};  // from an earlier reading
  window->ModelApplied();
  Tick();
  EXPECT_EQ(Text("LabelValueCh1"), "12.34");
  ASSERT_EQ(Chart().PointCount(0), 1);
  EXPECT_DOUBLE_EQ(Chart().PointValue(0, 0), 12.34);
  EXPECT_DOUBLE_EQ(Chart().PointTime(0, 0), now);
  EXPECT_EQ(Text("LabelValueCh2"), "????");
  ASSERT_EQ(Chart().PointCount(1), 1);
  EXPECT_EQ(Chart().PointValue(1, 0), 0);
  EXPECT_EQ(Text("LabelAlr2"), " Hi ");  // an invalid reading leaves the mark alone
  EXPECT_FALSE(Find<QLabel>(*window, "LabelAlr2")->isHidden());
  // The number shown is the count of updates before this one: 0 at the first update, 1 at the
  // second.
  EXPECT_EQ(Text("LabelNumberAquisition"), QString::fromUtf8("Aquisição: 0"));
  EXPECT_EQ(Text("LabelDateTimeAquisition"), "Data: 30/12/2026 10:00:01");
  Tick();
  EXPECT_EQ(Text("LabelNumberAquisition"), QString::fromUtf8("Aquisição: 1"));

  // Decimals 0 and raw 7; a stopped poll or a closing window updates nothing.
  SetRaw("A", 7);
  // The model holds the decimals as a number, unlike the setup's text, and the next update uses
  // the change without a ModelApplied call. Raw 7 with no decimals stays 7.
  window->Model().Pens[0].Decimals = 0;
  Tick();
  EXPECT_EQ(Text("LabelValueCh1"), "7");
  host.rig.poll.SetPollEnabled(false);
  Tick();
  // Three updates have charted so far, and the tick with the poll stopped adds no fourth point.
  EXPECT_EQ(Chart().PointCount(0), 3);
  // The poll is turned on again so that the closing flag alone accounts for the next tick adding
  // nothing.
  host.rig.poll.SetPollEnabled(true);
  // The Qt property writes through to the model's Closing flag, as the last check of this test
  // confirms.
  window->setProperty("Closing", true);
  Tick();
  EXPECT_EQ(Chart().PointCount(0), 3);
  EXPECT_TRUE(window->Model().Closing);
}

// The update waits for a poll step that holds the devices (for seconds when one does not answer): the
// value the step read is charted, and the status line dated, at the time it was read.
TEST_F(GraphForm, AValueReadWhileTheUpdateWaitedIsChartedAtItsReadTime) {
  Open();
  Apply(Pens(1));
  // Atomic because the step thread sets the clock while the window, on the test's thread, may be
  // reading it.
  std::atomic<double> clock{kT0 + kSecond};
  window->SetClock([&] { return clock.load(); });
  std::promise<void> holding;
  std::thread step([&] {
    std::lock_guard lock(NetworkLock());
    // Signals that the lock is held. The update starts after this, so it cannot slip in ahead of
    // the step and chart the old value.
    holding.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the update waits meanwhile
    Device& a = *host.rig.devices.FindByName("A");
    a.Values[0][0] = 4321;
    a.Times[0][0] = kT0 + 2 * kSecond;
    // Three times are kept apart: the update begins at second 1, the value is read at second 2 and
    // the lock is released at second 4. The point must carry second 2, so neither the clock before
    // the wait nor the one after it will do.
    clock = kT0 + 4 * kSecond;
  });
  holding.get_future().wait();
  window->TimerGraficoTimer();
  // Joined before any assertion, since a fatal one returns from the test and destroying a thread
  // that is still joinable ends the program.
  step.join();
  ASSERT_EQ(Chart().PointCount(0), 1);
  EXPECT_DOUBLE_EQ(Chart().PointValue(0, 0), 43.21);
  EXPECT_DOUBLE_EQ(Chart().PointTime(0, 0), kT0 + 2 * kSecond);
  EXPECT_EQ(Text("LabelDateTimeAquisition"), "Data: 30/12/2026 10:00:02");
}

TEST_F(GraphForm, APenWaitsForItsDevicesFirstDataWithoutHoldingTheWindow) {
  Open();
  Apply(Pens(2));
  // Apply marked every device as having data, so this has to come after it.
  host.rig.devices.FindByName("B")->HasData = 0;
  // The updates go on for the pens with data; the waiting pen is left out.
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(Chart().PointCount(0), 10);
  EXPECT_EQ(Chart().PointCount(1), 0);
  EXPECT_EQ(Text("LabelValueCh2"), "----");
  // Eleven seconds after it began waiting, the pen is charted with what its device holds.
  Tick();
  // The wait began at the first update, one second after kT0. The eleventh update finds 10 seconds
  // gone and the twelfth 11, so just the twelfth charts the pen and the count is one.
  Tick();
  EXPECT_EQ(Chart().PointCount(1), 1);
  EXPECT_EQ(Text("LabelValueCh2"), "????");
}

TEST_F(GraphForm, APenOnADeviceLabelledNoneIsReportedAtTheClose) {
  host.rig.Add("Nenhum", {"X"});
  Open();
  MonitoringSetup s;
  s.Pens[0].DeviceName = "Nenhum";
  s.Pens[0].ParameterName = "X";
  Apply(s);
  // Answers the close question in advance, so the message boxes that follow come from the close
  // itself.
  window->setProperty("CloseConfirmed", true);
  ScopedMessageBoxes boxes;
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(boxes.Questions().isEmpty());
  EXPECT_EQ(boxes.Messages().size(), kMonitorPens);  // every pen left at "Nenhum" finds that device
  EXPECT_EQ(boxes.Messages().value(0), "Error in FormGraph:FormClose");
  // The errors are reported but do not stop the close: the host is still told, once.
  EXPECT_EQ(host.closed.size(), 1u);
}

TEST_F(GraphForm, AlarmsMarkLatchAcknowledgeAndBeep) {
  Open();
  Apply(Pens(1, "1"));
  // A reference into the model, so the limits and the latch flag changed below are what the next
  // update reads.
  TPenSettings& s = window->Model().Settings[0];
  s.LoEnabled = s.HiEnabled = true;
  s.LoLimit = 10;
  s.HiLimit = 50;
  window->Model().Pens[0].Sound = true;
  auto* mark = Find<QLabel>(*window, "LabelAlr1");
  auto* recognize = Find<QPushButton>(*window, "btnRecognizeAlarm");

  struct Step {
    float raw;  // tenths
    bool latch, acknowledge;
    const char* mark;  // nullptr: hidden
    // Counted from the start of the test, not for the step alone, because the host's counter is
    // never reset.
    int beeps;         // beeps so far
  };
  // With one decimal the limits 10 and 50 are raw 100 and 500. The rows form one sequence, each
  // starting from the mark and acknowledgement the row before left, so they cannot be reordered or
  // run singly.
  const Step steps[] = {
      {100, false, false, nullptr, 0},  // 10.0 equals the Lo limit: no alarm
      {99, false, false, " Lo ", 1},    // 9.9
      {99, false, false, " Lo ", 2},    // beeps at every update
      {100, false, false, nullptr, 2},  // back: the mark goes
      {501, true, false, " Hi ", 3},    // with latching on
      {300, true, false, " Hi ", 3},    // back inside, the mark stays
      {300, true, true, nullptr, 3},    // until acknowledged
      {300, true, false, nullptr, 3},   // an update inside the limits ends the acknowledgement
      {600, true, false, " Hi ", 4},    // a new alarm
      {600, true, true, nullptr, 5},    // beeps, then acknowledged while beyond Hi: hidden
      {600, true, false, nullptr, 5},   // and silent
      {50, true, false, " Lo ", 6},     // crossing to the other limit re-arms
      {50, true, true, nullptr, 7},     // acknowledged beyond Lo: hidden
      {600, true, false, " Hi ", 8},    // a jump straight above Hi shows it and beeps
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    s.Recognize = step.latch;
    // The latch is set in the pen's settings, which the update reads, and in the model's button
    // flag, which ModelApplied turns into a shown or hidden button.
    window->Model().RecognizeButton = step.latch;
    window->ModelApplied();
    EXPECT_EQ(!recognize->isHidden(), step.latch);
    SetRaw("A", step.raw);
    Tick();
    // Acknowledged after the update, so a row that acknowledges still counts the beep of its own
    // update; the silence shows in the next row.
    if (step.acknowledge) recognize->click();
    EXPECT_EQ(mark->isHidden(), step.mark == nullptr);
    if (step.mark) {
      EXPECT_EQ(mark->text(), step.mark);
    }
    EXPECT_EQ(host.beeps, step.beeps);
  }
}

TEST_F(GraphForm, TheValueAxisSpansTheShownSeriesWithAMargin) {
  Open();
  Apply(Pens(1, "0"));
  SetRaw("A", 20);
  Tick();
  Tick();
  // A flat series at 20 has no span, so 10 % of it adds nothing and the fixed margin of 2 remains
  // on each side: 18 to 22.
  EXPECT_DOUBLE_EQ(Chart().ValueRange().Min, 18);
  EXPECT_DOUBLE_EQ(Chart().ValueRange().Max, 22);
  // The time axis follows the updates with its span.
  EXPECT_DOUBLE_EQ(Chart().TimeRange().Max, now);
  EXPECT_NEAR(Chart().TimeRange().Max - Chart().TimeRange().Min, host.prefs.WindowSize, 1e-9);

  // A Lo limit of the selected pen takes part: the limit line spans the pen's series.
  window->Model().Settings[0].LoEnabled = true;
  window->Model().Settings[0].LoLimit = 0;
  Tick();
  // The line is laid over the pen's series before this update adds its own point. It therefore
  // ends at second 2 although the clock stands at second 3.
  ASSERT_EQ(Chart().PointCount(kLoLimitSeries), 2);
  EXPECT_DOUBLE_EQ(Chart().PointTime(kLoLimitSeries, 0), kT0 + kSecond);
  EXPECT_DOUBLE_EQ(Chart().PointTime(kLoLimitSeries, 1), kT0 + 2 * kSecond);
  Tick();
  EXPECT_DOUBLE_EQ(Chart().ValueRange().Min, -4);  // 0 .. 20: 2 below and 10 % of 20
  EXPECT_DOUBLE_EQ(Chart().ValueRange().Max, 24);
}

TEST_F(GraphForm, TenMinutesAtHalfASecondKeep1200PointsASeriesAfterTheRespan) {
  // Set before the window is opened and the setup applied, because the point limit depends on it:
  // 600 seconds at half a second make 1200 points.
  host.rig.poll.SetPollPeriod(500);
  Open();
  Apply(Pens(2));
  // 1300 half-second updates cover 650 seconds, more than the ten-minute window, so the oldest
  // points have to be dropped.
  for (int i = 0; i < 1300; ++i) Tick(0.5);
  EXPECT_EQ(window->MaxPoints(), 1200u);
  // Full: every update respans to 1200 points and adds the new one.
  EXPECT_EQ(Chart().PointCount(0), 1201);
  EXPECT_EQ(Chart().PointCount(1), 1201);
  EXPECT_DOUBLE_EQ(Chart().PointTime(0, 1200), now);
  // Called outside an update it trims without adding a point, which brings the series back from
  // 1201 to 1200.
  window->RespanWindow();
  EXPECT_EQ(Chart().PointCount(0), 1200);
  EXPECT_DOUBLE_EQ(Chart().TimeRange().Max, now);
  EXPECT_NEAR(Chart().TimeRange().Min, now - host.prefs.WindowSize, 1e-9);
}

TEST_F(GraphForm, AZoomFreezesTheValueAxisUntilUndoneWhileTimeFollows) {
  Open();
  Apply(Pens(1, "0"));
  SetRaw("A", 20);
  Tick();
  window->ZoomIn();
  EXPECT_TRUE(window->Zoomed());
  const AxisRange frozen = Chart().ValueRange();
  EXPECT_LT(frozen.Max - frozen.Min, 4);  // 120 % of 18 .. 22
  // A value far outside the frozen range, which would move the axis if the zoom did not hold it.
  SetRaw("A", 90);
  Tick();
  EXPECT_EQ(Chart().ValueRange().Min, frozen.Min);
  EXPECT_EQ(Chart().ValueRange().Max, frozen.Max);
  EXPECT_DOUBLE_EQ(Chart().TimeRange().Max, now);
  window->ZoomOut();
  // Zooming out does not lift the freeze; Zoom100 does that.
  EXPECT_TRUE(window->Zoomed());
  window->Zoom100();
  EXPECT_FALSE(window->Zoomed());
  Tick();
  // The series now runs from 20 to 90: 10 % of the span of 70 is 7, and the fixed 2 comes on top,
  // giving 99.
  EXPECT_DOUBLE_EQ(Chart().ValueRange().Max, 90 + 7 + 2);
}

TEST_F(GraphForm, PreferencesSetColoursScaleAndASpanThatRespans) {
  Open();
  Apply(Pens(1));
  for (int i = 0; i < 5; ++i) Tick();
  PreferenceState p = host.prefs;
  p.ChartColor = 0x00102030;
  p.GridColor = 0x00405060;
  p.AutoScale = true;
  p.WindowSize = 2.0 / (24 * 60);  // two minutes
  // The host's copy and the argument are set alike, so it makes no difference which of them the
  // window reads.
  host.prefs = p;
  window->ApplyChartPreferences(p);
  EXPECT_EQ(Chart().axisRect()->backgroundBrush().color(), ToQColor(0x00102030));
  EXPECT_EQ(Chart().xAxis->grid()->pen().color(), ToQColor(0x00405060));
  EXPECT_EQ(Chart().yAxis->grid()->pen().color(), ToQColor(0x00405060));
  EXPECT_TRUE(window->AutoScale());
  // Two minutes at one point a second. The axis takes the whole new span even though only five
  // points have been charted.
  EXPECT_EQ(window->MaxPoints(), 120u);
  EXPECT_DOUBLE_EQ(Chart().TimeRange().Max, now);
  EXPECT_NEAR(Chart().TimeRange().Min, now - p.WindowSize, 1e-9);
}

TEST_F(GraphForm, AlarmLimitLinesTakeTheAlarmPreferences) {
  // Set before Open so that the window already has them when it is built.
  host.prefs.AlarmWidth = 1;
  host.prefs.AlarmColor = 0x0000AA00;
  host.prefs.AlarmDotted = true;
  Open();
  Apply(Pens(2));
  window->Model().Settings[1].HiEnabled = true;
  window->Model().Settings[1].HiLimit = 70;
  Tick();
  EXPECT_FALSE(Chart().StyleOf(kHiLimitSeries).Visible);  // pen 1 is selected
  // Takes the panel's number from 1, while SelectedPen counts from 0, so panel 2 selects pen index
  // 1.
  window->PanelChClick(2);
  EXPECT_EQ(window->SelectedPen(), 1);
  const SeriesStyle hi = Chart().StyleOf(kHiLimitSeries);
  EXPECT_TRUE(hi.Visible);
  EXPECT_EQ(hi.Width, 1);
  EXPECT_EQ(hi.Colour, 0x0000AA00u);
  EXPECT_TRUE(hi.Dotted);
  EXPECT_FALSE(Chart().StyleOf(kLoLimitSeries).Visible);
  // Selecting the pen draws its line at once, without another update. The pen has a single point
  // here, so both ends of the line fall at the same time.
  ASSERT_EQ(Chart().PointCount(kHiLimitSeries), 2);
  EXPECT_EQ(Chart().PointValue(kHiLimitSeries, 0), 70);
}

TEST_F(GraphForm, ThePenDialogEditsOnePenAndTheButtonFollowsRecognize) {
  Open();
  Apply(Pens(2));
  Tick();
  PenEdit edit;
  edit.Enabled = true;
  edit.Colour = 0x000000FF;
  edit.Width = 2;
  edit.LoEnabled = true;
  // A decimal comma is accepted in the limit's text: "12,5" is stored as 12.5.
  edit.LoText = "12,5";
  edit.Recognize = true;
  host.scriptedEdit = edit;
  // Emitted directly in place of a real double-click. The signal carries the panel's number,
  // counted from 1.
  Find<ValuePanel>(*window, "PanelCh2")->doubleClicked(2);
  ASSERT_EQ(host.edits.size(), 1u);
  // The recorded edit holds the pen as it was before the dialog, so its colour is still the design
  // colour and not the scripted one.
  EXPECT_TRUE(host.edits[0].SeriesVisible);
  EXPECT_EQ(host.edits[0].Colour, kPenColours[1]);
  EXPECT_EQ(window->SelectedPen(), 1);
  const TPenSettings& s = window->Model().Settings[1];
  EXPECT_TRUE(s.LoEnabled);
  EXPECT_EQ(s.LoLimit, 12.5f);
  EXPECT_TRUE(s.Recognize);
  EXPECT_EQ(Chart().StyleOf(1).Colour, 0x000000FFu);
  EXPECT_EQ(Chart().StyleOf(1).Width, 2);
  EXPECT_EQ(Find<ValuePanel>(*window, "PanelCh2")->valueColour(), 0x000000FFu);
  EXPECT_TRUE(Chart().StyleOf(kLoLimitSeries).Visible);
  auto* recognize = Find<QPushButton>(*window, "btnRecognizeAlarm");
  EXPECT_FALSE(recognize->isHidden());
  EXPECT_TRUE(recognize->isEnabled());

  // Cancelled: nothing changes, and a pen without alarms loses its mark.
  host.scriptedEdit.reset();
  window->Model().Pens[2].Mark = {" Hi ", true};
  // This takes the pen's index from 0, unlike the panel's signal, so 2 means the third pen and its
  // LabelAlr3.
  window->OpenPenDialog(2);
  EXPECT_EQ(window->SelectedPen(), 2);
  EXPECT_TRUE(Find<QLabel>(*window, "LabelAlr3")->isHidden());
  EXPECT_TRUE(window->Model().Settings[1].Recognize);
}

TEST_F(GraphForm, KeysAndTheChartsDoubleClickOpenTheDialogs) {
  Open();
  Apply(Pens(1));
  host.scriptedEdit.reset();
  // Shift+F1 opens pen 1's dialog (its device is polled); Shift+F3 nothing (no device).
  QTest::keyClick(window.data(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_TRUE(host.edits.empty());
  QTest::keyClick(window.data(), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(host.edits.size(), 1u);

  // The constructor already filled the dialog once, so the count is compared with a baseline and
  // not with zero.
  const int fills = host.editor.fills;
  QTest::keyClick(window.data(), Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(host.editor.fills, fills + 1);
  EXPECT_EQ(host.editor.continueHistory, std::vector<bool>{false});
  EXPECT_EQ(host.editor.shows, 1);

  // Shown first so that the chart has its laid-out size and the double-click lands in its middle.
  window->show();
  QTest::mouseDClick(&Chart(), Qt::LeftButton, {}, Chart().rect().center());
  EXPECT_EQ(host.editor.shows, 2);
  EXPECT_EQ(host.editor.continueHistory, (std::vector<bool>{false, false}));
}

TEST_F(GraphForm, ActivationSetsTheEditedWindowAndThePenMenu) {
  Open();
  Apply(Pens(2));
  host.rig.devices.FindByName("B")->Polling = 0;
  window->Model().Pens[4].ParameterName.clear();
  // Cleared because opening the window already set it; otherwise the check below would pass
  // without the activation doing anything.
  host.editor.edited = nullptr;
  const int fills = host.editor.fills;
  window->FormActivate();
  EXPECT_EQ(host.editor.edited, window.data());
  EXPECT_EQ(host.editor.fills, fills + 1);
  EXPECT_EQ(window->Model().Pens[4].ParameterName, kNoDeviceText);
  ASSERT_EQ(host.menus.size(), 1u);
  EXPECT_EQ(host.menus[0][0].Caption, "TT-01");
  EXPECT_TRUE(host.menus[0][0].Shown);
  EXPECT_FALSE(host.menus[0][1].Shown);  // B is not polled
  EXPECT_FALSE(host.menus[0][2].Shown);

  window->setProperty("Closing", true);
  window->FormActivate();
  // Still one menu: a closing window no longer takes over the menu when it is activated.
  EXPECT_EQ(host.menus.size(), 1u);
}

TEST_F(GraphForm, TheCloseQuestionNoKeepsTheWindowYesReleasesAndTellsTheHost) {
  Open();
  Apply(Pens(2));
  window->show();
  ScopedMessageBoxes boxes;
  // Answers are queued before the close that asks the question: false stands for No, true for Yes.
  boxes.Answer({false});
  EXPECT_FALSE(window->close());
  EXPECT_EQ(boxes.Questions(),
            QStringList{QString::fromUtf8(
                "Você tem certeza que deseja interromper a monitoração? O registro histórico será interrompido!")});
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(host.closed.empty());
  // Answering No leaves the pens' claim on their device in place. The count falls to zero after
  // the Yes below.
  EXPECT_EQ(host.rig.devices.FindByName("A")->UseCount, 1);

  boxes.Answer({true});
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->CloseConfirmed());
  EXPECT_EQ(host.rig.devices.FindByName("A")->UseCount, 0);
  EXPECT_EQ(host.rig.devices.FindByName("B")->UseCount, 0);
  ASSERT_EQ(host.closed.size(), 1u);
  EXPECT_EQ(host.closed[0], window.data());
  EXPECT_EQ(host.editor.hides, 1);
  // The editor must let go of the window here, because the window is about to be deleted and the
  // pointer would outlive it.
  EXPECT_EQ(host.editor.edited, nullptr);
  // The window still exists after close, since its deletion is only posted, so its children can be
  // inspected until the next line.
  EXPECT_FALSE(Find<QTimer>(*window, "TimerGrafico")->isActive());
  // No event loop runs in the test, so posted deletions are carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(boxes.Messages().isEmpty());
}

TEST_F(GraphForm, AConfirmedWindowInAFrameClosesWithoutAskingAndTakesItsFrame) {
  QMdiArea area;
  Open();
  QMdiSubWindow* frame = area.addSubWindow(window.data());
  area.show();
  window->setProperty("CloseConfirmed", true);
  ScopedMessageBoxes boxes;
  window->CloseRequested();
  EXPECT_TRUE(boxes.Questions().isEmpty());
  EXPECT_EQ(host.closed.size(), 1u);
  // The frame is still alive here because its deletion is only posted. The watch has to be set
  // before the next line carries that out.
  QPointer<QMdiSubWindow> watched(frame);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(GraphForm, TheConstantsDialogOkSetsTheLinesAndCancelChangesNothing) {
  Open();
  MonitoringSetup s = Pens(1);
  s.Constants = true;
  s.ConstantLines[0].Name = "Alta";
  s.ConstantLines[0].Value = 100;
  s.ConstantLines[1].Name = "Baixa";
  Apply(s);
  Tick();
  EXPECT_EQ(Chart().PointCount(kConstantSeries1), 2);

  int shown = 0;
  // The runner takes the place of the modal loop: it fills the dialog's fields as a user would and
  // returns the result, so the test never blocks.
  window->SetModalRunner([&](QDialog& d) {
    ++shown;
    EXPECT_EQ(Find<QLineEdit>(d, "EditValueConst1")->text(), "100");
    Find<QLineEdit>(d, "EditValueConst1")->setText("50");
    Find<QCheckBox>(d, "CheckConst2")->setChecked(false);
    return int(QDialog::Rejected);
  });
  Find<QPushButton>(*window, "BtnConfConst")->click();
  EXPECT_EQ(shown, 1);
  // The dialog's edits were dropped with the rejection, so the line keeps the 100 from the setup.
  EXPECT_EQ(host.rig.lines.GetValue(0), 100);
  EXPECT_TRUE(Chart().StyleOf(kConstantSeries1 + 1).Visible);

  window->SetModalRunner([&](QDialog& d) {
    Find<QLineEdit>(d, "EditValueConst1")->setText("50");
    Find<QSpinBox>(d, "UpDownWidth1")->setValue(3);
    Find<QCheckBox>(d, "CheckConst2")->setChecked(false);
    return int(QDialog::Accepted);
  });
  window->BtnConfConstClick();
  EXPECT_EQ(host.rig.lines.GetValue(0), 50);
  // The changed mark is what the next update acts on. Width and visibility take effect at once,
  // but the line's points wait for that update.
  EXPECT_TRUE(host.rig.lines.GetChanged(0));
  EXPECT_EQ(Chart().StyleOf(kConstantSeries1).Width, 3);
  EXPECT_FALSE(Chart().StyleOf(kConstantSeries1 + 1).Visible);
  // The next update empties the line and draws it at 50.
  Tick();
  // Two points and not four, because the old line at 100 is emptied before the new one is drawn.
  ASSERT_EQ(Chart().PointCount(kConstantSeries1), 2);
  EXPECT_EQ(Chart().PointValue(kConstantSeries1, 0), 50);
  EXPECT_EQ(Chart().PointValue(kConstantSeries1, 1), 50);
  EXPECT_FALSE(host.rig.lines.GetEnabled(1));
}

TEST_F(GraphForm, AResizeDrawsUnbufferedForTwoSeconds) {
  Open();
  window->show();
  window->resize(900, 600);
  EXPECT_FALSE(Chart().BufferedDrawing());
  EXPECT_TRUE(Find<QTimer>(*window, "TimerBuferredDisplay")->isActive());
  // The timer's handler is called directly, which spares the test the two-second wait.
  window->TimerBuferredDisplayTimer();
  EXPECT_TRUE(Chart().BufferedDrawing());
  EXPECT_FALSE(Find<QTimer>(*window, "TimerBuferredDisplay")->isActive());
}

TEST_F(GraphForm, TheConstantsButtonSitsBelowTheLastPanelAndAcknowledgeAtTheRight) {
  Open();
  // The acknowledge button has to be shown, since a layout gives no place to a hidden widget and
  // its position could not be checked.
  window->Model().RecognizeButton = true;
  window->ModelApplied();
  window->show();
  // One wide and low, one narrow and tall, so that the placing is checked for both shapes.
  for (const QSize size : {QSize(800, 500), QSize(640, 720)}) {
    window->resize(size);
    QApplication::processEvents();
    const QRect last = Find<ValuePanel>(*window, "PanelCh8")->geometry();
    const QRect button = Find<QPushButton>(*window, "BtnConfConst")->geometry();
    EXPECT_GE(button.top(), last.bottom());
    EXPECT_LE(button.bottom(), Find<ValueColumn>(*window, "PanelValues")->height());
    auto* status = Find<QFrame>(*window, "PanelStatus");
    auto* recognize = Find<QPushButton>(*status, "btnRecognizeAlarm");
    // QRect's right is the last pixel inside the rectangle, hence the + 1. The button ends 3
    // pixels short of the status panel's inner edge.
    EXPECT_EQ(recognize->geometry().right() + 1, status->contentsRect().width() - 3);
  }
}

TEST_F(GraphForm, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  // Long enough for the highest index filled below, 298.
  std::vector<std::string> lines(310, "");
  lines[125] = "Reading";
  lines[126] = "Date/time";
  lines[127] = "Date";
  lines[287] = "&Constants";
  lines[281] = "&Acknowledge";
  lines[298] = "Stop monitoring?";
  fixture::WriteTranslation(scratch.Path() + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(scratch.Path() + "/Language.trl"));
  Open();
  // The translation is shared by the whole program, so it is emptied before other tests can see
  // it. The checks below still find the loaded texts because the window took them while it was
  // built.
  ProgramTranslation().Clear();
  EXPECT_EQ(Text("LabelNumberAquisition"), "Reading:");
  EXPECT_EQ(Text("LabelDateTimeAquisition"), "Date/time");
  EXPECT_EQ(Find<QPushButton>(*window, "BtnConfConst")->text(), "&Constants");
  EXPECT_EQ(Find<QPushButton>(*window, "btnRecognizeAlarm")->text(), "&Acknowledge");
  EXPECT_EQ(window->property("CloseQuestion").toString(), "Stop monitoring?");
  Apply(Pens(1));
  Tick();
  // The update after the Clear still uses the loaded words, so the window keeps its own copies for
  // composing the status texts.
  EXPECT_EQ(Text("LabelNumberAquisition"), "Reading: 0");
  EXPECT_EQ(Text("LabelDateTimeAquisition"), "Date: 30/12/2026 10:00:01");
}

}  // namespace
}  // namespace ostrevia
