/*
 * Runs one monitoring window: a chart, a column of pen values and a status line around a
 * MonitorWindow model. On each timer tick the model reads its pens and the window appends the
 * points, moves the axes and refreshes the panels. Dialogs for pens and constants change the model
 * first, and the Show methods then copy it to the widgets. The host supplies the shared dialogs
 * and is told about updates and closing. Closing stops the timers before the model is released,
 * and deletion is left to the event loop.
 */
#include "monitor/graph_form.h"

#include "monitor/pen_edit.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

#include "base/network_lock.h"
#include "base/ole_datetime.h"
#include "devices/poll_threads.h"
#include "monitor/chart_rules.h"
#include "monitor/constants_dialog.h"
#include "monitor/constants_edit.h"
#include "monitor/graph_rules.h"
#include "monitor/pen_edit.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_text.h"
#include "ui/value_panel.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

// Counted from the latest resize event, as each one starts the timer afresh.
constexpr int kBufferedDisplayMs = 2000;
constexpr int kValueColumnWidth = 130;
constexpr int kStatusHeight = 30;
constexpr int kStatusGap = 3;  // pixels between the acknowledge button and the status line's right edge
constexpr double kZoomInPercent = 120;
constexpr double kZoomOutPercent = 80;


// The fallback texts, indexed by the kMsg constants. Language hands this list to TranslateWindow,
// and slots not set here are empty strings.
std::vector<std::string> BuiltInMessages() {
  std::vector<std::string> texts(TFormGraph::kMessages);
  texts[TFormGraph::kMsgNone] = std::string(kNoDeviceText);
  texts[TFormGraph::kMsgData] = "Data";
  texts[TFormGraph::kMsgAcquisition] = "Aquisição";
  texts[TFormGraph::kMsgPenSetup] = "Configuração de Penas";
  texts[TFormGraph::kMsgCloseQuestion] =
      "Você tem certeza que deseja interromper a monitoração? O registro histórico será interrompido!";
  return texts;
}

ConstantSeriesStates SeriesStatesOf(const MonitorWindow& model) {
  ConstantSeriesStates states;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const ConstantSeries& c = model.Constants[i];
    // Filled by position: the order must match the members of ConstantSeriesState.
    states[i] = {c.Visible, c.Width, c.Style == kStyleDotted, c.Colour};
  }
  return states;
}

}  // namespace

// Builds the widgets first, then sets axes and preferences, and finally copies the model to the
// screen. The chart timer is created but not started; ModelApplied does that once the model asks
// for it.
TFormGraph::TFormGraph(MonitorHost& host, const std::string& caption, bool openPenDialogOnCreate, QWidget* parent)
    : QWidget(parent),
      host_(host),
      model_(host.Environment(), caption),
      prefs_(host.Preferences()),
      messages_(BuiltInMessages()) {
  setObjectName("FormGraph");
  setWindowTitle(ToQString(caption));
  setFocusPolicy(Qt::StrongFocus);

  chart_ = Named(new ChartWidget(this), "Chart1");
  // The order of AddSeries fixes the series indices used throughout: pens first, then the two
  // constant lines, then the low and the high alarm limit. Inserting a series in between would
  // send points to the wrong one.
  for (int s = 0; s < kGraphSeries; ++s) {
    SeriesStyle style;
    if (s < kMonitorPens) {
      style = {QString("Pena %1").arg(s + 1), kPenColours[s], 1, false, false};
    } else if (s < kLoLimitSeries) {
      style = {QString("Const. %1").arg(s - kConstantSeries1 + 1), kConstantLineColour, 1, true, false};
    } else {
      style = {s == kLoLimitSeries ? "Alarme Low" : "Alarme High", 255, 2, false, false};
    }
    chart_->AddSeries(style);
  }
  chart_->SetTimeLabelFormat("hh:mm:ss");
  chart_->SetTimeLabelStep(kOneSecond);

  panelValues_ = Named(new ValueColumn(ValuePanelKind::Monitoring, this), "PanelValues");
  panelValues_->setFixedWidth(kValueColumnWidth);
  btnConfConst_ = Named(new QPushButton("&Constantes", panelValues_), "BtnConfConst");
  // The constants button sits in the column without a layout, so the filter watches for resizes to
  // place it again.
  panelValues_->installEventFilter(this);
  // Panels count from 1 and pens from 0, hence the k + 1 and number - 1 in other methods.
  for (int n = 1; n <= kMonitorPens; ++n) {
    connect(panelValues_->panel(n), &ValuePanel::clicked, this, &TFormGraph::PanelChClick);
    connect(panelValues_->panel(n), &ValuePanel::doubleClicked, this, &TFormGraph::PanelChDblClick);
  }

  panelStatus_ = Named(new QFrame(this), "PanelStatus");
  panelStatus_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panelStatus_->setFixedHeight(kStatusHeight);
  labelNumber_ = Named(new QLabel(QString::fromUtf8("Aquisição:"), panelStatus_), "LabelNumberAquisition");
  labelDateTime_ = Named(new QLabel(panelStatus_), "LabelDateTimeAquisition");
  btnRecognize_ = Named(new QPushButton("&Reconhecer Alarmes", panelStatus_), "btnRecognizeAlarm");
  panelStatus_->installEventFilter(this);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(chart_, 1);
  top->addWidget(panelValues_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top, 1);
  layout->addWidget(panelStatus_);

  timerGrafico_ = Named(new QTimer(this), "TimerGrafico");
  timerBuffered_ = Named(new QTimer(this), "TimerBuferredDisplay");
  timerBuffered_->setInterval(kBufferedDisplayMs);
  connect(timerGrafico_, &QTimer::timeout, this, &TFormGraph::TimerGraficoTimer);
  connect(timerBuffered_, &QTimer::timeout, this, &TFormGraph::TimerBuferredDisplayTimer);
  connect(btnRecognize_, &QPushButton::clicked, this, &TFormGraph::btnRecognizeAlarmClick);
  connect(btnConfConst_, &QPushButton::clicked, this, &TFormGraph::BtnConfConstClick);
  connect(chart_, &ChartWidget::zoomed, this, &TFormGraph::Chart1Zoom);
  connect(chart_, &ChartWidget::undoZoom, this, &TFormGraph::Chart1UndoZoom);
  connect(chart_, &QCustomPlot::mouseDoubleClick, this, &TFormGraph::Chart1DblClick);

  // FormCreate.
  // 1-2. The pens as the model made them (design colours, no marks); the shared lines took the
  // constant series' colour there.
  // 3. The time axis ends now and spans the chart interval.
  const double now = Now();
  // One reading of the clock gives both ends of the axis.
  const AxisRange time = RespanTimeAxis(now, prefs_.WindowSize);
  chart_->SetTimeRange(time.Min, time.Max);
  maxPoints_ = InitialMaxPoints(prefs_.WindowSize);
  // 4.
  chart_->SetBackgroundColour(prefs_.ChartColor);
  chart_->SetGridColour(prefs_.GridColor);
  chart_->SetBufferedDrawing(true);
  autoScale_ = prefs_.AutoScale;
  // 5.
  chart_->SetValueRange(-10, 100);
  chart_->SetTitle({});
  // 6.
  Language();
  // 7. "Nenhum" pens with "----" values: the model's start; the widgets show it.
  for (int k = 0; k < kMonitorPens; ++k) ShowPen(k);
  ShowConstantSeries();
  ShowRecognizeButton();
  // 8. The one dialog still holds what it showed for the window edited before: it shows this
  // window's empty rows and cleared history group before it is shown, whether or not the frame
  // activates the new window before it appears.
  host_.PenSetup().SetEditedWindow(this);
  host_.PenSetup().FillFromEditedWindow();
  if (openPenDialogOnCreate) host_.PenSetup().ShowEditor();
}

// The pen editor belongs to the host and may point here. The pointer is cleared only if it still
// means this window, so that another window's editing is not disturbed.
TFormGraph::~TFormGraph() {
  timerGrafico_->stop();
  timerBuffered_->stop();
  PenSetupEditor& editor = host_.PenSetup();
  if (editor.EditedWindow() == this) editor.SetEditedWindow(nullptr);
}

void TFormGraph::Language() {
  static const TranslationTarget kCaptions[] = {{"LabelNumberAquisition", 125, ":"},
                                                {"LabelDateTimeAquisition", 126},
                                                {"BtnConfConst", 287},
                                                {"btnRecognizeAlarm", 281}};
  static const MessageLine kMessages[] = {
      {kMsgNone, 90}, {kMsgData, 127}, {kMsgAcquisition, 125}, {kMsgPenSetup, 128}, {kMsgCloseQuestion, 298}};
  TranslateWindow(this, kCaptions, {}, kMessages, &messages_);
}

// The qualified name is needed: a plain Now() would call this method again without end.
double TFormGraph::Now() const { return now_ ? now_() : ostrevia::Now(); }

void TFormGraph::SetClock(std::function<double()> now) {
  now_ = std::move(now);
  // The axis set up by the constructor followed the previous clock, so it is laid out again.
  const AxisRange time = RespanTimeAxis(Now(), prefs_.WindowSize);
  chart_->SetTimeRange(time.Min, time.Max);
}

std::string TFormGraph::WindowCaption() const { return windowTitle().toStdString(); }

QString TFormGraph::CloseQuestion() const { return ToQString(messages_[kMsgCloseQuestion]); }

void TFormGraph::SetClosing(bool on) {
  model_.Closing = on;
  // Turning the flag off does not restart the timer; ModelApplied can.
  if (on) timerGrafico_->stop();
}

// One pen's panel and series as the model has them.
void TFormGraph::ShowPen(int k) {
  const MonitorPen& pen = model_.Pens[k];
  ValuePanel* panel = panelValues_->panel(k + 1);
  panel->setTag(ToQString(pen.TagLabel));
  panel->setUnit(ToQString(pen.UnitLabel));
  panel->setValueText(ToQString(pen.ValueText));
  // The panel takes its colour from the pen's settings, while the series below takes its own from
  // the pen.
  panel->setValueColour(model_.Settings[k].Colour);
  panel->setAlarmMark(ToQString(pen.Mark.Text), pen.Mark.Visible);
  // Starts from the present style, so that whatever is not assigned below, such as the series
  // name, is kept.
  SeriesStyle style = chart_->StyleOf(k);
  style.Colour = pen.SeriesColour;
  style.Width = pen.Width;
  style.Dotted = pen.Style == kStyleDotted;
  style.StyleCode = pen.Style;
  style.Visible = pen.SeriesVisible;
  chart_->SetSeriesStyle(k, style);
}

void TFormGraph::ShowConstantSeries() {
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const ConstantSeries& c = model_.Constants[i];
    // Pens hold the lower series indices, so constant line i is found at kConstantSeries1 + i.
    SeriesStyle style = chart_->StyleOf(kConstantSeries1 + i);
    style.Colour = c.Colour;
    style.Width = c.Width;
    style.Dotted = c.Style == kStyleDotted;
    style.StyleCode = c.Style;
    style.Visible = c.Visible;
    chart_->SetSeriesStyle(kConstantSeries1 + i, style);
  }
}

void TFormGraph::ShowRecognizeButton() {
  btnRecognize_->setVisible(model_.RecognizeButton);
  btnRecognize_->setEnabled(model_.RecognizeButton);
}

// Brings the whole window in line with the model after it was changed from outside, including the
// captions and whether the chart timer runs.
void TFormGraph::ModelApplied() {
  for (int k = 0; k < kMonitorPens; ++k) ShowPen(k);
  // Long tags (a parameter name) widen the value column rather than being cut.
  panelValues_->setFixedWidth(std::max(kValueColumnWidth, panelValues_->widthForTagLines()));
  ShowConstantSeries();
  ShowRecognizeButton();
  chart_->SetTitle(ToQString(model_.Title));
  setWindowTitle(ToQString(model_.Caption));
  // Inside the MDI area the frame has a title of its own, which must be set as well.
  if (QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(ToQString(model_.Caption));
  // A window that is closing must not have its timer started again, even if the model still asks
  // for it.
  if (model_.ChartTimerRunning && !model_.Closing) {
    timerGrafico_->setInterval(model_.Env.Poll.GetPollPeriod());
    timerGrafico_->start();
  } else {
    timerGrafico_->stop();
  }
  DrawAlarmLimits(selectedPen_);
  chart_->Redraw();
}

void TFormGraph::CloseRequested() {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // Closing the frame also closes the widget inside it, so the question and the release in
    // closeEvent still take place.
    frame->close();
  } else {
    close();
  }
}

void TFormGraph::ApplyChartPreferences(const PreferenceState& preferences) {
  // Stored before RespanWindow, which takes the new window size from here.
  prefs_ = preferences;
  chart_->SetBackgroundColour(prefs_.ChartColor);
  chart_->SetGridColour(prefs_.GridColor);
  autoScale_ = prefs_.AutoScale;
  RespanWindow();
  chart_->Redraw();
}

// The update: the model reads the pens' newest values and evaluates their alarms; the window charts
// them, each at the time it was read, keeps the series within MaxPoints, moves the axes and writes the
// status line.
void TFormGraph::TimerGraficoTimer() {
  if (model_.Closing || !model_.Env.Poll.GetPollEnabled()) return;
  // Picks up a poll period changed since the last tick.
  timerGrafico_->setInterval(model_.Env.Poll.GetPollPeriod());
  // The clock is read once the update holds the devices, which a poll step under way holds for seconds
  // when a device does not answer.
  const WindowUpdate u = UpdateMonitorWindow(model_, [this] { return Now(); });
  // An update that did not run leaves the chart, the panels and the status line untouched.
  if (!u.Ran) return;
  // This one time serves the axis and the constant lines, so that they end at the same moment.
  const double t = u.Time;
  host_.MonitorWindowUpdated(model_, u);
  for (int k = 0; k < kMonitorPens; ++k) {
    const PenUpdate& p = u.Pens[k];
    if (!p.Charted) continue;
    // A pen above the limit triggers a full respan, which recomputes the limit from the current
    // poll period and trims all series. The check after it then uses the new limit.
    if (static_cast<uint32_t>(chart_->PointCount(k)) > maxPoints_) RespanWindow(t);
    if (const size_t drop = PointsToDrop(static_cast<size_t>(chart_->PointCount(k)), maxPoints_))
      chart_->RemoveFirstPoints(k, static_cast<int>(drop));
    DrawAlarmLimits(selectedPen_);
    // An invalid reading is drawn at 0.
    chart_->AppendPoint(k, p.Time, p.Reading.Valid ? p.Reading.Value : 0.0);
    ValuePanel* panel = panelValues_->panel(k + 1);
    panel->setValueText(ToQString(model_.Pens[k].ValueText));
    panel->setAlarmMark(ToQString(model_.Pens[k].Mark.Text), model_.Pens[k].Mark.Visible);
    if (p.Beep) host_.Beep();
  }
  // Without new data the time axis and the status line stay where they are. The constant lines
  // further down are handled either way.
  if (u.HadData) {
    const AxisRange time = FollowTimeAxis(chart_->TimeRange(), t);
    chart_->SetTimeRange(time.Min, time.Max);
    // A zoom by rectangle freezes the value axis until it is undone; the time axis keeps
    // following.
    if (!zoomed_) {
      // With no visible value there is nothing to fit, and the axis keeps its range.
      if (const auto lohi = chart_->VisibleValueRange()) {
        const AxisRange values = ValueAxisRange(lohi->Min, lohi->Max);
        chart_->SetValueRange(values.Min, values.Max);
      }
    }
    const AcquisitionTexts texts =
        AcquisitionStatus(u.ValuesTime, u.Count, messages_[kMsgData], messages_[kMsgAcquisition]);
    labelDateTime_->setText(ToQString(texts.DateTime));
    labelNumber_->setText(ToQString(texts.Count));
  }
  SetConstConf(u.Constants, t);
  chart_->Redraw();
}

// The constant lines: a visible series grows by (first sample, value) and (now, value), emptied first
// when the line changed; the model has consumed the shared record's flags.
void TFormGraph::SetConstConf(const std::array<ConstantRedraw, 2>& redraw, double now) {
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    const int s = kConstantSeries1 + i;
    const ConstantRedraw& r = redraw[i];
    if (r.Draw) {
      // Otherwise points at the old value would stay in the series and be joined to those at the
      // new one.
      if (r.ClearFirst) chart_->ClearSeries(s);
      // Both ends are appended at the same height, so the stroke back to the first sample and
      // forward to now covers the line already drawn.
      chart_->AppendPoint(s, model_.Env.FirstSampleTime, r.Value);
      chart_->AppendPoint(s, now, r.Value);
    }
    chart_->SetSeriesVisible(s, model_.Constants[i].Visible);
  }
}

void TFormGraph::RespanWindow() { RespanWindow(Now()); }

// Recomputes the point limit, trims the series to it and lays the time axis out again. The timer
// passes its own time; other callers use the overload that reads the clock.
void TFormGraph::RespanWindow(double now) {
  maxPoints_ = RespanMaxPoints(prefs_.WindowSize, model_.Env.Poll.GetPollPeriod());
  // Covers the constant lines as well, which grow by two points per drawn update.
  for (int s = 0; s < kGraphSeries; ++s) {
    if (const size_t drop = PointsToDrop(static_cast<size_t>(chart_->PointCount(s)), maxPoints_))
      chart_->RemoveFirstPoints(s, static_cast<int>(drop));
  }
  const AxisRange time = RespanTimeAxis(now, prefs_.WindowSize);
  chart_->SetTimeRange(time.Min, time.Max);
}

// Draws the low and high limits of a single pen, since all pens share one pair of limit series. A
// pen number out of range changes nothing.
void TFormGraph::DrawAlarmLimits(int pen) {
  const PreferenceState& prefs = prefs_;
  if (pen < 0 || pen >= kMonitorPens) return;
  const TPenSettings& s = model_.Settings[pen];
  std::optional<AxisRange> times;
  // The limits reach from the pen's first point to its last. A pen without points leaves times
  // empty, and the limit series then gets no points.
  if (const int n = chart_->PointCount(pen); n > 0) times = AxisRange{chart_->PointTime(pen, 0), chart_->PointTime(pen, n - 1)};
  const std::pair<int, LimitLine> lines[] = {{kLoLimitSeries, AlarmLimitLine(s.LoEnabled, s.LoLimit, times)},
                                             {kHiLimitSeries, AlarmLimitLine(s.HiEnabled, s.HiLimit, times)}};
  for (const auto& [series, line] : lines) {
    SeriesStyle style = chart_->StyleOf(series);
    style.Visible = line.Visible;
    // A hidden limit keeps its old points; they are cleared when it is next shown.
    if (line.Visible) {
      chart_->ClearSeries(series);
      if (line.Times) {
        chart_->AppendPoint(series, line.Times->Min, line.Value);
        chart_->AppendPoint(series, line.Times->Max, line.Value);
      }
      style.Width = prefs.AlarmWidth;
      style.Colour = prefs.AlarmColor;
      style.Dotted = prefs.AlarmDotted;
    }
    chart_->SetSeriesStyle(series, style);
  }
}

void TFormGraph::TimerBuferredDisplayTimer() {
  // The timer repeats by default, and one redraw after the resizing is enough.
  timerBuffered_->stop();
  chart_->SetBufferedDrawing(true);
  chart_->Redraw();
}

void TFormGraph::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  chart_->SetBufferedDrawing(false);
  // Starting a running timer begins its interval again. With resizes at 0 and 1.5 s, buffered
  // drawing returns at 3.5 s, not at 2 s.
  timerBuffered_->start();
}

void TFormGraph::btnRecognizeAlarmClick() {
  RecognizeAlarms(model_);
  for (int k = 0; k < kMonitorPens; ++k)
    panelValues_->panel(k + 1)->setAlarmMark(ToQString(model_.Pens[k].Mark.Text), model_.Pens[k].Mark.Visible);
}

void TFormGraph::BtnConfConstClick() {
  TFormConfConst& dialog = host_.ConstantsDialog();
  // A working copy: the model's series change only after OK and a successful apply.
  ConstantSeriesStates series = SeriesStatesOf(model_);
  dialog.Load(EditFromConstants(model_.Env.ConstantLines, series));
  // A function set in runModal_ takes the place of the dialog's own event loop and supplies the
  // result.
  const int result = runModal_ ? runModal_(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return;
  // The dialog refused fields that do not convert; a refusal here changes nothing.
  if (ApplyConstantsEdit(dialog.Edit(), model_.Env.ConstantLines, series)) return;
  for (int i = 0; i < TConstantLines::kLines; ++i) {
    ConstantSeries& c = model_.Constants[i];
    c.Visible = series[i].Visible;
    c.Width = series[i].Width;
    // The edit knows only dotted or not, so the style becomes one of two codes.
    c.Style = series[i].Dotted ? kStyleDotted : kStyleSolid;
    c.Colour = series[i].Colour;
  }
  ShowConstantSeries();
  chart_->Redraw();
}

// These two only record the state for the timer, which skips fitting the value axis while zoomed_
// is set.
void TFormGraph::Chart1Zoom() { zoomed_ = true; }
void TFormGraph::Chart1UndoZoom() { zoomed_ = false; }

void TFormGraph::ZoomIn() {
  autoScale_ = false;
  chart_->ZoomPercent(kZoomInPercent);
}

void TFormGraph::ZoomOut() {
  autoScale_ = false;
  chart_->ZoomPercent(kZoomOutPercent);
}

void TFormGraph::Zoom100() { chart_->UndoZoom(); }

AxisRange TFormGraph::ZoomTimeAxis() const { return chart_->TimeRange(); }
AxisRange TFormGraph::ZoomValueAxis() const { return chart_->ValueRange(); }
void TFormGraph::SetZoomTimeMin(double value) { chart_->SetTimeMin(value); }
void TFormGraph::SetZoomTimeMax(double value) { chart_->SetTimeMax(value); }
void TFormGraph::SetZoomValueMin(double value) { chart_->SetValueMin(value); }
void TFormGraph::SetZoomValueMax(double value) { chart_->SetValueMax(value); }
// The four setters above ask for no redraw themselves, so several ends can be moved before this
// one call.
void TFormGraph::AfterRange() { chart_->Redraw(); }

void TFormGraph::Chart1DblClick() {
  // Makes this window the edited one and fills the editor before it is shown. Otherwise it could
  // open on another window's pens.
  FormActivate();
  host_.PenSetup().SetContinueHistory(false);
  host_.PenSetup().ShowEditor();
}

void TFormGraph::PanelChClick(int number) {
  selectedPen_ = number - 1;
  // The limit lines follow the selected pen, so they are drawn anew for it at once.
  DrawAlarmLimits(selectedPen_);
  chart_->Redraw();
}

void TFormGraph::PanelChDblClick(int number) { OpenPenDialog(number - 1); }

void TFormGraph::OpenPenDialog(int pen) {
  if (pen < 0 || pen >= kMonitorPens) return;
  // The pen stays selected even when the dialog is cancelled.
  selectedPen_ = pen;
  // The dialog edits a copy. An empty result leaves settings and pen alone, but the steps after
  // the block run in both cases.
  if (const std::optional<PenEdit> edit = host_.EditPen(EditFromPen(model_.Settings[pen], model_.Pens[pen]))) {
    ApplyPenEdit(*edit, model_.Settings[pen], model_.Pens[pen]);
    DrawAlarmLimits(pen);
  }
  AfterPenDialog(model_, pen);
  ShowPen(pen);
  ShowRecognizeButton();
  chart_->Redraw();
}

void TFormGraph::keyPressEvent(QKeyEvent* event) {
  // Enter on the numeric pad carries the keypad modifier, which would make the comparison with Alt
  // alone fail.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (mods == Qt::AltModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    Chart1DblClick();
    return;
  }
  if (mods == Qt::ShiftModifier && key >= Qt::Key_F1 && key <= Qt::Key_F8) {
    // Qt numbers the function keys consecutively: F1 gives pen 0 and F8 gives pen 7.
    const int pen = key - Qt::Key_F1;
    bool polled = false;
    {
      // The inner block releases the lock before the dialog opens. Held any longer, it would block
      // every other user of the lock until the dialog closes.
      std::lock_guard lock(NetworkLock());
      polled = PenIsPolled(model_.Pens[pen]);
    }
    if (polled) OpenPenDialog(pen);
    // The key counts as handled even when the pen is not polled.
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormGraph::FormActivate() {
  if (model_.Closing) return;
  PenSetupEditor& editor = host_.PenSetup();
  // 1.
  editor.SetEditedWindow(this);
  // 2-3.
  NameEmptyPensNone(model_);
  // Reads from the window set above, after the empty pens got their names, so these steps have to
  // keep their order.
  editor.FillFromEditedWindow();
  // 4.
  std::array<PenMenuItem, kMonitorPens> items;
  {
    // Covers just the building of the items; the host shows them with the lock released.
    std::lock_guard lock(NetworkLock());
    items = MonitorPenMenu(model_);
  }
  host_.ShowMonitorPenMenu(items);
}

bool TFormGraph::FormCloseQuery() {
  // A yes is remembered, so closeEvent does not ask a second time. After a no, the next attempt
  // asks again.
  if (!closeConfirmed_) closeConfirmed_ = Confirm(this, CloseQuestion());
  return closeConfirmed_;
}

void TFormGraph::closeEvent(QCloseEvent* event) {
  // A later close event passes straight through, so the release below happens once.
  if (closed_) {
    event->accept();
    return;
  }
  // 1.
  if (!closeConfirmed_) {
    if (!Confirm(this, CloseQuestion())) {
      event->ignore();
      return;
    }
    closeConfirmed_ = true;
  }
  // Set before the messages below, whose event loop could deliver another close event. The timers
  // are stopped here for the same reason: a tick must not update a model being released.
  closed_ = true;
  timerGrafico_->stop();
  timerBuffered_->stop();
  // 2.
  for (const std::string& message : ReleaseMonitorWindow(model_)) ShowMessage(this, ToQString(message), MessageIcon::Error);
  // 3-4.
  PenSetupEditor& editor = host_.PenSetup();
  editor.HideEditor();
  if (editor.EditedWindow() == this) editor.SetEditedWindow(nullptr);
  // The host still gets a living window, because deletion waits for the event loop.
  host_.MonitorWindowClosed(*this);
  event->accept();
  // The recorder goes with the model, when the window is deleted; its frame goes with it.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // Deleting at once would destroy the widget while its own event handler is running.
    frame->deleteLater();
  } else {
    deleteLater();
  }
}

// Inside the frame, the window's activation is its sub-window's.
void TFormGraph::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  WatchSubWindow();
}

void TFormGraph::WatchSubWindow() {
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Show events can come repeatedly. Remembering the frame keeps the activation from being
  // connected twice, which would run FormActivate twice.
  if (!frame || frame == watchedSubWindow_) return;
  watchedSubWindow_ = frame;
  connect(frame, &QMdiSubWindow::aboutToActivate, this, &TFormGraph::FormActivate);
}

bool TFormGraph::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == panelStatus_) PlaceStatusLine();
    // The column lays its panels out in its own resize, after this filter: the button follows then.
    if (watched == panelValues_) QMetaObject::invokeMethod(this, &TFormGraph::PlaceConstantsButton, Qt::QueuedConnection);
  }
  // Passing the event on lets the watched widget still handle its own resize.
  return QWidget::eventFilter(watched, event);
}

// PanelStatusResize: the acknowledge button at the right end; the two texts from the left.
void TFormGraph::PlaceStatusLine() {
  const QRect r = panelStatus_->contentsRect();
  // The caption may have been translated, so the button's size is taken afresh before it is
  // aligned to the right.
  btnRecognize_->adjustSize();
  btnRecognize_->move(r.width() - btnRecognize_->width() - kStatusGap, r.top() + (r.height() - btnRecognize_->height()) / 2);
  // The two texts share the space left of the button equally: with the button at 408 each gets 200
  // pixels. In a very narrow window the width stops at 0.
  const int textWidth = std::max(0, (btnRecognize_->x() - 8) / 2);
  labelNumber_->setGeometry(r.left() + 4, r.top(), textWidth, r.height());
  labelDateTime_->setGeometry(labelNumber_->geometry().right() + 4, r.top(), textWidth, r.height());
}

void TFormGraph::PlaceConstantsButton() {
  const QRect room = panelValues_->spaceBelowPanels();
  btnConfConst_->adjustSize();
  // The button shrinks to the space under the panels, down to 0 when there is none. With 50 pixels
  // of room and a height of 24 it starts 13 below the top.
  const int height = std::min(btnConfConst_->height(), std::max(room.height(), 0));
  btnConfConst_->setGeometry(room.left() + 2, room.top() + (room.height() - height) / 2, std::max(room.width() - 4, 0),
                             height);
}

}  // namespace ostrevia
