#include "ui/chart_widget.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

#include "ui/qt_colour.h"
#include "viewing/zoom_range.h"

namespace ostrevia {

// Ticks and labels of a time axis whose values are OLE dates. Whole-day multiples of the step land on
// whole seconds, minutes and hours, since day 0 begins at midnight.
class OleDateTimeTicker : public QCPAxisTicker {
 public:
  OleDateTimeTicker() { setTickOrigin(0); }
  QString format = QStringLiteral("hh:mm:ss");
  double minimumStep = kOneSecond;

 protected:
  double getTickStep(const QCPRange& range) override {
    return DateTimeTickStep(range.size(), tickCount(), minimumStep);
  }
  int getSubTickCount(double) override { return 0; }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatDateTimeLabel(tick, format.toStdString()));
  }
};

namespace {

QPen SeriesPen(const SeriesStyle& style) {
  Qt::PenStyle line = style.Dotted ? Qt::DotLine : Qt::SolidLine;
  if (style.StyleCode >= 0) {
    constexpr Qt::PenStyle kByCode[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine, Qt::NoPen};
    line = style.StyleCode < static_cast<int>(std::size(kByCode)) ? kByCode[style.StyleCode] : Qt::SolidLine;
  }
  return QPen(QBrush(ToQColor(style.Colour)), std::max(style.Width, 1), line);
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QCustomPlot(parent), ticker_(new OleDateTimeTicker) {
  // The value axis writes its numbers with a point, as the value panels and lists do, not with the
  // separator of the user's locale (which the plot would take by default).
  setLocale(QLocale::c());
  xAxis->setTicker(ticker_);
  legend->setVisible(false);
  setInteractions(QCP::Interactions());
  setSelectionRectMode(QCP::srmNone);
  // The rubber band is a widget of its own over the plot: dragging it costs no replot.
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  title_ = new QCPTextElement(this, QString(), QFont(font().family(), 10, QFont::Bold));
  title_->setVisible(false);
  foot_ = new QCPTextElement(this);
  foot_->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
  foot_->setVisible(false);
  SetRanges({0, 1}, {-10, 100});
  FitTickCount();
  connect(this, &QCustomPlot::beforeReplot, this, &ChartWidget::ChooseLevels);
}

// The plot deletes the title lines it shows; those out of its layout are ours.
ChartWidget::~ChartWidget() {
  for (QCPTextElement* element : {title_, foot_})
    if (!element->layout()) delete element;
}

// A series index the chart does not have is a caller's slip: it is told once on the console and the
// call does nothing (a getter gives 0), rather than end the program from inside an event handler.
ChartWidget::Series* ChartWidget::Find(int series) {
  if (series >= 0 && series < SeriesCount()) return &series_[static_cast<size_t>(series)];
  qWarning("ChartWidget: no series %d", series);
  return nullptr;
}

const ChartWidget::Series* ChartWidget::Find(int series) const {
  return const_cast<ChartWidget*>(this)->Find(series);
}

const QCPGraphData* ChartWidget::FindPoint(int series, int index) const {
  const Series* s = Find(series);
  if (!s || index < 0 || index >= Points(*s).size()) return nullptr;
  return &*Points(*s).at(index);
}

int ChartWidget::AddSeries(const SeriesStyle& style) {
  Series s;
  s.Graph = addGraph(xAxis, yAxis);
  s.Graph->setAdaptiveSampling(true);
  s.Graph->setLineStyle(QCPGraph::lsLine);
  series_.push_back(std::move(s));
  SetSeriesStyle(SeriesCount() - 1, style);
  return SeriesCount() - 1;
}

void ChartWidget::ApplyPen(Series& s) {
  s.Graph->setPen(SeriesPen(s.Style));
  s.Graph->setName(s.Style.Title);
  s.Graph->setVisible(s.Style.Visible);
}

template <typename Change>
void ChartWidget::Restyle(int series, Change change) {
  if (Series* s = Find(series)) {
    change(s->Style);
    ApplyPen(*s);
  }
}

void ChartWidget::SetSeriesStyle(int series, const SeriesStyle& style) {
  Restyle(series, [&](SeriesStyle& old) { old = style; });
}

SeriesStyle ChartWidget::StyleOf(int series) const {
  const Series* s = Find(series);
  return s ? s->Style : SeriesStyle{};
}

void ChartWidget::SetSeriesColour(int series, TColor colour) {
  Restyle(series, [&](SeriesStyle& style) { style.Colour = colour; });
}

void ChartWidget::SetSeriesWidth(int series, int width) {
  Restyle(series, [&](SeriesStyle& style) { style.Width = std::max(width, 1); });
}

void ChartWidget::SetSeriesDotted(int series, bool dotted) {
  Restyle(series, [&](SeriesStyle& style) {
    style.Dotted = dotted;
    style.StyleCode = -1;
  });
}

void ChartWidget::SetSeriesVisible(int series, bool visible) {
  Restyle(series, [&](SeriesStyle& style) { style.Visible = visible; });
}

void ChartWidget::SetSeriesTitle(int series, const QString& title) {
  Restyle(series, [&](SeriesStyle& style) { style.Title = title; });
}

void ChartWidget::AppendPoint(int series, double time, double value) {
  if (Series* s = Find(series)) {
    DropLevels(*s);
    s->Graph->addData(time, value);
    s->Values.Push(value);
  }
}

void ChartWidget::RemoveFirstPoints(int series, int count) {
  Series* s = Find(series);
  if (!s) return;
  DropLevels(*s);
  QCPGraphDataContainer& data = *s->Graph->data();
  count = std::min(count, data.size());
  if (count <= 0) return;
  if (count == data.size()) {
    data.clear();
  } else if (data.at(count - 1)->key < data.at(count)->key) {
    data.removeBefore(data.at(count)->key);  // every point before the cut, and no other
  } else {
    // A time shared across the cut: removing the first point at its own time drops it from the front
    // in place, one at a time, and leaves the later points of that time.
    for (int k = 0; k < count; ++k) data.remove(data.constBegin()->key);
  }
  s->Values.PopFront(static_cast<size_t>(count));
}

void ChartWidget::ClearSeries(int series) {
  if (Series* s = Find(series)) {
    DropLevels(*s);
    s->Graph->data()->clear();
    s->Values.Clear();
    s->Whole.reset();
  }
}

void ChartWidget::SetSeriesPoints(int series, QVector<QCPGraphData>&& points, std::optional<AxisRange> values) {
  SetSeriesPoints(series, PreparePoints(std::move(points), values));
}

void ChartWidget::SetSeriesPoints(int series, PreparedPoints&& points) {
  Series* s = Find(series);
  if (!s || points.Levels.empty()) return;
  DropLevels(*s);
  s->Values.Clear();
  s->Whole = points.Values;
  s->Graph->setData(points.Levels.front());
  if (points.Levels.size() > 1) s->Levels = std::move(points.Levels);
  points = PreparedPoints();
}

const QCPGraphDataContainer* ChartWidget::SeriesData(int series) const {
  const Series* s = Find(series);
  return s ? &Points(*s) : nullptr;
}

const QCPGraphDataContainer& ChartWidget::Points(const Series& s) {
  return s.Levels.empty() ? *s.Graph->data() : *s.Levels.front();
}

void ChartWidget::DropLevels(Series& s) {
  if (s.Levels.empty()) return;
  if (s.Level != 0) {
    s.Graph->setData(s.Levels.front());
    s.Graph->setAntialiased(true);
  }
  s.Levels.clear();
  s.Level = 0;
}

// Each level keeps the first and the last point of the one below it (the series' time extent stays),
// and of every bucket between them its lowest and its highest point, in their time order.
ChartWidget::PreparedPoints ChartWidget::PreparePoints(QVector<QCPGraphData>&& points,
                                                       std::optional<AxisRange> values) {
  PreparedPoints prepared;
  prepared.Values = values;
  auto full = QSharedPointer<QCPGraphDataContainer>::create();
  // The container shares the vector's storage; once `points` lets go of it nothing else holds it, so
  // the container's own changes later need no copy either.
  full->set(points, true);
  points = QVector<QCPGraphData>();
  prepared.Levels.push_back(full);
  const int smallest = 4 * kLevelBucket * kLevelPointsPerPixel * 256;  // below this the full set draws fast
  while (prepared.Levels.back()->size() >= smallest) {
    const QCPGraphDataContainer& below = *prepared.Levels.back();
    const int n = below.size();
    QVector<QCPGraphData> level;
    level.reserve(2 * (n / kLevelBucket) + 4);
    const QCPGraphData* data = &*below.constBegin();
    level.append(data[0]);
    for (int start = 1; start < n - 1; start += kLevelBucket) {
      const int end = std::min(start + kLevelBucket, n - 1);
      int lo = start, hi = start;
      for (int i = start + 1; i < end; ++i) {
        const double v = data[i].value;
        if (v < data[lo].value) lo = i;
        if (v > data[hi].value) hi = i;
      }
      level.append(data[std::min(lo, hi)]);
      if (lo != hi) level.append(data[std::max(lo, hi)]);
    }
    level.append(data[n - 1]);
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    container->set(level, true);
    prepared.Levels.push_back(container);
  }
  return prepared;
}

void ChartWidget::ChooseLevels() {
  const double pixels = std::max(1, axisRect()->width());
  const QCPRange time = xAxis->range();
  for (Series& s : series_) {
    if (s.Levels.empty()) continue;
    int level = 0;
    const QCPGraphDataContainer& full = *s.Levels.front();
    const double shown = static_cast<double>(full.findEnd(time.upper) - full.findBegin(time.lower));
    // A level of bucket b has about 2/b of the points.
    double points = shown;
    while (level + 1 < static_cast<int>(s.Levels.size()) &&
           points * 2 / kLevelBucket >= pixels * kLevelPointsPerPixel) {
      points = points * 2 / kLevelBucket;
      ++level;
    }
    if (level != s.Level) {
      s.Level = level;
      s.Graph->setData(s.Levels[static_cast<size_t>(level)]);
      // Many points to a pixel fill whole columns: smoothing their edges shows nothing and doubles the
      // drawing time.
      s.Graph->setAntialiased(level == 0);
    }
  }
}

int ChartWidget::PointCount(int series) const {
  const Series* s = Find(series);
  return s ? Points(*s).size() : 0;
}

double ChartWidget::PointTime(int series, int index) const {
  const QCPGraphData* point = FindPoint(series, index);
  return point ? point->key : 0;
}

double ChartWidget::PointValue(int series, int index) const {
  const QCPGraphData* point = FindPoint(series, index);
  return point ? point->value : 0;
}

std::optional<AxisRange> ChartWidget::VisibleValueRange() const {
  std::optional<AxisRange> all;
  for (const Series& s : series_) {
    if (!s.Style.Visible) continue;
    auto range = s.Values.Range();
    if (s.Whole) {
      if (range) range = AxisRange{std::min(range->Min, s.Whole->Min), std::max(range->Max, s.Whole->Max)};
      else range = s.Whole;
    }
    if (!range) continue;
    if (!all) {
      all = range;
    } else {
      all->Min = std::min(all->Min, range->Min);
      all->Max = std::max(all->Max, range->Max);
    }
  }
  return all;
}

std::optional<AxisRange> ChartWidget::VisibleTimeRange() const {
  std::optional<AxisRange> all;
  for (const Series& s : series_) {
    const QCPGraphDataContainer& points = Points(s);
    if (!s.Style.Visible || points.isEmpty()) continue;
    const AxisRange range{points.constBegin()->key, (points.constEnd() - 1)->key};
    if (!all) {
      all = range;
    } else {
      all->Min = std::min(all->Min, range.Min);
      all->Max = std::max(all->Max, range.Max);
    }
  }
  return all;
}

void ChartWidget::SetTimeRange(double min, double max) { xAxis->setRange(min, max); }
void ChartWidget::SetTimeMin(double value) { xAxis->setRangeLower(value); }
void ChartWidget::SetTimeMax(double value) { xAxis->setRangeUpper(value); }
void ChartWidget::SetValueMin(double value) { yAxis->setRangeLower(value); }
void ChartWidget::SetValueMax(double value) { yAxis->setRangeUpper(value); }
void ChartWidget::SetValueRange(double min, double max) { yAxis->setRange(min, max); }
AxisRange ChartWidget::TimeRange() const { return {xAxis->range().lower, xAxis->range().upper}; }
AxisRange ChartWidget::ValueRange() const { return {yAxis->range().lower, yAxis->range().upper}; }

void ChartWidget::SetRanges(AxisRange time, AxisRange value) {
  SetTimeRange(time.Min, time.Max);
  SetValueRange(value.Min, value.Max);
}

void ChartWidget::RescaleToData() {
  bool any = false;
  for (const Series& s : series_) {
    if (!s.Style.Visible || s.Graph->dataCount() == 0) continue;
    s.Graph->rescaleAxes(any);
    any = true;
  }
}

void ChartWidget::SetTimeLabelFormat(const QString& format) {
  ticker_->format = format;
  FitTickCount();
}

void ChartWidget::SetTimeLabelStep(double minimumStep) { ticker_->minimumStep = minimumStep; }

double ChartWidget::TimeAt(const QPoint& position) const { return xAxis->pixelToCoord(position.x()); }
double ChartWidget::ValueAt(const QPoint& position) const { return yAxis->pixelToCoord(position.y()); }

// A title line is one text element in a row of its own, above or below the plot; without text it
// leaves the layout (hidden, kept with its font and colour for the next text).
void ChartWidget::PlaceText(QCPTextElement* element, const QString& text, bool atTop) {
  const bool placed = element->layout() != nullptr;
  element->setText(text);
  if (text.isEmpty() && placed) {
    plotLayout()->take(element);
    plotLayout()->simplify();
    element->setVisible(false);
  } else if (!text.isEmpty() && !placed) {
    const int row = atTop ? 0 : plotLayout()->rowCount();
    plotLayout()->insertRow(row);
    plotLayout()->addElement(row, 0, element);
    element->setVisible(true);
  }
}

void ChartWidget::SetTitle(const QString& text) { PlaceText(title_, text, true); }
QString ChartWidget::Title() const { return title_->text(); }
void ChartWidget::SetFoot(const QString& text) { PlaceText(foot_, text, false); }
QString ChartWidget::Foot() const { return foot_->text(); }

void ChartWidget::SetBackgroundColour(TColor colour) { axisRect()->setBackground(QBrush(ToQColor(colour))); }

void ChartWidget::SetGridColour(TColor colour) {
  for (QCPAxis* axis : {xAxis, yAxis}) {
    QPen pen = axis->grid()->pen();
    pen.setColor(ToQColor(colour));
    axis->grid()->setPen(pen);
  }
}

void ChartWidget::SetZoomEnabled(bool enabled) {
  zoomEnabled_ = enabled;
  if (!enabled && dragging_) {
    dragging_ = false;
    band_->hide();
  }
}

void ChartWidget::RememberUnzoomedRanges() {
  if (zoomed_) return;
  unzoomedTime_ = TimeRange();
  unzoomedValue_ = ValueRange();
  zoomed_ = true;
}

void ChartWidget::ZoomPercent(double percent) {
  if (!(percent > 0)) return;
  RememberUnzoomedRanges();
  SetRanges(ZoomAxisPercent(TimeRange(), percent), ZoomAxisPercent(ValueRange(), percent));
  Redraw();
  emit zoomed(TimeRange().Min, TimeRange().Max, ValueRange().Min, ValueRange().Max);
}

void ChartWidget::UndoZoom() {
  if (zoomed_) SetRanges(unzoomedTime_, unzoomedValue_);
  zoomed_ = false;
  Redraw();
  emit undoZoom();
}

void ChartWidget::SetBufferedDrawing(bool on) {
  buffered_ = on;
  setNotAntialiasedElements(on ? QCP::aeNone : QCP::aeAll);
}

void ChartWidget::Redraw() { replot(rpQueuedReplot); }

void ChartWidget::SetTimeNavigation(bool on) {
  timeNavigation_ = on;
  if (!on) panning_ = false;
}

void ChartWidget::SetMarker(int which, std::optional<double> time, const QString& label, TColor colour) {
  if (which < 0 || which >= static_cast<int>(markers_.size())) return;
  Marker& m = markers_[static_cast<size_t>(which)];
  m.Time = time;
  if (!time) {
    if (m.Line) m.Line->setVisible(false);
    if (m.Label) m.Label->setVisible(false);
    Redraw();
    return;
  }
  if (!m.Line) {
    // Across the whole plot at a time: x in axis values, y from the top (0) to the bottom (1) of the plot.
    m.Line = new QCPItemLine(this);
    m.Label = new QCPItemText(this);
    for (QCPItemPosition* p : {m.Line->start, m.Line->end, m.Label->position}) {
      p->setTypeX(QCPItemPosition::ptPlotCoords);
      p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    m.Label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    m.Label->setPadding(QMargins(3, 1, 3, 1));
  }
  const QColor c = ToQColor(colour);
  m.Line->setPen(QPen(QBrush(c), 1, Qt::DashLine));
  m.Line->start->setCoords(*time, 0);
  m.Line->end->setCoords(*time, 1);
  m.Label->position->setCoords(*time, 0);
  m.Label->setText(label);
  m.Label->setColor(c);
  m.Line->setVisible(true);
  m.Label->setVisible(true);
  Redraw();
}

std::optional<double> ChartWidget::MarkerTime(int which) const {
  if (which < 0 || which >= static_cast<int>(markers_.size())) return std::nullopt;
  return markers_[static_cast<size_t>(which)].Time;
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!timeNavigation_ || event->angleDelta().y() == 0 || !axisRect()->rect().contains(at)) {
    QCustomPlot::wheelEvent(event);
    return;
  }
  event->accept();
  RememberUnzoomedRanges();
  const AxisRange time = WheelZoomTimeAxis(TimeRange(), TimeAt(at), event->angleDelta().y() / 120.0);
  SetTimeRange(time.Min, time.Max);
  Redraw();
  emit timeNavigated(time.Min, time.Max);
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  QCustomPlot::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  if (!axisRect()->rect().contains(at)) return;
  if (timeNavigation_ && event->button() == Qt::MiddleButton && !dragging_) {
    panning_ = true;
    panStart_ = at;
    panStartTime_ = TimeRange();
    RememberUnzoomedRanges();
    return;
  }
  if (event->button() != Qt::LeftButton || panning_) return;
  if (markerClicks_ && (event->modifiers() & Qt::ControlModifier)) {
    emit markerClicked(TimeAt(at), (event->modifiers() & Qt::ShiftModifier) != 0);
    return;
  }
  if (!zoomEnabled_) return;
  dragStart_ = event->position().toPoint();
  dragging_ = true;
  band_->setGeometry(QRect(dragStart_, QSize()));
  band_->show();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  if (panning_) {
    const double perPixel = (panStartTime_.Max - panStartTime_.Min) / std::max(1, axisRect()->width());
    const AxisRange time = PanTimeAxis(panStartTime_, (panStart_.x() - event->position().toPoint().x()) * perPixel);
    SetTimeRange(time.Min, time.Max);
    Redraw();
    emit timeNavigated(time.Min, time.Max);
  }
  if (dragging_) band_->setGeometry(QRect(dragStart_, event->position().toPoint()).normalized());
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  if (panning_ && event->button() == Qt::MiddleButton) panning_ = false;
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  band_->hide();
  // The rectangle ends inside the plot however far the mouse went.
  const QRect plot = axisRect()->rect();
  const QPoint end(std::clamp(event->position().toPoint().x(), plot.left(), plot.right()),
                   std::clamp(event->position().toPoint().y(), plot.top(), plot.bottom()));
  switch (ClassifyZoomDrag(dragStart_.x(), dragStart_.y(), end.x(), end.y())) {
    case ZoomDrag::Zoom: {
      RememberUnzoomedRanges();
      const AxisRange time{TimeAt(dragStart_), TimeAt(end)};
      const AxisRange value{ValueAt(end), ValueAt(dragStart_)};
      SetRanges(time, value);
      Redraw();
      emit zoomed(time.Min, time.Max, value.Min, value.Max);
      break;
    }
    case ZoomDrag::Undo:
      UndoZoom();
      break;
    case ZoomDrag::None:
      break;
  }
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  FitTickCount();
}

// As many time ticks as labels fit side by side with a gap of about half a label.
void ChartWidget::FitTickCount() {
  const QFontMetrics metrics(xAxis->tickLabelFont());
  const int label = metrics.horizontalAdvance(
                        QString::fromStdString(FormatDateTimeLabel(0.0, ticker_->format.toStdString()))) + 1;
  ticker_->setTickCount(std::max(2, width() * 2 / (3 * label)));
}

}  // namespace ostrevia
