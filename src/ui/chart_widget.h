#pragma once
// The line chart every chart window draws on: the monitoring windows' live pens and the history
// charts. Time runs along the bottom axis as OLE dates (days since 30 December 1899) with labels in a
// date-time format ("hh:mm:ss" unless told otherwise); values run up the left axis. Both axes stay
// where they are set: nothing rescales them unless RescaleToData is asked for.
//
// Series are added once and addressed by their index, each with a title, a colour (a TColor), a line
// width, solid or dotted, shown or hidden. Points are appended at the end and dropped from the front,
// in time order, through this class only: it keeps each series' lowest and highest value as the points
// come and go, so that a chart update can range its value axis without a walk over every point.
//
// A left-button drag over the plot shows a rubber band; released, a drag right and down zooms both axes
// to the rectangle and emits zoomed; a drag left or up restores the ranges shown before the first zoom
// and emits undoZoom; a smaller drag is a click (chart_rules.h has the rule). The window decides what
// the signals mean beyond that (a monitoring window stops ranging its value axis while zoomed).
//
// Two more gestures are for the windows that ask for them (history charts; a monitoring window keeps
// its time axis following the clock): the mouse wheel over the plot zooms the time axis around the
// time under the cursor and a drag with the middle button pans it, each change emitting timeNavigated;
// and a left click with Ctrl held emits markerClicked instead of starting a rectangle. Marker lines
// are vertical lines across the plot at a time, with a short label at their top.
//
// Redraw queues one replot for the next turn of the event loop, however often it is asked for;
// adaptive sampling draws long series at the cost of the pixels they cover. The rules that are not
// about widgets live in monitor/chart_rules.h.
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "base/colour.h"
#include "monitor/chart_rules.h"

class QRubberBand;

namespace ostrevia {

class OleDateTimeTicker;

struct SeriesStyle {
  QString Title;
  TColor Colour = 0;
  int Width = 1;
  bool Dotted = false;
  bool Visible = true;
  // A line style code of a monitoring file (0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot,
  // 5 no line, 6 and others solid), which then decides over Dotted; -1: none.
  int StyleCode = -1;
};

class ChartWidget : public QCustomPlot {
  Q_OBJECT

 public:
  // The points of a bucket of a coarser drawing level, and how many points of a level a pixel of the
  // plot must have at least before the next coarser one is drawn instead.
  static constexpr int kLevelBucket = 16;
  static constexpr int kLevelPointsPerPixel = 4;

  explicit ChartWidget(QWidget* parent = nullptr);
  ~ChartWidget() override;

  // Series, in the order they were added (the first is 0).
  int AddSeries(const SeriesStyle& style);
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  void SetSeriesStyle(int series, const SeriesStyle& style);
  SeriesStyle StyleOf(int series) const;
  void SetSeriesColour(int series, TColor colour);
  void SetSeriesWidth(int series, int width);
  void SetSeriesDotted(int series, bool dotted);
  void SetSeriesVisible(int series, bool visible);
  void SetSeriesTitle(int series, const QString& title);

  // Points: time (an OLE date) and value, appended in time order.
  void AppendPoint(int series, double time, double value);
  // Drops the `count` oldest points (all of them when it holds fewer).
  void RemoveFirstPoints(int series, int count);
  void ClearSeries(int series);
  // All the points of a series at once, in ascending time order; the chart takes the vector without
  // copying it (a history chart hands over millions of points). `values` is their lowest and highest
  // value (none for no point); it stays the series' range until the series is cleared or set again.
  // A long series is drawn from a coarser copy while many of its points share each pixel: every
  // bucket of kLevelBucket points keeps its lowest and highest point, level upon level, and each
  // replot draws the coarsest level that still gives several points per pixel of the plot, without
  // antialiasing (a pixel column full of points looks the same). What the series holds (PointCount,
  // PointTime, SeriesData ...) stays the full set.
  void SetSeriesPoints(int series, QVector<QCPGraphData>&& points, std::optional<AxisRange> values);
  // The same in two steps, the first on any thread (it touches no widget): a window that loads many
  // long series prepares them side by side and hands them over on its own thread.
  struct PreparedPoints {
    std::vector<QSharedPointer<QCPGraphDataContainer>> Levels;  // [0] the full set
    std::optional<AxisRange> Values;
  };
  static PreparedPoints PreparePoints(QVector<QCPGraphData>&& points, std::optional<AxisRange> values);
  void SetSeriesPoints(int series, PreparedPoints&& points);
  // The points as the chart holds them, in time order (none for an unknown series).
  const QCPGraphDataContainer* SeriesData(int series) const;
  int PointCount(int series) const;
  double PointTime(int series, int index) const;
  double PointValue(int series, int index) const;
  // The lowest and highest value of the shown series; none while they hold no point.
  std::optional<AxisRange> VisibleValueRange() const;
  // The first and last time of the shown series; none while they hold no point.
  std::optional<AxisRange> VisibleTimeRange() const;

  // Axes.
  void SetTimeRange(double min, double max);
  void SetValueRange(double min, double max);
  // One end of an axis; an end set beyond the other end swaps them, so callers set them in order.
  void SetTimeMin(double value);
  void SetTimeMax(double value);
  void SetValueMin(double value);
  void SetValueMax(double value);
  AxisRange TimeRange() const;
  AxisRange ValueRange() const;
  // Both axes to the extent of the shown series' points.
  void RescaleToData();
  // The tick labels' date-time format (chart_rules.h) and the smallest step between two ticks.
  void SetTimeLabelFormat(const QString& format);
  void SetTimeLabelStep(double minimumStep);
  // The time and value under a point of the widget.
  double TimeAt(const QPoint& position) const;
  double ValueAt(const QPoint& position) const;

  // Titles above and below the plot; an empty text takes its line away. The elements give their font
  // and colour (the foot is left-aligned).
  void SetTitle(const QString& text);
  QString Title() const;
  void SetFoot(const QString& text);
  QString Foot() const;
  QCPTextElement* TitleElement() const { return title_; }
  QCPTextElement* FootElement() const { return foot_; }

  void SetBackgroundColour(TColor colour);
  // The brush around the plot (QCustomPlot keeps it to itself): print whitens it and puts it back.
  QBrush OuterBackground() const { return mBackgroundBrush; }
  void SetGridColour(TColor colour);

  // The rectangle zoom.
  void SetZoomEnabled(bool enabled);
  bool ZoomEnabled() const { return zoomEnabled_; }
  bool IsZoomed() const { return zoomed_; }
  // Zooms both axes to `percent` around their middle (120 shows less, 80 more) and emits zoomed.
  void ZoomPercent(double percent);
  // Restores the ranges from before the first zoom and emits undoZoom.
  void UndoZoom();

  // Wheel zoom and middle-button pan of the time axis (off unless asked for).
  void SetTimeNavigation(bool on);
  bool TimeNavigation() const { return timeNavigation_; }
  // Ctrl+click and Ctrl+Shift+click emit markerClicked (off unless asked for).
  void SetMarkerClicks(bool on) { markerClicks_ = on; }
  // Marker line `which` (0 or 1) at `time`, or none to take it away.
  void SetMarker(int which, std::optional<double> time, const QString& label, TColor colour);
  std::optional<double> MarkerTime(int which) const;

  // Off while a window is being resized: the chart is then drawn without antialiasing, which is faster.
  void SetBufferedDrawing(bool on);
  bool BufferedDrawing() const { return buffered_; }

  // One replot at the next turn of the event loop.
  void Redraw();

 signals:
  void zoomed(double timeMin, double timeMax, double valueMin, double valueMax);
  void undoZoom();
  // The time axis after a wheel turn or during a middle-button drag.
  void timeNavigated(double timeMin, double timeMax);
  // A Ctrl+click at `time`; withShift when Shift was held too.
  void markerClicked(double time, bool withShift);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Series {
    QCPGraph* Graph = nullptr;
    SeriesStyle Style;
    SlidingValueRange Values;
    std::optional<AxisRange> Whole;  // the range of points set all at once
    // Points set all at once and long: [0] the full set, then each coarser level; the graph draws
    // Levels[Level]. Empty otherwise (the graph holds the points).
    std::vector<QSharedPointer<QCPGraphDataContainer>> Levels;
    int Level = 0;
  };
  static const QCPGraphDataContainer& Points(const Series& s);
  void DropLevels(Series& s);
  void ChooseLevels();
  Series* Find(int series);
  const Series* Find(int series) const;
  const QCPGraphData* FindPoint(int series, int index) const;
  void ApplyPen(Series& s);
  template <typename Change>
  void Restyle(int series, Change change);
  void FitTickCount();
  void SetRanges(AxisRange time, AxisRange value);
  void RememberUnzoomedRanges();
  void PlaceText(QCPTextElement* element, const QString& text, bool atTop);

  std::vector<Series> series_;
  QSharedPointer<OleDateTimeTicker> ticker_;
  QCPTextElement* title_ = nullptr;
  QCPTextElement* foot_ = nullptr;
  QRubberBand* band_ = nullptr;
  QPoint dragStart_;
  bool dragging_ = false;
  bool zoomEnabled_ = true;
  bool zoomed_ = false;
  bool buffered_ = true;
  AxisRange unzoomedTime_, unzoomedValue_;
  bool timeNavigation_ = false;
  bool markerClicks_ = false;
  bool panning_ = false;
  QPoint panStart_;
  AxisRange panStartTime_;
  struct Marker {
    QCPItemLine* Line = nullptr;
    QCPItemText* Label = nullptr;
    std::optional<double> Time;
  };
  std::array<Marker, 2> markers_;
};

}  // namespace ostrevia
