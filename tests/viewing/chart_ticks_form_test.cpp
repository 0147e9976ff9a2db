// The axes' ticks of a history chart window of either kind and of a monitoring window, offscreen: a
// print into a PDF and OK in the zoom range dialog on the range shown leave the ticks on the screen
// where they were (their values, labels and pixels), and OK on a new range spaces them as a mouse zoom
// to that range does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "monitor/constants_dialog.h"
#include "monitor/graph_form.h"
#include "monitor/monitor_test_support.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "support/history_fixture.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"
#include "viewing/print_form.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {

using fixture::Find;
using fixture::HistoryFixture;
using fixture::OleDate;

// What an axis shows once the chart is drawn: its tick values, their labels and where they land.
struct AxisTicks {
  QVector<double> values;
  QVector<QString> labels;
  QVector<double> pixels;
};

struct ChartTicks {
  AxisTicks time, value;
  QRect plot;
};

void PrintTo(const AxisTicks& ticks, std::ostream* out) {
  out->precision(17);
  for (qsizetype i = 0; i < ticks.values.size(); ++i)
    *out << ticks.labels.value(i).toStdString() << "@" << ticks.pixels.value(i) << "=" << ticks.values[i] << " ";
}

void PrintTo(const ChartTicks& ticks, std::ostream* out) {
  *out << "time: ";
  PrintTo(ticks.time, out);
  *out << "\nvalue: ";
  PrintTo(ticks.value, out);
  *out << "\nplot: " << ticks.plot.x() << "," << ticks.plot.y() << " " << ticks.plot.width() << "x"
       << ticks.plot.height();
}

// The same ticks, their pixels within `pixels` of each other.
::testing::AssertionResult SameTicks(const ChartTicks& shown, const ChartTicks& before, double pixels = 0) {
  auto same = [pixels](const AxisTicks& a, const AxisTicks& b) {
    if (a.values != b.values || a.labels != b.labels || a.pixels.size() != b.pixels.size()) return false;
    for (qsizetype i = 0; i < a.pixels.size(); ++i)
      if (!(std::abs(a.pixels[i] - b.pixels[i]) <= pixels)) return false;
    return true;
  };
  if (same(shown.time, before.time) && same(shown.value, before.value) && shown.plot == before.plot)
    return ::testing::AssertionSuccess();
  std::ostringstream out;
  out << "shown:\n";
  PrintTo(shown, &out);
  out << "\nbefore:\n";
  PrintTo(before, &out);
  return ::testing::AssertionFailure() << out.str();
}

AxisTicks TicksOf(QCPAxis* axis) {
  AxisTicks ticks{axis->tickVector(), axis->tickVectorLabels(), {}};
  for (double v : ticks.values) ticks.pixels.push_back(axis->coordToPixel(v));
  return ticks;
}

// The chart as the screen shows it once the replots it queued have run.
ChartTicks Shown(ChartWidget& chart) {
  QApplication::processEvents();
  chart.replot(QCustomPlot::rpImmediateRefresh);
  return {TicksOf(chart.xAxis), TicksOf(chart.yAxis), chart.axisRect()->rect()};
}

double Step(const AxisTicks& ticks) { return ticks.values.size() >= 2 ? ticks.values[1] - ticks.values[0] : 0; }

class ChartTicksForm : public ::testing::TestWithParam<HistoryFixture::Format> {
 protected:
  // A history chart of two pens over an hour, a sample a minute, on the screen at its design size.
  HistoryChartForm& Open(const char* name) {
    HistoryFixture file(GetParam());
    file.Title("Forno");
    for (int slot = 1; slot <= 2; ++slot) {
      fixture::FixturePen pen;
      pen.tag = "T" + std::to_string(slot);
      pen.decimals = 1;
      pen.multiplier = 1;
      file.Pen(slot, pen);
    }
    for (int k = 0; k <= 60; ++k) {
      const auto v = static_cast<int16_t>(200 + 37 * (k % 7) - 15 * (k % 3));
      file.Sample(OleDate(2026, 12, 30, 10, k, 0), {v, static_cast<int16_t>(v / 2)});
    }
    const std::string path = scratch_.File(std::string(name) + ".hst");
    file.WriteTo(path);
    auto& window = windows_.emplace_back(OpenHistoryWindow(host_, path));
    EXPECT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(780, 568);
    window->show();
    QApplication::processEvents();
    return static_cast<HistoryChartForm&>(*window);
  }

  void RangeOk(ZoomRangeTarget& form, const ZoomRangeTexts* texts) {
    ScopedMessageBoxes boxes;
    TFormRange dialog;
    dialog.SetTarget(&form);
    dialog.FormShow();
    if (texts) dialog.SetTexts(*texts);
    dialog.show();
    Find<QPushButton>(dialog, "ButtonOK")->click();
    EXPECT_EQ(boxes.Messages(), QStringList{});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }

  static void Mouse(ChartWidget& chart, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(chart.mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
  }

  // A left-button drag right and down over the plot, from `from` to `to` (fractions of the plot).
  static void DragZoom(ChartWidget& chart, QPointF from, QPointF to) {
    const QRect plot = chart.axisRect()->rect();
    auto at = [&](QPointF f) {
      return QPoint(plot.left() + qRound(f.x() * plot.width()), plot.top() + qRound(f.y() * plot.height()));
    };
    Mouse(chart, QEvent::MouseButtonPress, at(from), Qt::LeftButton);
    Mouse(chart, QEvent::MouseMove, at(to), Qt::LeftButton);
    Mouse(chart, QEvent::MouseButtonRelease, at(to), Qt::NoButton);
  }

  fixture::ScratchFolder scratch_;
  viewing_test::FakeHost host_;
  std::vector<std::unique_ptr<QWidget>> windows_;
};

TEST_P(ChartTicksForm, APrintLeavesTheTicksOnTheScreenAsTheyWere) {
  HistoryChartForm& form = Open("print");
  ChartWidget& chart = *form.ChartFile();
  // Once zoomed, too: the print must not bring back the ticks of another range.
  for (const char* view : {"opened", "zoomed"}) {
    SCOPED_TRACE(view);
    if (std::string(view) == "zoomed") DragZoom(chart, {0.2, 0.1}, {0.6, 0.7});
    const ChartTicks before = Shown(chart);
    ASSERT_GE(before.time.values.size(), 3);
    ASSERT_GE(before.value.values.size(), 3);

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(scratch_.File(std::string(view) + ".pdf")));
    QString error;
    ASSERT_TRUE(PrintChartWindow(*printer, form, &error)) << error.toStdString();
    EXPECT_TRUE(SameTicks(Shown(chart), before));
    // A second print starts from what the first one left.
    ASSERT_TRUE(PrintChartWindow(*printer, form, &error)) << error.toStdString();
    EXPECT_TRUE(SameTicks(Shown(chart), before));
  }
}

TEST_P(ChartTicksForm, RangeOkOnTheRangeShownKeepsTheTicks) {
  HistoryChartForm& form = Open("same");
  ChartWidget& chart = *form.ChartFile();
  for (const char* view : {"opened", "zoomed"}) {
    SCOPED_TRACE(view);
    // A zoom by whole seconds and round values, which the dialog's boxes write back unchanged.
    if (std::string(view) == "zoomed") {
      chart.SetTimeRange(OleDate(2026, 12, 30, 10, 7, 30), OleDate(2026, 12, 30, 10, 41, 15));
      chart.SetValueRange(120.5, 310.25);
    }
    const ChartTicks before = Shown(chart);
    // The boxes hold the limits to five digits: a value tick may move by a hair, never by a pixel.
    RangeOk(form, nullptr);
    EXPECT_TRUE(SameTicks(Shown(chart), before, 0.01));
    RangeOk(form, nullptr);
    EXPECT_TRUE(SameTicks(Shown(chart), before, 0.01));
  }
}

TEST_P(ChartTicksForm, RangeOkOnANewRangeSpacesTheTicksAsAMouseZoomToIt) {
  struct Case {
    const char* what;
    QPointF from, to;  // the mouse's rectangle, as fractions of the plot
  };
  const Case cases[] = {
      {"a narrow slice", {0.40, 0.05}, {0.46, 0.90}},
      {"about half", {0.10, 0.30}, {0.62, 0.55}},
      {"nearly all", {0.01, 0.01}, {0.97, 0.97}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryChartForm& byMouse = Open("mouse");
    HistoryChartForm& byDialog = Open("dialog");
    DragZoom(*byMouse.ChartFile(), c.from, c.to);
    const ChartTicks mouse = Shown(*byMouse.ChartFile());
    ASSERT_TRUE(byMouse.ChartFile()->IsZoomed());

    // The dialog on the other window, filled with what it shows for the mouse's range.
    const ZoomRangeTexts texts = RangeTextsOf(byMouse);
    RangeOk(byDialog, &texts);
    const ChartTicks dialog = Shown(*byDialog.ChartFile());
    EXPECT_NEAR(byDialog.ChartFile()->TimeRange().Min, byMouse.ChartFile()->TimeRange().Min, 1.0 / 86400);
    EXPECT_NEAR(byDialog.ChartFile()->TimeRange().Max, byMouse.ChartFile()->TimeRange().Max, 1.0 / 86400);

    // The same step and label format on both axes: the ticks both show have the same labels.
    EXPECT_DOUBLE_EQ(Step(dialog.time), Step(mouse.time));
    EXPECT_DOUBLE_EQ(Step(dialog.value), Step(mouse.value));
    for (const AxisTicks* axis : {&dialog.time, &dialog.value}) {
      const AxisTicks& other = axis == &dialog.time ? mouse.time : mouse.value;
      int common = 0;
      for (qsizetype i = 0; i < axis->values.size(); ++i) {
        const qsizetype j = other.values.indexOf(axis->values[i]);
        if (j < 0) continue;
        ++common;
        EXPECT_EQ(axis->labels[i], other.labels[j]);
      }
      EXPECT_GE(common, 2);
    }
    EXPECT_EQ(dialog.plot.width(), mouse.plot.width());
    windows_.clear();
  }
}

// A monitoring window as the main window hosts it, without pens: nothing but its axes.
class QuietMonitorHost : public MonitorHost, public PenSetupEditor {
 public:
  MonitorEnvironment& Environment() override { return rig.env; }
  const PreferenceState& Preferences() const override { return prefs; }
  PenSetupEditor& PenSetup() override { return *this; }
  std::optional<PenEdit> EditPen(const PenEdit&) override { return std::nullopt; }
  TFormConfConst& ConstantsDialog() override { return constants; }
  void ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>&) override {}
  void MonitorWindowClosed(TFormGraph&) override {}
  void Beep() override {}
  void SetEditedWindow(PenSetupTarget* window) override { edited = window; }
  PenSetupTarget* EditedWindow() const override { return edited; }
  void FillFromEditedWindow() override {}
  void SetContinueHistory(bool) override {}
  void ShowEditor() override {}
  void HideEditor() override {}

  testing_support::MonitorRig rig;
  PreferenceState prefs;
  TFormConfConst constants;
  PenSetupTarget* edited = nullptr;
};

TEST_F(ChartTicksForm, AMonitoringWindowKeepsItsTicksThroughAPrintAndARangeOkOnItsRange) {
  QuietMonitorHost host;
  auto window = std::make_unique<TFormGraph>(host, "Monitoração 1", false);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->resize(800, 500);
  window->show();
  ChartWidget& chart = *window->Chart();
  chart.SetTimeRange(OleDate(2026, 12, 30, 10, 0, 0), OleDate(2026, 12, 30, 10, 10, 0));
  chart.SetValueRange(-12.5, 87.75);
  const ChartTicks before = Shown(chart);
  ASSERT_GE(before.time.values.size(), 3);

  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(scratch_.File("monitor.pdf")));
  QString error;
  ASSERT_TRUE(PrintChartWindow(*printer, *window, &error)) << error.toStdString();
  EXPECT_TRUE(SameTicks(Shown(chart), before));

  RangeOk(*window, nullptr);
  EXPECT_TRUE(SameTicks(Shown(chart), before));
  EXPECT_TRUE(window->Zoomed());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ChartTicksForm, ::testing::Values(HistoryFixture::kCurrent, HistoryFixture::kLegacy),
                         [](const auto& info) { return info.param == HistoryFixture::kCurrent ? "Current" : "Legacy"; });

}  // namespace
}  // namespace ostrevia
