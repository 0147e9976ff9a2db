// The chart widget driven offscreen: series styles, points appended and dropped from the front, axes
// that stay where they are set, time labels, titles, and the rectangle zoom dragged with the mouse.
#include "ui/chart_widget.h"

#include <QApplication>
#include <QRubberBand>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "base/ole_datetime.h"
#include "ui/qt_colour.h"

namespace ostrevia {
namespace {

const double kTen = *EncodeDateTime({2023, 3, 15, 10, 0, 0, 0});

class ChartWidgetTest : public testing::Test {
 protected:
  void SetUp() override {
    chart.resize(640, 400);
    chart.show();
    chart.SetTimeRange(kTen, kTen + 600 * kOneSecond);
    chart.SetValueRange(-10, 100);
    chart.replot();  // lays the plot out, so that pixels map to axis values
  }

  // A point of the plot area, as fractions of its width and height from its top left corner.
  QPoint InPlot(double fx, double fy) const {
    const QRect r = chart.axisRect()->rect();
    return r.topLeft() + QPoint(static_cast<int>(r.width() * fx), static_cast<int>(r.height() * fy));
  }

  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(&chart, (from + to) / 2);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
  }

  std::vector<double> Times(int series) const {
    std::vector<double> t;
    for (int i = 0; i < chart.PointCount(series); ++i) t.push_back(chart.PointTime(series, i));
    return t;
  }
  std::vector<double> Values(int series) const {
    std::vector<double> v;
    for (int i = 0; i < chart.PointCount(series); ++i) v.push_back(chart.PointValue(series, i));
    return v;
  }

  ChartWidget chart;
};

TEST_F(ChartWidgetTest, SeriesDrawWithTheirColourWidthStyleAndVisibility) {
  const SeriesStyle styles[] = {
      {"Pena 1", 33023, 1, false, true},
      {"Const. 1", 12615808, 1, true, true},
      {"Alarme Low", 255, 2, false, false},
      {"Alarme High", 255, 0, true, true},  // a width below 1 draws 1 wide
  };
  for (const auto& style : styles) chart.AddSeries(style);
  ASSERT_EQ(chart.SeriesCount(), 4);
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const SeriesStyle& want = styles[i];
    SCOPED_TRACE(want.Title.toStdString());
    const QCPGraph* graph = chart.graph(i);
    EXPECT_EQ(graph->name(), want.Title);
    EXPECT_EQ(graph->pen().color(), ToQColor(want.Colour));
    EXPECT_EQ(graph->pen().width(), std::max(want.Width, 1));
    EXPECT_EQ(graph->pen().style(), want.Dotted ? Qt::DotLine : Qt::SolidLine);
    EXPECT_EQ(graph->visible(), want.Visible);
    EXPECT_TRUE(graph->adaptiveSampling());
  }
  EXPECT_EQ(ToQColor(33023), QColor(0xFF, 0x80, 0x00));  // orange: red in the low byte

  chart.SetSeriesColour(0, 16711680);
  chart.SetSeriesWidth(0, 3);
  chart.SetSeriesDotted(0, true);
  chart.SetSeriesVisible(0, false);
  chart.SetSeriesTitle(0, "Nível");
  const QCPGraph* first = chart.graph(0);
  EXPECT_EQ(first->pen().color(), QColor(0, 0, 255));
  EXPECT_EQ(first->pen().width(), 3);
  EXPECT_EQ(first->pen().style(), Qt::DotLine);
  EXPECT_FALSE(first->visible());
  EXPECT_EQ(first->name(), "Nível");
  EXPECT_EQ(chart.StyleOf(0).Colour, 16711680u);
  EXPECT_EQ(chart.StyleOf(0).Width, 3);

  chart.SetBackgroundColour(16777215);
  chart.SetGridColour(8421504);
  EXPECT_EQ(chart.axisRect()->backgroundBrush().color(), QColor(255, 255, 255));
  EXPECT_EQ(chart.xAxis->grid()->pen().color(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(chart.yAxis->grid()->pen().color(), QColor(0x80, 0x80, 0x80));

  // An index the chart does not have changes nothing and reads as empty.
  chart.SetSeriesColour(9, 255);
  chart.AppendPoint(-1, kTen, 1);
  EXPECT_EQ(chart.PointCount(9), 0);
  EXPECT_EQ(chart.SeriesCount(), 4);
}

TEST_F(ChartWidgetTest, FrontRemovalKeepsTheNewestPointsAndTheirValueRange) {
  const int pen = chart.AddSeries({"Pena 1", 33023});
  const int other = chart.AddSeries({"Pena 2", 16711680});
  // Two points share a time, as the constant lines' first and last points can.
  const double times[] = {0, 1, 1, 2, 3, 4, 5};
  const double values[] = {90, -5, 7, 20, 20, 35, 8};
  for (int i = 0; i < 7; ++i) chart.AppendPoint(pen, kTen + times[i] * kOneSecond, values[i]);
  chart.AppendPoint(other, kTen, 50);

  EXPECT_EQ(chart.VisibleValueRange()->Min, -5);
  EXPECT_EQ(chart.VisibleValueRange()->Max, 90);

  chart.RemoveFirstPoints(pen, 2);  // the first of the two shared times goes, the second stays
  EXPECT_EQ(Values(pen), (std::vector<double>{7, 20, 20, 35, 8}));
  EXPECT_EQ(Times(pen).front(), kTen + 1 * kOneSecond);
  EXPECT_EQ(chart.VisibleValueRange()->Min, 7);
  EXPECT_EQ(chart.VisibleValueRange()->Max, 50);  // the other pen's point

  chart.SetSeriesVisible(other, false);
  EXPECT_EQ(chart.VisibleValueRange()->Max, 35);

  chart.AppendPoint(pen, kTen + 6 * kOneSecond, 1);
  chart.RemoveFirstPoints(pen, 0);
  chart.RemoveFirstPoints(pen, 1);
  EXPECT_EQ(Values(pen), (std::vector<double>{20, 20, 35, 8, 1}));
  EXPECT_EQ(chart.VisibleValueRange()->Min, 1);

  chart.AppendPoint(pen, kTen + 6 * kOneSecond, 3);  // two points at 6 s, then a cut between 4 s and 5 s
  chart.RemoveFirstPoints(pen, 3);
  EXPECT_EQ(Values(pen), (std::vector<double>{8, 1, 3}));
  chart.RemoveFirstPoints(pen, 2);  // a cut inside the shared 6 s
  EXPECT_EQ(Values(pen), (std::vector<double>{3}));
  EXPECT_EQ(chart.VisibleValueRange()->Max, 3);

  chart.RemoveFirstPoints(pen, 99);  // more than it holds: all of them
  EXPECT_EQ(chart.PointCount(pen), 0);
  EXPECT_FALSE(chart.VisibleValueRange().has_value());
  chart.AppendPoint(pen, kTen + 7 * kOneSecond, 4);
  EXPECT_EQ(chart.VisibleValueRange()->Max, 4);

  chart.SetSeriesVisible(other, true);
  chart.ClearSeries(other);
  EXPECT_EQ(chart.PointCount(other), 0);
  EXPECT_EQ(chart.VisibleValueRange()->Max, 4);
}

TEST_F(ChartWidgetTest, AxesStayWhereTheyAreSetUntilRescaled) {
  const int pen = chart.AddSeries({"Pena 1", 33023});
  chart.AppendPoint(pen, kTen - 3600 * kOneSecond, -500);
  chart.AppendPoint(pen, kTen + 7200 * kOneSecond, 900);
  chart.replot();
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, kTen);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, kTen + 600 * kOneSecond);
  EXPECT_EQ(chart.ValueRange().Min, -10);
  EXPECT_EQ(chart.ValueRange().Max, 100);

  chart.RescaleToData();
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, kTen - 3600 * kOneSecond);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, kTen + 7200 * kOneSecond);
  EXPECT_EQ(chart.ValueRange().Min, -500);
  EXPECT_EQ(chart.ValueRange().Max, 900);
}

TEST_F(ChartWidgetTest, TimeAxisLabelsAreTimesOfDay) {
  chart.replot();
  const QVector<double> ticks = chart.xAxis->tickVector();
  const QVector<QString> labels = chart.xAxis->tickVectorLabels();
  ASSERT_GE(ticks.size(), 3);
  for (int i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(labels[i].toStdString(), TimeToText(ticks[i]));
    // Ticks on whole minutes over ten minutes of a 640-pixel chart.
    EXPECT_EQ(DecodeDateTime(ticks[i]).second, 0) << labels[i].toStdString();
  }
  EXPECT_TRUE(labels.contains("10:10:00")) << labels.join(",").toStdString();

  chart.SetTimeLabelFormat("  hh:mm:ss");
  chart.SetTimeRange(kTen, kTen + 20 * kOneSecond);
  chart.replot();
  EXPECT_TRUE(chart.xAxis->tickVectorLabels().contains("  10:00:10"));
  // Never closer than the smallest step asked for.
  chart.SetTimeLabelStep(5 * kOneSecond);
  chart.replot();
  const QVector<double> coarse = chart.xAxis->tickVector();
  ASSERT_GE(coarse.size(), 2);
  EXPECT_NEAR((coarse[1] - coarse[0]) / kOneSecond, 5, 1e-6);
}

// The value axis writes its numbers as the value panels do, with a point, whatever the user's locale
// (the window tests run under pt_BR.UTF-8 as well).
TEST_F(ChartWidgetTest, ValueAxisLabelsHaveAPoint) {
  chart.SetValueRange(0.5, 2.5);
  chart.replot();
  const QVector<QString> labels = chart.yAxis->tickVectorLabels();
  EXPECT_TRUE(labels.contains("1.5")) << labels.join(" ").toStdString();
  for (const QString& label : labels) EXPECT_FALSE(label.contains(',')) << label.toStdString();
}

TEST_F(ChartWidgetTest, TitleAndFootTakeALineOnlyWhileTheyHaveText) {
  const int rows = chart.plotLayout()->rowCount();
  chart.SetTitle("Caldeira 2");
  chart.SetFoot("1ª aq.: 15/03/2023 10:00:00");
  EXPECT_EQ(chart.plotLayout()->rowCount(), rows + 2);
  EXPECT_EQ(chart.Title(), "Caldeira 2");
  EXPECT_EQ(chart.Foot(), "1ª aq.: 15/03/2023 10:00:00");
  EXPECT_EQ(chart.plotLayout()->element(0, 0), chart.TitleElement());
  EXPECT_EQ(chart.plotLayout()->element(rows + 1, 0), chart.FootElement());

  chart.TitleElement()->setTextColor(Qt::blue);
  chart.SetTitle("Caldeira 3");
  EXPECT_EQ(chart.plotLayout()->rowCount(), rows + 2);
  chart.SetTitle("");
  chart.SetFoot("");
  chart.replot();
  EXPECT_EQ(chart.plotLayout()->rowCount(), rows);
  EXPECT_EQ(chart.Title(), "");
  EXPECT_EQ(chart.plotLayout()->element(0, 0), chart.axisRect());
  EXPECT_FALSE(chart.TitleElement()->visible());

  // Back with its colour, above the plot again.
  chart.SetTitle("Caldeira 4");
  EXPECT_EQ(chart.plotLayout()->element(0, 0), chart.TitleElement());
  EXPECT_TRUE(chart.TitleElement()->visible());
  EXPECT_EQ(chart.TitleElement()->textColor(), QColor(Qt::blue));
}

TEST_F(ChartWidgetTest, DragRightAndDownZoomsToTheRectangle) {
  const QPoint from = InPlot(0.25, 0.2), to = InPlot(0.75, 0.6);
  const double t0 = chart.TimeAt(from), t1 = chart.TimeAt(to);
  const double vTop = chart.ValueAt(from), vBottom = chart.ValueAt(to);
  ASSERT_LT(t0, t1);
  ASSERT_GT(vTop, vBottom);
  QSignalSpy zoomed(&chart, &ChartWidget::zoomed);
  QSignalSpy undone(&chart, &ChartWidget::undoZoom);
  QRubberBand* band = chart.findChild<QRubberBand*>();
  ASSERT_NE(band, nullptr);

  QTest::mousePress(&chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(&chart, to);
  EXPECT_TRUE(band->isVisible());
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
  EXPECT_FALSE(band->isVisible());

  ASSERT_EQ(zoomed.count(), 1);
  EXPECT_EQ(undone.count(), 0);
  const QList<QVariant> args = zoomed.takeFirst();
  EXPECT_DOUBLE_EQ(args[0].toDouble(), t0);
  EXPECT_DOUBLE_EQ(args[1].toDouble(), t1);
  EXPECT_DOUBLE_EQ(args[2].toDouble(), vBottom);
  EXPECT_DOUBLE_EQ(args[3].toDouble(), vTop);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, t0);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, t1);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Min, vBottom);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Max, vTop);
  EXPECT_TRUE(chart.IsZoomed());

  // A second zoom inside the first; the undo goes back to the view before both.
  chart.replot();
  Drag(InPlot(0.1, 0.1), InPlot(0.9, 0.9));
  EXPECT_EQ(zoomed.count(), 1);
  Drag(InPlot(0.8, 0.5), InPlot(0.3, 0.7));  // to the left
  EXPECT_EQ(undone.count(), 1);
  EXPECT_FALSE(chart.IsZoomed());
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, kTen);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, kTen + 600 * kOneSecond);
  EXPECT_EQ(chart.ValueRange().Min, -10);
  EXPECT_EQ(chart.ValueRange().Max, 100);
}

TEST_F(ChartWidgetTest, DragLeftOrUpUndoesAndASmallDragDoesNothing) {
  QSignalSpy zoomed(&chart, &ChartWidget::zoomed);
  QSignalSpy undone(&chart, &ChartWidget::undoZoom);
  Drag(InPlot(0.5, 0.8), InPlot(0.6, 0.2));  // upwards, not zoomed yet: the view stays
  EXPECT_EQ(undone.count(), 1);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, kTen);

  Drag(InPlot(0.4, 0.4), InPlot(0.4, 0.4) + QPoint(5, 5));  // a click, nearly
  EXPECT_EQ(zoomed.count(), 0);
  EXPECT_EQ(undone.count(), 1);

  // Outside the plot area (on the axis labels) no drag starts.
  Drag(QPoint(2, 2), InPlot(0.5, 0.5));
  EXPECT_EQ(zoomed.count(), 0);

  chart.SetZoomEnabled(false);
  Drag(InPlot(0.2, 0.2), InPlot(0.8, 0.8));
  Drag(InPlot(0.8, 0.8), InPlot(0.2, 0.2));
  EXPECT_EQ(zoomed.count(), 0);
  EXPECT_EQ(undone.count(), 1);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, kTen + 600 * kOneSecond);

  // Dragged past the plot's edge, the rectangle stops at the edge.
  chart.SetZoomEnabled(true);
  const QRect plot = chart.axisRect()->rect();
  const double rightEnd = chart.TimeAt(QPoint(plot.right(), 0));
  Drag(InPlot(0.5, 0.5), QPoint(plot.right() + 40, plot.bottom() + 40));
  ASSERT_EQ(zoomed.count(), 1);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, rightEnd);
}

TEST_F(ChartWidgetTest, ZoomByPercentAroundTheMiddleAndBack) {
  QSignalSpy zoomed(&chart, &ChartWidget::zoomed);
  chart.SetValueRange(-10, 110);
  chart.ZoomPercent(120);
  ASSERT_EQ(zoomed.count(), 1);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Min, 0);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Max, 100);
  EXPECT_NEAR((chart.TimeRange().Min - kTen) / kOneSecond, 50, 1e-6);
  chart.ZoomPercent(80);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Max, 112.5);
  chart.UndoZoom();
  EXPECT_EQ(chart.ValueRange().Min, -10);
  EXPECT_EQ(chart.ValueRange().Max, 110);
}

TEST_F(ChartWidgetTest, RedrawsAskedForTogetherReplotOnce) {
  QCoreApplication::processEvents();  // what showing the chart queued
  QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
  for (int i = 0; i < 5; ++i) chart.Redraw();
  EXPECT_EQ(replots.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(replots.count(), 1);
}

TEST_F(ChartWidgetTest, PointsSetWholeAreTakenWithoutACopy) {
  const int series = chart.AddSeries({"Pena 1", 0, 1, false, true});
  QVector<QCPGraphData> points;
  for (int i = 0; i < 5; ++i) points.append(QCPGraphData(kTen + i * kOneSecond, i * 2.0));
  const QCPGraphData* storage = points.constData();
  chart.SetSeriesPoints(series, std::move(points), AxisRange{0, 8});
  EXPECT_TRUE(points.isEmpty());
  ASSERT_EQ(chart.PointCount(series), 5);
  EXPECT_EQ(&*chart.SeriesData(series)->constBegin(), storage);
  EXPECT_EQ(chart.PointValue(series, 4), 8);
  ASSERT_TRUE(chart.VisibleValueRange().has_value());
  EXPECT_EQ(chart.VisibleValueRange()->Max, 8);
  ASSERT_TRUE(chart.VisibleTimeRange().has_value());
  EXPECT_EQ(chart.VisibleTimeRange()->Max, kTen + 4 * kOneSecond);
  // Appending after a whole set keeps the set's range and widens it.
  chart.AppendPoint(series, kTen + 5 * kOneSecond, 20);
  EXPECT_EQ(chart.PointCount(series), 6);
  EXPECT_EQ(chart.VisibleValueRange()->Max, 20);
  chart.ClearSeries(series);
  EXPECT_FALSE(chart.VisibleValueRange().has_value());
}

TEST_F(ChartWidgetTest, ALongSeriesIsDrawnFromACoarserLevelWhileItsPointsCrowdThePixels) {
  const int series = chart.AddSeries({"Pena 1", 0, 1, false, true});
  constexpr int kPoints = 1 << 20;
  QVector<QCPGraphData> points;
  points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i)
    points.append(QCPGraphData(i, static_cast<double>(int64_t{i} * 7919 % 1000 + (i == 500000 ? 5000 : 0))));
  chart.SetSeriesPoints(series, std::move(points), AxisRange{0, 5999});
  QCPGraph* graph = chart.graph(series);

  chart.SetTimeRange(0, kPoints - 1);
  chart.replot();
  const int drawn = graph->dataCount();
  EXPECT_LT(drawn, kPoints / 8);
  EXPECT_GE(drawn, chart.axisRect()->width() * ChartWidget::kLevelPointsPerPixel);
  EXPECT_FALSE(graph->antialiased());
  // What the series holds stays the full set; the drawn level keeps its ends and its peak.
  EXPECT_EQ(chart.PointCount(series), kPoints);
  EXPECT_EQ(chart.PointTime(series, kPoints - 1), kPoints - 1);
  EXPECT_EQ(graph->data()->constBegin()->key, 0);
  EXPECT_EQ((graph->data()->constEnd() - 1)->key, kPoints - 1);
  bool peak = false;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) peak |= it->value >= 5000;
  EXPECT_TRUE(peak);

  // Zoomed in to a few points per pixel: the full set again, smoothed.
  chart.SetTimeRange(1000, 3000);
  chart.replot();
  EXPECT_EQ(graph->dataCount(), kPoints);
  EXPECT_TRUE(graph->antialiased());

  // Dropping points ends the levels: the graph holds the series itself.
  chart.SetTimeRange(0, kPoints - 1);
  chart.replot();
  chart.RemoveFirstPoints(series, 10);
  EXPECT_EQ(graph->dataCount(), kPoints - 10);
  EXPECT_EQ(chart.PointCount(series), kPoints - 10);
  chart.replot();
  EXPECT_EQ(graph->dataCount(), kPoints - 10);
}

}  // namespace
}  // namespace ostrevia

namespace ostrevia {
namespace {

void Wheel(ChartWidget& chart, QPoint at, int angle, Qt::KeyboardModifiers modifiers = {}) {
  QWheelEvent event(QPointF(at), QPointF(chart.mapToGlobal(at)), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&chart, &event);
}

// The monitoring windows leave these off: the wheel, the middle button and Ctrl change nothing there.
TEST_F(ChartWidgetTest, WithoutTimeNavigationTheWheelAndTheMiddleButtonLeaveTheAxes) {
  QSignalSpy navigated(&chart, &ChartWidget::timeNavigated);
  QSignalSpy zoomed(&chart, &ChartWidget::zoomed);
  Wheel(chart, InPlot(0.5, 0.5), 120);
  QTest::mousePress(&chart, Qt::MiddleButton, {}, InPlot(0.5, 0.5));
  QTest::mouseMove(&chart, InPlot(0.8, 0.5));
  QTest::mouseRelease(&chart, Qt::MiddleButton, {}, InPlot(0.8, 0.5));
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, kTen);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, kTen + 600 * kOneSecond);
  EXPECT_EQ(navigated.count(), 0);
  EXPECT_FALSE(chart.IsZoomed());
  // A Ctrl+drag is a rectangle zoom as any other drag.
  QTest::mousePress(&chart, Qt::LeftButton, Qt::ControlModifier, InPlot(0.2, 0.2));
  QTest::mouseMove(&chart, InPlot(0.6, 0.6));
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::ControlModifier, InPlot(0.6, 0.6));
  EXPECT_EQ(zoomed.count(), 1);
}

TEST_F(ChartWidgetTest, TheWheelZoomsTheTimeAxisAroundTheCursorAndTheMiddleButtonPansIt) {
  chart.SetTimeNavigation(true);
  QSignalSpy navigated(&chart, &ChartWidget::timeNavigated);
  const QPoint at = InPlot(0.25, 0.5);
  const double under = chart.TimeAt(at);
  const AxisRange values = chart.ValueRange();

  Wheel(chart, at, 120);  // one notch forward: 80 % of the span
  ASSERT_EQ(navigated.count(), 1);
  EXPECT_NEAR((chart.TimeRange().Max - chart.TimeRange().Min) / kOneSecond, 480, 1e-6);
  chart.replot();
  EXPECT_NEAR((chart.TimeAt(at) - under) / kOneSecond, 0, 0.01);
  EXPECT_DOUBLE_EQ(navigated.first()[0].toDouble(), chart.TimeRange().Min);
  EXPECT_DOUBLE_EQ(navigated.first()[1].toDouble(), chart.TimeRange().Max);
  Wheel(chart, at, -240);  // two notches back: 125 % each
  EXPECT_NEAR((chart.TimeRange().Max - chart.TimeRange().Min) / kOneSecond, 750, 1e-6);
  EXPECT_EQ(chart.ValueRange().Min, values.Min);
  EXPECT_EQ(chart.ValueRange().Max, values.Max);
  EXPECT_TRUE(chart.IsZoomed());  // an undo goes back to the view before the wheel
  // Outside the plot (over the axis labels) the wheel does nothing.
  Wheel(chart, QPoint(2, 2), 120);
  EXPECT_EQ(navigated.count(), 2);

  // Dragging the plot a quarter of its width to the right shows earlier times by a quarter of the span.
  chart.replot();
  const AxisRange before = chart.TimeRange();
  const double span = before.Max - before.Min;
  const QPoint from = InPlot(0.5, 0.5);
  const QPoint to = from + QPoint(chart.axisRect()->width() / 4, 30);
  QTest::mousePress(&chart, Qt::MiddleButton, {}, from);
  QTest::mouseMove(&chart, (from + to) / 2);
  QTest::mouseMove(&chart, to);
  QTest::mouseRelease(&chart, Qt::MiddleButton, {}, to);
  const double shift = span * (to.x() - from.x()) / chart.axisRect()->width();
  EXPECT_NEAR((chart.TimeRange().Min - (before.Min - shift)) / kOneSecond, 0, 1e-6);
  EXPECT_NEAR((chart.TimeRange().Max - (before.Max - shift)) / kOneSecond, 0, 1e-6);
  EXPECT_EQ(navigated.count(), 4);  // each move
  EXPECT_FALSE(chart.findChild<QRubberBand*>()->isVisible());
  // A move after the release pans no more.
  QTest::mouseMove(&chart, InPlot(0.9, 0.5));
  EXPECT_EQ(navigated.count(), 4);
}

TEST_F(ChartWidgetTest, CtrlClicksAreMarkerClicksWhereAskedForAndMarkersFollowTheAxis) {
  chart.SetMarkerClicks(true);
  QSignalSpy clicked(&chart, &ChartWidget::markerClicked);
  QSignalSpy zoomed(&chart, &ChartWidget::zoomed);
  const QPoint a = InPlot(0.3, 0.5), b = InPlot(0.7, 0.4);
  QTest::mousePress(&chart, Qt::LeftButton, Qt::ControlModifier, a);
  QTest::mouseMove(&chart, InPlot(0.6, 0.9));  // even dragged, no rectangle
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::ControlModifier, InPlot(0.6, 0.9));
  QTest::mouseClick(&chart, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, b);
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_DOUBLE_EQ(clicked[0][0].toDouble(), chart.TimeAt(a));
  EXPECT_FALSE(clicked[0][1].toBool());
  EXPECT_DOUBLE_EQ(clicked[1][0].toDouble(), chart.TimeAt(b));
  EXPECT_TRUE(clicked[1][1].toBool());
  EXPECT_EQ(zoomed.count(), 0);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, kTen);
  // A plain drag still zooms.
  Drag(InPlot(0.2, 0.2), InPlot(0.6, 0.6));
  EXPECT_EQ(zoomed.count(), 1);

  EXPECT_FALSE(chart.MarkerTime(0));
  chart.SetMarker(0, kTen + 100 * kOneSecond, "A", 0x0000FF);
  chart.SetMarker(1, kTen + 200 * kOneSecond, "B", 0xFF0000);
  EXPECT_DOUBLE_EQ(*chart.MarkerTime(0), kTen + 100 * kOneSecond);
  ASSERT_EQ(chart.itemCount(), 4);  // a line and a label each
  auto* line = qobject_cast<QCPItemLine*>(chart.item(0));
  ASSERT_NE(line, nullptr);
  EXPECT_DOUBLE_EQ(line->start->coords().x(), kTen + 100 * kOneSecond);
  EXPECT_TRUE(line->visible());
  chart.SetMarker(0, std::nullopt, {}, 0);
  EXPECT_FALSE(chart.MarkerTime(0));
  EXPECT_FALSE(line->visible());
  chart.SetMarker(0, kTen + 300 * kOneSecond, "A", 0x0000FF);  // the same items again
  EXPECT_EQ(chart.itemCount(), 4);
  EXPECT_TRUE(line->visible());
}

}  // namespace
}  // namespace ostrevia
