/*
 * Shows one history record as a chart with value panels, a status line and a two-cursor read-out.
 * OpenHistoryWindow picks the window class and calls Open, which obtains the record, loads its
 * series through helper threads, sets up panels and axes and reports the window to the host. After
 * that, events change the visibility, colours and ranges held by the chart widget, and the
 * read-outs and zooms are worked out from that state, with record_ supplying names, units and
 * fallback times. Closing goes through FormClose, which tells the host once and releases the
 * record.
 */
#include "viewing/history_chart_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPixmap>
#include <QPainter>
#include <QIcon>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <chrono>
#include <future>

#include "base/translation.h"
#include "collect/collect_texts.h"
#include "history/history_reader.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_colour.h"
#include "ui/qt_text.h"
#include "ui/value_panel.h"
#include "viewing/history_host.h"

namespace ostrevia {
namespace {

// The progress window is brought up to date this often while points are made, and the helpers tell
// how far they are every this many samples.
constexpr int kProgressIntervalMs = 100;
constexpr uint32_t kSamplesPerClockLook = 1 << 16;

// Lets repaints and timers run while an opening is still on the call stack. Mouse and key events
// wait until it is over, so they cannot start another command in the middle of it.
void LetProgressShow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

constexpr TColor kBlue = 0xFF0000, kNavy = 0x800000;
// The A/B cursor lines: red and a deep blue, apart from the design colours of the pens.
constexpr TColor kCursorColours[2] = {0x0000FF, 0xA04000};
constexpr const char* kCursorNames[2] = {"A", "B"};

}  // namespace

HistoryChartForm::HistoryChartForm(HistoryHost& host, HistoryChartKind kind, QWidget* parent)
    : QWidget(parent), host_(host), layout_(LayoutOf(kind)), texts_(HistoryChartBuiltInTexts()) {
  // Only the empty window is built here. The record arrives later through Open, so handlers
  // connected below can run while record_ is still null.
  setObjectName(kind == HistoryChartKind::Current ? "FormFile" : "FormFileOld");
  // An accepted close also deletes the window, so closeEvent and the destructor both reach
  // FormClose.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(780, 568);

  chart_ = Named(new ChartWidget(this), "ChartFile");
  chart_->setMouseTracking(true);
  QFont titleFont("Tahoma", 10);
  chart_->TitleElement()->setFont(titleFont);
  chart_->TitleElement()->setTextColor(ToQColor(kBlue));
  chart_->FootElement()->setFont(QFont("Arial", 8));
  chart_->FootElement()->setTextColor(ToQColor(kNavy));
  chart_->yAxis->setTickLabelFont(QFont("Tahoma", 8));
  chart_->SetTimeLabelFormat("  hh:mm:ss");
  chart_->SetTimeLabelStep(kOneSecond);
  // Series are added in slot order, which makes the series index and the 0-based slot the same
  // number throughout this class.
  for (int s = 0; s < layout_.seriesCount; ++s) {
    SeriesStyle style;
    style.Title = QString("Pena %1").arg(s + 1);
    style.Colour = layout_.colours[s];
    chart_->AddSeries(style);
  }

  values_ = new ValueColumn(ValuePanelKind::History, this);
  values_->setFixedWidth(108);
  for (int n = 1; n <= kHistoryPanels; ++n) {
    ValuePanel* panel = values_->panel(n);
    // The clicked signal comes from the user and not from setChecked, so BuildPanels can set the
    // boxes without running this handler. The panel number is captured by value because n changes
    // with the loop.
    connect(panel->showCheckBox(), &QCheckBox::clicked, this, [this, n] { CheckEnChClick(n); });
    connect(panel, &ValuePanel::doubleClicked, this, &HistoryChartForm::PanelChDblClick);
  }

  auto* status = Named(new QFrame(this), "PanelStatus");
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  labelNumber_ = Named(new QLabel(QString::fromUtf8(kNumberLabelDesign), status), "LabelNumberAquisition");
  labelDateTime_ = Named(new QLabel(QString::fromUtf8(kDateLabelDesign), status), "LabelDateTimeAquisition");
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(4, 1, 4, 1);
  statusLayout->addWidget(labelNumber_);
  statusLayout->addSpacing(24);
  statusLayout->addWidget(labelDateTime_);
  statusLayout->addStretch();

  // The A/B cursors' read-out, shown while a cursor is set.
  panelCursors_ = Named(new QFrame(this), "PanelCursors");
  panelCursors_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  labelCursorTimes_ = Named(new QLabel(panelCursors_), "LabelCursorTimes");
  gridCursors_ = Named(new QTableWidget(3, 0, panelCursors_), "GridCursors");
  gridCursors_->setVerticalHeaderLabels({"A", "B", "B - A"});
  gridCursors_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridCursors_->setFocusPolicy(Qt::NoFocus);
  gridCursors_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  gridCursors_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  gridCursors_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  auto* cursorsLayout = new QVBoxLayout(panelCursors_);
  cursorsLayout->setContentsMargins(4, 2, 4, 2);
  cursorsLayout->setSpacing(2);
  cursorsLayout->addWidget(labelCursorTimes_);
  cursorsLayout->addWidget(gridCursors_);
  panelCursors_->hide();

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(chart_, 1);
  top->addWidget(values_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top, 1);
  layout->addWidget(panelCursors_);
  layout->addWidget(status);

  connect(chart_, &QCustomPlot::mousePress, this, &HistoryChartForm::ChartFileMouseDown);
  connect(chart_, &QCustomPlot::mouseRelease, this, &HistoryChartForm::ChartFileMouseUp);
  connect(chart_, &QCustomPlot::mouseMove, this, &HistoryChartForm::ChartFileMouseMove);
  connect(chart_, &ChartWidget::zoomed, this, &HistoryChartForm::ChartFileZoom);
  connect(chart_, &ChartWidget::undoZoom, this, &HistoryChartForm::ChartFileUndoZoom);
  // The wheel, the middle-button pan and the A/B cursors.
  chart_->SetTimeNavigation(true);
  chart_->SetMarkerClicks(true);
  // A click gives the chart the keyboard focus. Keys it leaves unhandled pass on to this window,
  // which is how Escape can reach keyPressEvent.
  chart_->setFocusPolicy(Qt::ClickFocus);
  connect(chart_, &ChartWidget::timeNavigated, this, &HistoryChartForm::UpdateFootRange);
  connect(chart_, &ChartWidget::markerClicked, this,
          [this](double time, bool withShift) { SetCursor(withShift ? 1 : 0, time); });

  // Texts (constructor and step 1 of the opening).
  const TranslationList& translation = ProgramTranslation();
  // This has to happen before Open, which takes its captions, progress texts and foot from texts_.
  // The two status labels have their own lines and keep the design text when there is none.
  TranslateHistoryChartTexts(translation, texts_);
  if (auto text = TranslatedNumberLabel(translation)) labelNumber_->setText(ToQString(*text));
  if (auto text = TranslatedDateLabel(translation)) labelDateTime_->setText(ToQString(*text));
}

// Covers a window deleted without a close event, as after a failed opening. The derived class part
// is already gone here, so a host told from this call has only a HistoryChartForm to work with.
HistoryChartForm::~HistoryChartForm() { FormClose(); }

ValuePanel* HistoryChartForm::Panel(int number) const { return values_->panel(number); }

TFormFile::TFormFile(HistoryHost& host, QWidget* parent) : HistoryChartForm(host, HistoryChartKind::Current, parent) {}

TFormFileOld::TFormFileOld(HistoryHost& host, QWidget* parent)
    : HistoryChartForm(host, HistoryChartKind::Legacy, parent) {}

// --- Opening ---------------------------------------------------------------------------------------------

std::unique_ptr<Device> HistoryChartForm::Obtain(HistoryChartSource& source) {
  // A combined or collected record is moved out of the source, and only a file is read here. A
  // null return makes Open fail the window.
  switch (source.origin) {
    case HistoryChartSource::Origin::Combination:
      setWindowTitle(ToQString(source.Caption));
      return std::move(source.Record);
    case HistoryChartSource::Origin::Collection: {
      std::unique_ptr<Device> record = std::move(source.Record);
      // The caption and the failure message read from the record, so a collection that brought
      // none gets an empty one.
      if (!record) record = std::make_unique<Device>();
      setWindowTitle(ToQString(CollectionCaption(texts_, record->Title, host_.HistoryChartCount())));
      // A result other than 0 drops the record after its LastError has gone into the message.
      if (source.CollectionResult != 0) {
        const CollectTexts texts = HistoryCollectTexts(ProgramTranslation(), texts_);
        ShowMessage(this, ToQString(CollectFailureMessage(texts, source.CollectionResult, record->LastError)),
                    MessageIcon::Error);
        return nullptr;
      }
      return record;
    }
    case HistoryChartSource::Origin::File:
      break;
  }
  setWindowTitle(ToQString(source.FileName));
  const HistoryKind kind = layout_.kind == HistoryChartKind::Current ? HistoryKind::Current : HistoryKind::Legacy;
  // Read on a helper thread while this one keeps the screen drawn (the progress window included).
  HistoryReadResult result;
  // The lambda refers to locals of this function. reading is declared after result and is
  // therefore destroyed first, and the destructor of a future from std::async waits for its
  // thread, so the references hold even when an exception leaves the loop below.
  auto reading = std::async(std::launch::async, [&] { return ReadHistoryFile(source.FileName, kind, &result); });
  while (reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) LetProgressShow();
  // An exception thrown while reading is rethrown here, on the window's own thread.
  std::unique_ptr<Device> record = reading.get();
  // A message can come with a record as well as without one, so it is shown before the caller
  // looks at the pointer.
  if (!result.message.empty()) ShowMessage(this, ToQString(result.message), MessageIcon::Error);
  return record;
}

// Takes the source by value because the record is moved out of it. On false the host has already
// been told of the closing, and the caller has to delete the window.
bool HistoryChartForm::Open(HistoryChartSource source) {
  const bool collection = source.origin == HistoryChartSource::Origin::Collection;
  if (collection) setWindowTitle(ToQString(texts_[kTextCollecting]));
  else if (source.origin == HistoryChartSource::Origin::File) setWindowTitle(ToQString(source.FileName));
  // The value labels take their series' colours: eight for a collection, all sixteen otherwise.
  for (int n = 1; n <= (collection ? 8 : kHistoryPanels); ++n)
    Panel(n)->setValueColour(chart_->StyleOf(SlotOfPanel(n)).Colour);

  Progress& progress = host_.ProgressWindow();
  const bool file = source.origin == HistoryChartSource::Origin::File;
  // A file is read inside Obtain, so its progress window must be up before that call. The other
  // origins bring their record along and show progress once it has been accepted.
  if (file) progress.Show(texts_[kTextProgressCaption]);
  std::unique_ptr<Device> record = Obtain(source);
  if (!record) {
    if (file) progress.Hide();
    FailOpening();
    return false;
  }
  record_ = std::move(record);
  if (file && record_->LastError != 0) {
    // Rejected by the reader, which said why: the window stays, without data.
    progress.Hide();
    // opened_ goes together with the call to the host: FormClose reports a closing only when it is
    // set, so openings and closings stay paired.
    opened_ = true;
    host_.HistoryChartOpened();
    return true;
  }

  if (!file) progress.Show(texts_[kTextProgressCaption]);
  progress.SetPosition(0);
  LetProgressShow();
  bool ok = false;
  try {
    // Memory that runs out on a helper thread is caught here too, since the future's get()
    // rethrows it on this thread.
    ok = LoadSeries();
  } catch (const std::bad_alloc&) {
    ShowMessage(this, QString::fromUtf8("Memória insuficiente para mostrar o gráfico \"%1\".").arg(windowTitle()),
                MessageIcon::Error);
  }
  progress.Hide();
  if (!ok) {
    FailOpening();
    return false;
  }
  opened_ = true;
  host_.HistoryChartOpened();
  return true;
}

// Makes the points of all slots in parallel, then hands them over one by one and merges their
// value ranges into the opening axis. It returns false for a legacy window whose record has fewer
// than sixteen arrays, and lets exceptions pass to Open.
bool HistoryChartForm::LoadSeries() {
  Device& record = *record_;
  Progress& progress = host_.ProgressWindow();
  const int arrays = static_cast<int>(record.Values.size());
  // Arrays beyond the layout's series are not plotted; the loop below only names them in the
  // progress text.
  const int plotted = std::min(arrays, layout_.seriesCount);

  // Each slot's points are made on a helper thread of their own, all slots side by side; this thread
  // hands them to the chart in slot order and keeps the progress window moving meanwhile.
  struct Made {
    ChartWidget::PreparedPoints points;
    RunningValueRange range;
  };
  // Sized once, because atomics cannot be moved when a vector grows. Each helper writes its own
  // element. The vector is declared before jobs, so on an early exit the futures wait for their
  // threads before it goes away.
  std::vector<std::atomic<uint32_t>> done(static_cast<size_t>(std::max(plotted, 0)));
  auto make = [&record, &done](int s) {
    const uint32_t count = record.SampleCount[s];
    const std::vector<float>& values = record.Values[s];
    const std::vector<double>& times = record.Times[s];
    // The stored count may exceed either array, so the shortest of the three bounds the loop.
    const size_t n = std::min<size_t>({count, values.size(), times.size()});
    Made made;
    QVector<QCPGraphData> points;
    points.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) {
      const float v = values[i];
      // Samples without a value are left out and not drawn as gaps. Samples {5, kNoValue, 7} make
      // two points, so an index among the points is not an index into the record.
      if (v != kNoValue) {
        // Keys are whole seconds, the same cut ReadOut applies to the cursor time before it looks
        // for an exact match. Samples within one second share a key.
        points.append(QCPGraphData(TruncateToSecond(times[i]), v));
        made.range.Add(v);
      }
      // Relaxed order is enough: the number only feeds the progress bar, and the points themselves
      // travel through the future. A slot with fewer than 65536 samples stores nothing and shows 0
      // until it is ready.
      if ((i + 1) % kSamplesPerClockLook == 0) done[s].store(static_cast<uint32_t>(i), std::memory_order_relaxed);
    }
    std::optional<AxisRange> whole;
    if (made.range.Any) whole = AxisRange{made.range.Min, made.range.Max};
    made.points = ChartWidget::PreparePoints(std::move(points), whole);
    return made;
  };
  std::vector<std::future<Made>> jobs;
  // An empty slot gets no thread. Its deferred job runs inside get() below, which gives an empty
  // result with Any false.
  for (int s = 0; s < plotted; ++s)
    jobs.push_back(std::async(record.SampleCount[s] > 0 ? std::launch::async : std::launch::deferred, make, s));

  RunningValueRange range;
  for (int s = 0; s < arrays; ++s) {
    progress.SetText(LoadingText(texts_, s));
    if (s >= plotted) continue;
    const uint32_t count = record.SampleCount[s];
    // The test on count is needed: wait_for on a deferred job returns deferred and not ready, so
    // this loop would not end for an empty slot.
    while (count > 0 && jobs[s].wait_for(std::chrono::milliseconds(kProgressIntervalMs)) != std::future_status::ready) {
      // The product is made in 64 bits because 32 would overflow past about 42.9 million samples.
      // With 65535 of 200000 samples done the bar stands at 32.
      progress.SetPosition(static_cast<int>(static_cast<uint64_t>(done[s].load(std::memory_order_relaxed)) * 100 / count));
      LetProgressShow();
    }
    Made made = jobs[s].get();
    if (made.range.Any) {
      // Adding both ends of a slot's range merges it as if all its samples had been added. Slots
      // without values are skipped, or their starting values would spoil the axis.
      range.Add(made.range.Min);
      range.Add(made.range.Max);
    }
    // Widgets may be touched only on the GUI thread, so the helpers prepare the points and this
    // thread hands them to the chart.
    chart_->SetSeriesPoints(s, std::move(made.points));
    if (count > 0) progress.SetPosition(static_cast<int>(static_cast<uint64_t>(count - 1) * 100 / count));
  }

  chart_->SetTitle(ToQString(record.Title));
  chart_->SetFoot(ToQString(FootText(texts_, record.FirstTime, record.LastTime)));
  // Needed before BuildPanels, which uses it for the panel column and for how many slots the base
  // pen is sought in.
  sixteenPanels_ = NeedsSixteenPanels(record, layout_.kind);
  ApplyChartPreferences(host_.Preferences());
  const AxisRange value = OpeningValueAxis(range);
  chart_->SetValueRange(value.Min, value.Max);

  // A combined or legacy record is looked up in sixteen slots.
  if (layout_.kind == HistoryChartKind::Legacy && arrays < kLegacySeries) return false;
  // Sets which series are visible, and DataTimeAxis measures the visible ones, so the time axis
  // can only be set afterwards.
  BuildPanels();
  const AxisRange time = DataTimeAxis();
  chart_->SetTimeRange(time.Min, time.Max);
  Redraw();
  return true;
}

void HistoryChartForm::BuildPanels() {
  const Device& record = *record_;
  values_->setSixteenPanels(sixteenPanels_);
  // Marks the slots reached through a panel, so that the loop further down can find the rest.
  std::array<bool, kCurrentSeries> hasPanel{};
  for (int n = 1; n <= kHistoryPanels; ++n) {
    const int slot = SlotOfPanel(n);
    hasPanel[slot] = true;
    ValuePanel* panel = Panel(n);
    panel->setValueText("----");
    panel->setTag(ToQString(record.Tag[slot]));
    panel->setUnit(ToQString(record.Unit[slot]));
    panelDecimals_[n - 1] = PanelDecimalsOf(record.Decimals[slot]);
    const bool data = HasValueArray(record, slot);
    // The series is switched directly, because setChecked below does not run CheckEnChClick. A pen
    // without a value array has its box unchecked and disabled, so the user cannot turn it on.
    chart_->SetSeriesVisible(slot, data);
    panel->showCheckBox()->setChecked(data);
    panel->showCheckBox()->setEnabled(data);
  }
  // Slots without a panel (the constant lines) are drawn exactly when they hold an array.
  for (int s = 0; s < layout_.seriesCount; ++s)
    if (!hasPanel[s]) chart_->SetSeriesVisible(s, HasValueArray(record, s));

  std::array<bool, kCurrentSeries> shown{};
  // Read back from the chart after both loops, so that slots without a panel are candidates for
  // the base pen as well.
  for (int s = 0; s < layout_.seriesCount; ++s) shown[s] = chart_->StyleOf(s).Visible;
  // Chosen once, at opening. Hiding the pen later does not choose another, and ReadOut has a
  // branch of its own for a hidden base pen.
  basePen_ = FindBasePen(std::span<const bool>(shown.data(), layout_.seriesCount),
                         std::span<const int16_t>(record.Multiplier.data(), layout_.seriesCount),
                         CursorSlots(layout_, sixteenPanels_));
}

void HistoryChartForm::FailOpening() {
  // Counted as opened, then closed again.
  opened_ = true;
  // The host sees an opening followed by a closing. FormClose then leaves closed_ set, so the
  // destructor that follows reports nothing more.
  host_.HistoryChartOpened();
  FormClose();
}

// --- Events ------------------------------------------------------------------------------------------------

void HistoryChartForm::FormActivate() {
  host_.LinkReadingsList(*this, windowTitle().toStdString());
  std::array<PenMenuItem, 16> items{};
  for (int n = 1; n <= kHistoryPanels; ++n) {
    // An enabled box means the pen has data, so a pen the user has hidden stays in the menu.
    // Panels without data leave their default item, which keeps item n - 1 matched to panel n.
    if (!Panel(n)->showCheckBox()->isEnabled()) continue;
    items[n - 1].Caption = record_ ? record_->Tag[SlotOfPanel(n)] : std::string();
    items[n - 1].Shown = true;
  }
  host_.ShowHistoryPenMenu(items);
}

void HistoryChartForm::CheckEnChClick(int panel) {
  ValuePanel* p = Panel(panel);
  chart_->SetSeriesVisible(SlotOfPanel(panel), p->showCheckBox()->isChecked());
  // The old value belonged to an earlier mouse position; the next move fills it in again if the
  // pen is shown.
  p->setValueText("----");
  // The grid has a column for each shown pen, so hiding or showing one changes its columns.
  if (cursors_[0] || cursors_[1]) UpdateCursorReadOut();
  Redraw();
}

void HistoryChartForm::PanelChDblClick(int panel) { ChangePenColor(panel); }

void HistoryChartForm::PenCommand(int pen) {
  // Other numbers are dropped, since the panel column and the layout's slot table cover only 1 to
  // 16.
  if (pen >= 1 && pen <= kHistoryPanels) ChangePenColor(pen);
}

void HistoryChartForm::ChangePenColor(int panel) {
  const int slot = SlotOfPanel(panel);
  const std::optional<TColor> chosen = host_.ChooseColour(chart_->StyleOf(slot).Colour);
  // No colour chosen leaves both the series and the panel label as they are.
  if (!chosen) return;
  chart_->SetSeriesColour(slot, *chosen);
  Panel(panel)->setValueColour(*chosen);
  Redraw();
}

void HistoryChartForm::ChartFileMouseDown(QMouseEvent* event) {
  // Only the time is stored. ChartFileZoom turns the press and release times into the new axis, so
  // both must be in place when the chart reports the zoom.
  zoomStartX_ = chart_->TimeAt(event->position().toPoint());
}

void HistoryChartForm::ChartFileMouseUp(QMouseEvent* event) {
  zoomEndX_ = chart_->TimeAt(event->position().toPoint());
}

void HistoryChartForm::ChartFileMouseMove(QMouseEvent* event) { ReadOut(chart_->TimeAt(event->position().toPoint())); }

// Writes the time under the mouse, then goes through the slots: a shown pen updates its panel and,
// if it is the base pen, the interval number too. A hidden base pen can update only the number.
void HistoryChartForm::ReadOut(double x) {
  labelDateTime_->setText(ToQString(StatusDateText(texts_, x)));
  if (!record_) return;
  const double second = TruncateToSecond(x);
  const int cursorSlots = std::min(CursorSlots(layout_, sixteenPanels_), layout_.seriesCount);
  for (int s = 0; s < cursorSlots; ++s) {
    const QCPGraphDataContainer* data = chart_->SeriesData(s);
    if (!data || data->isEmpty()) continue;
    // The lookups bisect over these keys and need them ascending, which QCPDataContainer keeps.
    auto timeAt = [data](size_t i) { return data->at(static_cast<int>(i))->key; };
    const size_t count = static_cast<size_t>(data->size());
    const bool isBase = basePen_ && *basePen_ == s;
    if (chart_->StyleOf(s).Visible) {
      const std::optional<size_t> i = CursorSampleIndex(timeAt, count, x);
      // Outside the pen's own times nothing is written, so its panel keeps the last value shown.
      if (!i) continue;
      if (isBase) labelNumber_->setText(ToQString(BaseIntervalText(texts_, *i)));
      // Slots without a panel give 0 here; they can still serve as the base pen above.
      if (const int panel = PanelOfSlot(layout_, s))
        Panel(panel)->setValueText(ToQString(PanelValueText(data->at(static_cast<int>(*i))->value, panelDecimals_[panel - 1])));
    } else if (isBase) {
      // For a hidden base pen the number changes only when a point lies exactly on the cursor's
      // second. Between points the previous number stays.
      if (const std::optional<size_t> i = FindExactTime(timeAt, second, count))
        labelNumber_->setText(ToQString(BaseIntervalText(texts_, *i)));
    }
  }
}

// --- The A/B cursors ---------------------------------------------------------------------------------------

std::optional<double> HistoryChartForm::ValueAt(int slot, double x) const {
  const QCPGraphDataContainer* data = chart_->SeriesData(slot);
  if (!data || data->isEmpty()) return std::nullopt;
  auto timeAt = [data](size_t i) { return data->at(static_cast<int>(i))->key; };
  // Uses the same rule as the mouse read-out, so a cursor and the mouse at the same time show the
  // same sample. Outside the pen's times the result is none, even if other pens have samples
  // there.
  const std::optional<size_t> i = CursorSampleIndex(timeAt, static_cast<size_t>(data->size()), x);
  if (!i) return std::nullopt;
  return data->at(static_cast<int>(*i))->value;
}

void HistoryChartForm::SetCursor(int which, double time) {
  if (which < 0 || which > 1) return;
  // On the sample nearest the click among the pens shown, so that the span between the cursors is one
  // between samples.
  std::optional<double> nearest;
  for (int s = 0; s < chart_->SeriesCount(); ++s) {
    const QCPGraphDataContainer* data = chart_->SeriesData(s);
    if (!chart_->StyleOf(s).Visible || !data || data->isEmpty()) continue;
    auto timeAt = [data](size_t i) { return data->at(static_cast<int>(i))->key; };
    if (const std::optional<size_t> i = NearestSampleIndex(timeAt, static_cast<size_t>(data->size()), time)) {
      const double t = timeAt(*i);
      // The strict comparison lets the lower slot keep a tie. For a click at 10 s with nearest
      // samples at 8 s on one pen and 11 s on another, the cursor goes to 11 s.
      if (!nearest || std::fabs(t - time) < std::fabs(*nearest - time)) nearest = t;
    }
  }
  // With no shown pen holding samples, the cursor stays at the clicked time.
  const double at = nearest.value_or(time);
  cursors_[which] = at;
  chart_->SetMarker(which, at, kCursorNames[which], kCursorColours[which]);
  UpdateCursorReadOut();
}

void HistoryChartForm::ClearCursors() {
  for (int which = 0; which < 2; ++which) {
    // The stored time and the chart's marker are dropped together, since the read-out and the
    // Escape key go by cursors_ alone.
    cursors_[which].reset();
    chart_->SetMarker(which, std::nullopt, QString(), 0);
  }
  panelCursors_->hide();
}

namespace {

QIcon PenSwatch(TColor colour) {
  QPixmap swatch(12, 12);
  swatch.fill(ToQColor(colour));
  QPainter frame(&swatch);
  frame.setPen(QColor(0x40, 0x40, 0x40));
  // A one-pixel outline drawn by drawRect covers one pixel more than the given size, so 11 by 11
  // fills the 12-pixel swatch to its edge.
  frame.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
  return QIcon(swatch);
}

}  // namespace

// Rebuilds the whole grid from cursors_, the visible pens and the record. It must run after a
// cursor or a pen's visibility has changed, as in SetCursor and CheckEnChClick.
void HistoryChartForm::UpdateCursorReadOut() {
  labelCursorTimes_->setText(ToQString(CursorTimesText(cursors_[0], cursors_[1])));
  // A column for each pen shown, in panel order.
  std::vector<int> panels;
  for (int n = 1; n <= (sixteenPanels_ ? kHistoryPanels : 8); ++n)
    if (Panel(n)->showCheckBox()->isEnabled() && chart_->StyleOf(SlotOfPanel(n)).Visible) panels.push_back(n);
  // Shrinking the count deletes the surplus columns with their items, so hidden pens leave nothing
  // behind.
  gridCursors_->setColumnCount(static_cast<int>(panels.size()));
  for (int c = 0; c < static_cast<int>(panels.size()); ++c) {
    const int n = panels[c];
    const int slot = SlotOfPanel(n);
    QString name = record_ && !record_->Tag[slot].empty() ? ToQString(record_->Tag[slot]) : QString("Pena %1").arg(n);
    if (record_ && record_->Unit[slot].find_first_not_of(' ') != std::string::npos)  // blanks are no unit
      name += " (" + ToQString(record_->Unit[slot]) + ")";
    auto* header = new QTableWidgetItem(name);
    // The pen's colour as a swatch beside the name: yellow or cyan text would not read on the header.
    header->setIcon(PenSwatch(chart_->StyleOf(slot).Colour));
    gridCursors_->setHorizontalHeaderItem(c, header);
    // Each cursor is looked up for each pen separately: a pen that has no sample at that time
    // shows "----" while its neighbours show values.
    const std::optional<double> a = cursors_[0] ? ValueAt(slot, *cursors_[0]) : std::nullopt;
    const std::optional<double> b = cursors_[1] ? ValueAt(slot, *cursors_[1]) : std::nullopt;
    const int decimals = panelDecimals_[n - 1];
    const std::string texts[3] = {CursorValueText(a, decimals), CursorValueText(b, decimals),
                                  CursorDifferenceText(a, b, decimals)};
    for (int row = 0; row < 3; ++row) {
      auto* item = new QTableWidgetItem(ToQString(texts[row]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces, as it does for the
      // header, so repeated updates do not pile up items.
      gridCursors_->setItem(row, c, item);
    }
  }
  // As high as the header and the three rows, and the scroll bar when the pens do not fit side by side.
  int height = gridCursors_->horizontalHeader()->sizeHint().height() + 2 * gridCursors_->frameWidth();
  for (int row = 0; row < 3; ++row) height += gridCursors_->verticalHeader()->sectionSizeHint(row);
  if (gridCursors_->horizontalHeader()->length() + gridCursors_->verticalHeader()->sizeHint().width() >
      gridCursors_->width())
    height += gridCursors_->horizontalScrollBar()->sizeHint().height();
  gridCursors_->setFixedHeight(height);
  panelCursors_->setVisible(cursors_[0] || cursors_[1]);
}

void HistoryChartForm::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while a cursor is set; otherwise it goes to the base class, which lets a
  // parent widget handle it.
  if (event->key() == Qt::Key_Escape && (cursors_[0] || cursors_[1])) {
    ClearCursors();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- Zoom --------------------------------------------------------------------------------------------------

AxisRange HistoryChartForm::DataTimeAxis() const {
  std::optional<AxisRange> data = chart_->VisibleTimeRange();
  // With no visible data the record's first and last times stand in, and without a record both
  // ends are 0.
  AxisRange time = data ? *data : AxisRange{record_ ? record_->FirstTime : 0.0, record_ ? record_->LastTime : 0.0};
  // A single instant is shown with a second either side.
  if (!(time.Max > time.Min)) time = {time.Min - kOneSecond, time.Min + kOneSecond};
  return time;
}

void HistoryChartForm::ZoomIn() {
  // The new view is worked out from both axes before either one changes. UpdateFootRange reads the
  // range back from the chart, so it has to follow the four setters.
  const ZoomView view = HistoryZoomInView({chart_->TimeRange(), chart_->ValueRange()});
  chart_->SetTimeMax(view.Time.Max);
  chart_->SetTimeMin(view.Time.Min);
  chart_->SetValueMax(view.Value.Max);
  chart_->SetValueMin(view.Value.Min);
  UpdateFootRange();
  Redraw();
}

void HistoryChartForm::ZoomOut() {
  const ZoomView view = HistoryZoomOutView({chart_->TimeRange(), chart_->ValueRange()});
  chart_->SetTimeMax(view.Time.Max);
  chart_->SetTimeMin(view.Time.Min);
  chart_->SetValueMax(view.Value.Max);
  chart_->SetValueMin(view.Value.Min);
  UpdateFootRange();
  Redraw();
}

void HistoryChartForm::Zoom100() {
  const std::optional<AxisRange> values = chart_->VisibleValueRange();
  // Without a visible pen there is no value range to go back to, so the current one is passed on.
  const ZoomView view = HistoryZoomResetView(DataTimeAxis(), values ? *values : chart_->ValueRange());
  // The full range may lie wholly beside the current one, after panning for example, so the two
  // ends go through SetAxisInOrder with the current range instead of maximum first as in ZoomIn.
  SetAxisInOrder(
      chart_->TimeRange(), view.Time.Min, view.Time.Max, [this](double v) { chart_->SetTimeMin(v); },
      [this](double v) { chart_->SetTimeMax(v); });
  chart_->SetValueRange(view.Value.Min, view.Value.Max);
  UpdateFootRange();
  Redraw();
}

void HistoryChartForm::ChartFileZoom() {
  // The release time becomes the right end and the press time the left; the value axis is not
  // changed here.
  chart_->SetTimeMax(zoomEndX_);
  chart_->SetTimeMin(zoomStartX_);
  UpdateFootRange();
  Redraw();
}

void HistoryChartForm::ChartFileUndoZoom() { Zoom100(); }

void HistoryChartForm::UpdateFootRange() {
  const AxisRange time = chart_->TimeRange();
  // From the first zoom or pan on, the foot gives the ends of the visible time axis and no longer
  // the record's first and last times set at loading.
  chart_->SetFoot(ToQString(FootText(texts_, time.Min, time.Max)));
}

AxisRange HistoryChartForm::ZoomTimeAxis() const { return chart_->TimeRange(); }
AxisRange HistoryChartForm::ZoomValueAxis() const { return chart_->ValueRange(); }
// These four setters change one end each and neither redraw nor update the foot. AfterRange does
// both, so a caller sets the ends it wants and then calls it once.
void HistoryChartForm::SetZoomTimeMin(double value) { chart_->SetTimeMin(value); }
void HistoryChartForm::SetZoomTimeMax(double value) { chart_->SetTimeMax(value); }
void HistoryChartForm::SetZoomValueMin(double value) { chart_->SetValueMin(value); }
void HistoryChartForm::SetZoomValueMax(double value) { chart_->SetValueMax(value); }

void HistoryChartForm::AfterRange() {
  UpdateFootRange();
  Redraw();
}

void HistoryChartForm::ApplyChartPreferences(const PreferenceState& preferences) {
  chart_->SetBackgroundColour(preferences.ChartColor);
  chart_->SetGridColour(preferences.GridColor);
  Redraw();
}

void HistoryChartForm::Redraw() { chart_->Redraw(); }

// --- Closing -----------------------------------------------------------------------------------------------

void HistoryChartForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void HistoryChartForm::FormClose() {
  // Reached from closeEvent, FailOpening and the destructor. The flag is set before the host is
  // told, so a second call, even from within that one, does nothing.
  if (closed_) return;
  closed_ = true;
  if (opened_) host_.HistoryChartClosed(*this);
  // Released after the host has been told, so the record is still there while HistoryChartClosed
  // runs.
  record_.reset();
}

// --- Opening a window --------------------------------------------------------------------------------------

namespace {

QWidget* Opened(HistoryChartForm* window, HistoryChartSource source) {
  if (window->Open(std::move(source))) return window;
  // Deleted directly and not through close(): FailOpening has already done the closing, and the
  // destructor's call to FormClose returns at once.
  delete window;
  return nullptr;
}

}  // namespace

QWidget* OpenHistoryWindow(HistoryHost& host, const std::string& fileName, QWidget* parent) {
  HistoryChartSource source;
  source.origin = HistoryChartSource::Origin::File;
  source.FileName = fileName;
  return OpenHistoryWindow(host, std::move(source), parent);
}

QWidget* OpenHistoryWindow(HistoryHost& host, HistoryChartSource source, QWidget* parent) {
  // A file is judged by IsLegacyHistoryFile, which is asked only when there is a file name. A
  // combined record takes the sixteen-pen window, and a collection the twenty-series one.
  const bool legacy = source.origin == HistoryChartSource::Origin::File ? IsLegacyHistoryFile(source.FileName)
                                                                        : source.origin ==
                                                                              HistoryChartSource::Origin::Combination;
  // The casts give the two branches a common type; pointers to two sibling classes have none that
  // the conditional operator would find.
  HistoryChartForm* window = legacy ? static_cast<HistoryChartForm*>(new TFormFileOld(host, parent))
                                    : static_cast<HistoryChartForm*>(new TFormFile(host, parent));
  return Opened(window, std::move(source));
}

}  // namespace ostrevia
