// The zoom range dialog offscreen: its controls, masks and texts, FormShow from a history chart and from
// a monitoring window's target, the spins, OK on a real history chart (axes and foot), a refused OK and
// Cancel, and its texts from the translation.
#include "support/gui/find_child.h"
#include "viewing/zoom_range_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "base/translation.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"

namespace ostrevia {
namespace {

using fixture::Find;

using fixture::HistoryFixture;
using fixture::OleDate;

// Gives an OLE date-time, counted in days, on the fixed date 30/12/2026. One step of a date spin
// therefore lands on 31/12/2026, still within the month and easy to read in the expectations.
double At(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

// A monitoring window as the dialog sees it: its axes and the flags its hooks change.
class MonitoringTarget : public ZoomRangeTarget {
 public:
  // The kind decides how the limits are written: a monitoring window gets the default float text,
  // a history chart five significant digits.
  Kind ZoomKind() const override { return Kind::MonitoringWindow; }
  AxisRange ZoomTimeAxis() const override { return time; }
  AxisRange ZoomValueAxis() const override { return value; }
  // The four setters store the value as it comes and do not swap crossed ends as a chart axis
  // would, so a test on this target sees exactly what the dialog passed.
  void SetZoomTimeMin(double v) override { time.Min = v; }
  void SetZoomTimeMax(double v) override { time.Max = v; }
  void SetZoomValueMin(double v) override { value.Min = v; }
  void SetZoomValueMax(double v) override { value.Max = v; }
  // The two hooks leave different traces, one clearing a flag and the other setting one, so a test
  // can tell whether each was called. AfterRange is not overridden here, which leaves the base
  // class's version in place.
  void BeforeRangeTimeAxis() override { autoScale = false; }
  void BeforeRangeValueAxis() override { zoomed = true; }
  AxisRange time{At(10, 0, 0), At(10, 10, 0)};
  // Both ends are exact in a 32-bit float, so their default texts stay short: 0,5 and 99,25. An
  // end such as 0.1 would show its rounding error in the box.
  AxisRange value{0.5, 99.25};
  bool autoScale = true, zoomed = false;
};

TEST(ZoomRangeDialog, HasItsControlsMasksAndTexts) {
  TFormRange dialog;
  EXPECT_EQ(dialog.objectName(), "FormRange");
  EXPECT_EQ(dialog.windowTitle(), "Faixa de Zoom");
  EXPECT_TRUE(dialog.isModal());
  // In a Qt mask 9 demands a digit and 0 merely permits one; the character after the semicolon
  // fills the places still blank. The getter returns that suffix too, so it belongs to the
  // expected text.
  for (const char* name : {"MaskEditInitialDate", "MaskEditFinishDate"})
    EXPECT_EQ(Find<QLineEdit>(dialog, name)->inputMask(), "00/00/9999;_") << name;
  for (const char* name : {"MaskEditInitialTime", "MaskEditFinishTime"})
    EXPECT_EQ(Find<QLineEdit>(dialog, name)->inputMask(), "09:99:99;_") << name;
  for (const char* name : {"MaskEditLowLimit", "MaskEditHighLimit"})
    EXPECT_EQ(Find<QLineEdit>(dialog, name)->inputMask(), "") << name;
  // Each spin is a pair of tool buttons whose object names end in Up and Down. The other tests
  // click them by these names, so renaming one breaks those tests as well.
  for (const char* spin : {"CSpinInitialDate", "CSpinInitialTime", "CSpinFinishDate", "CSpinFinishTime",
                           "CSpinLowLimit", "CSpinHighLimit"}) {
    Find<QToolButton>(dialog, QString(spin) + "Up");
    Find<QToolButton>(dialog, QString(spin) + "Down");
  }
  EXPECT_EQ(Find<QLabel>(dialog, "LabelAcquisitions")->text(), QString::fromUtf8("Aquisições:"));
  EXPECT_EQ(Find<QLabel>(dialog, "LabelInitial")->text(), QString::fromUtf8("Início:"));
  EXPECT_EQ(Find<QLabel>(dialog, "LabelFinish")->text(), "Final:");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelValues")->text(), "Valores:");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelLow")->text(), "De:");
  EXPECT_EQ(Find<QLabel>(dialog, "LabelHigh")->text(), QString::fromUtf8("até:"));
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "&OK");
  // The default button is the one that Enter presses in a Qt dialog.
  EXPECT_TRUE(Find<QPushButton>(dialog, "ButtonOK")->isDefault());
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancela");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonHelp")->text(), "&Ajuda");
  // isVisible() is false for every child of a window that is not shown, so the two checks below
  // would pass for the wrong reason without this call. show() returns at once even for a modal
  // dialog.
  dialog.show();
  EXPECT_FALSE(Find<QLabel>(dialog, "LabelScale")->isVisible());
  EXPECT_FALSE(Find<QComboBox>(dialog, "ComboChanScale")->isVisible());
  dialog.hide();
}

TEST(ZoomRangeDialog, MasksKeepTheTextsTheRulesRead) {
  TFormRange dialog;
  // The fields go in the order initial date and time, finish date and time, low limit, high limit.
  dialog.SetTexts({"30/12/2026", "09:05:00", "31/12/2026", "23:59:59", "-1,5", "2"});
  const ZoomRangeTexts texts = dialog.Texts();
  EXPECT_EQ(texts.InitialDate, "30/12/2026");
  EXPECT_EQ(texts.InitialTime, "09:05:00");
  EXPECT_EQ(texts.FinishTime, "23:59:59");
  EXPECT_EQ(texts.LowLimit, "-1,5");
  // A mask takes no letters.
  Find<QLineEdit>(dialog, "MaskEditInitialDate")->setText("ab/cd/efgh");
  // With the letters refused, no digits are left in the box. The conversion answers nullopt
  // instead of inventing a date.
  EXPECT_EQ(TextToDate(dialog.Texts().InitialDate), std::nullopt);
}

TEST(ZoomRangeDialog, SpinsStepTheirBoxOnly) {
  MonitoringTarget target;
  TFormRange dialog;
  // The target has to be set before FormShow, which fills the boxes from that target's axes.
  dialog.SetTarget(&target);
  dialog.FormShow();
  EXPECT_EQ(dialog.Texts().LowLimit, "0,5");  // a monitoring window's default float text
  EXPECT_EQ(dialog.Texts().HighLimit, "99,25");
  // The spins do not compare the two ends: after this click the initial date is 31/12/2026 while
  // the finish date is still 30/12/2026.
  Find<QToolButton>(dialog, "CSpinInitialDateUp")->click();
  Find<QToolButton>(dialog, "CSpinFinishTimeDown")->click();
  Find<QToolButton>(dialog, "CSpinFinishTimeDown")->click();
  // Limits step by 1 whatever their decimals: 0.5 goes down to -0.5, through zero, and 99.25 goes
  // up to 100.25.
  Find<QToolButton>(dialog, "CSpinLowLimitDown")->click();
  Find<QToolButton>(dialog, "CSpinHighLimitUp")->click();
  const ZoomRangeTexts texts = dialog.Texts();
  EXPECT_EQ(texts.InitialDate, "31/12/2026");
  // The initial time and the finish date were not clicked and must keep what FormShow wrote. The
  // finish time took two steps back of a second each, from 10:10:00 to 10:09:58.
  EXPECT_EQ(texts.InitialTime, "10:00:00");
  EXPECT_EQ(texts.FinishDate, "30/12/2026");
  EXPECT_EQ(texts.FinishTime, "10:09:58");
  EXPECT_EQ(texts.LowLimit, "-0,5");
  EXPECT_EQ(texts.HighLimit, "100,25");
  // A box that does not convert stays as it is.
  Find<QLineEdit>(dialog, "MaskEditHighLimit")->setText("alto");
  Find<QToolButton>(dialog, "CSpinHighLimitUp")->click();
  EXPECT_EQ(dialog.Texts().HighLimit, "alto");
}

TEST(ZoomRangeDialog, OkSetsAMonitoringWindowsAxesAndItsFlags) {
  MonitoringTarget target;
  TFormRange dialog;
  dialog.SetTarget(&target);
  dialog.FormShow();
  // Both new ranges lie inside the present axes of 10:00 to 10:10 and 0.5 to 99.25. The limit text
  // uses the decimal comma, so 20,5 must reach the target as 20.5.
  dialog.SetTexts({"30/12/2026", "10:02:00", "30/12/2026", "10:04:00", "10", "20,5"});
  dialog.show();
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The flags started the other way round, so these two checks prove that OK ran both the time
  // hook and the value hook.
  EXPECT_FALSE(target.autoScale);
  EXPECT_TRUE(target.zoomed);
  EXPECT_DOUBLE_EQ(target.time.Min, At(10, 2, 0));
  EXPECT_DOUBLE_EQ(target.time.Max, At(10, 4, 0));
  EXPECT_DOUBLE_EQ(target.value.Min, 10);
  EXPECT_DOUBLE_EQ(target.value.Max, 20.5);
}

TEST(ZoomRangeDialog, OkOnAHistoryChartSetsItsAxesAndFootAndARefusalKeepsThem) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  fixture::FixturePen pen;
  pen.tag = "A";
  file.Pen(1, pen);
  // Minute k holds the value k, so the data spans 10:00 to 10:10 and 0 to 10. The opening view
  // adds a tenth of the value span at either side, which gives the -1 and 11 expected in the limit
  // boxes.
  for (int k = 0; k <= 10; ++k) file.Sample(At(10, k, 0), {static_cast<int16_t>(k)});
  file.WriteTo(scratch.File("r.hst"));
  viewing_test::FakeHost host;
  std::unique_ptr<QWidget> window(OpenHistoryWindow(host, scratch.File("r.hst")));
  ASSERT_NE(window, nullptr);
  // The unique_ptr owns the window. If Qt also deleted it on close, it would be destroyed twice.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // The cast is unchecked, so it relies on OpenHistoryWindow having returned a history chart form
  // for this file.
  auto& chart = static_cast<HistoryChartForm&>(*window);

  TFormRange dialog;
  dialog.SetTarget(&chart);
  dialog.FormShow();
  EXPECT_EQ(dialog.Texts().InitialTime, "10:00:00");
  EXPECT_EQ(dialog.Texts().FinishTime, "10:10:00");
  EXPECT_EQ(dialog.Texts().LowLimit, "-1");
  EXPECT_EQ(dialog.Texts().HighLimit, "11");

  // Entirely after the view.
  dialog.SetTexts({"31/12/2026", "08:00:00", "31/12/2026", "08:30:00", "50", "60"});
  dialog.show();
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // This is a copy, not a reference, so it still holds the accepted range when the refused OK and
  // Cancel are compared with it further down.
  const AxisRange time = chart.ChartFile()->TimeRange();
  EXPECT_DOUBLE_EQ(time.Min, OleDate(2026, 12, 31, 8, 0, 0));
  EXPECT_DOUBLE_EQ(time.Max, OleDate(2026, 12, 31, 8, 30, 0));
  EXPECT_DOUBLE_EQ(chart.ChartFile()->ValueRange().Min, 50);
  EXPECT_DOUBLE_EQ(chart.ChartFile()->ValueRange().Max, 60);
  // The foot follows the new axis and not the samples: none of them falls on 31/12/2026.
  EXPECT_EQ(chart.ChartFile()->Foot(),
            QString::fromUtf8("1ª aq.: 31/12/2026 08:00:00   Última aq.: 31/12/2026 08:30:00"));

  ScopedMessageBoxes boxes;
  // Dates and times are valid here and only the low limit, with its two commas, fails to convert.
  // Had the ends been set as they were read, the time axis would already have moved back to
  // 30/12/2026.
  dialog.SetTexts({"30/12/2026", "10:00:00", "30/12/2026", "10:05:00", "1,2,3", "60"});
  // The accepted OK left its result in the dialog, so it is put back before the dialog is shown
  // again.
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  Find<QPushButton>(dialog, "ButtonOK")->click();
  EXPECT_EQ(boxes.Messages(), QStringList{QString::fromUtf8("'1,2,3' não é um número válido")});
  // A refusal leaves the dialog open, so the user can correct the text and try again.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_DOUBLE_EQ(chart.ChartFile()->TimeRange().Min, time.Min);

  // Cancel changes nothing.
  Find<QPushButton>(dialog, "ButtonCancel")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_DOUBLE_EQ(chart.ChartFile()->TimeRange().Min, time.Min);
}

// The dialog takes back what it wrote itself, on either chart window and whatever the user's locale
// (the window tests run under pt_BR.UTF-8 as well): OK on the pre-filled boxes keeps the view, and the
// limit spins step by 1.
TEST(ZoomRangeDialog, OkOnThePrefilledLimitsKeepsTheViewOfEitherChartWindow) {
  struct Case {
    HistoryFixture::Format format;
    const char* window;
    // Raw values are scaled by the pen's two decimals, so 1234 stands for 12.34. The view then
    // reaches 1.234 beyond the data at both ends, from -1.234 to 13.574.
    std::vector<int16_t> raws;  // 2 decimals
    // The first two are the texts FormShow must write, the last two the same boxes after one click
    // down and one click up.
    const char *low, *high, *lowDown, *highUp;
  };
  const Case cases[] = {
      {HistoryFixture::kCurrent, "ostrevia::TFormFile", {0, 1234}, "-1,234", "13,574", "-2,234", "14,574"},
      {HistoryFixture::kLegacy, "ostrevia::TFormFileOld", {0, 1234}, "-1,234", "13,574", "-2,234", "14,574"},
      // A flat record: an axis of whole numbers, written without decimals.
      {HistoryFixture::kCurrent, "ostrevia::TFormFile", {2500, 2500}, "23", "27", "22", "28"},
      {HistoryFixture::kLegacy, "ostrevia::TFormFileOld", {2500, 2500}, "23", "27", "22", "28"},
  };
  for (const Case& c : cases) {
    // The trace names the window class and low limit, since the same checks run for each case.
    SCOPED_TRACE(std::string(c.window) + " " + c.low);
    fixture::ScratchFolder scratch;
    HistoryFixture file(c.format);
    fixture::FixturePen pen;
    pen.tag = "A";
    pen.decimals = 2;
    file.Pen(1, pen);
    for (size_t k = 0; k < c.raws.size(); ++k) file.Sample(At(10, static_cast<int>(k), 0), {c.raws[k]});
    file.WriteTo(scratch.File("r.hst"));
    viewing_test::FakeHost host;
    std::unique_ptr<QWidget> window(OpenHistoryWindow(host, scratch.File("r.hst")));
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Confirms that the file format led to the expected window class, so a case cannot pass on the
    // other kind of window.
    EXPECT_STREQ(window->metaObject()->className(), c.window);
    auto& chart = static_cast<HistoryChartForm&>(*window);
    // Taken before the dialog is used, as the view that OK on untouched boxes has to reproduce.
    const AxisRange value = chart.ChartFile()->ValueRange();

    ScopedMessageBoxes boxes;
    TFormRange dialog;
    dialog.SetTarget(&chart);
    dialog.FormShow();
    EXPECT_EQ(dialog.Texts().LowLimit, c.low);
    EXPECT_EQ(dialog.Texts().HighLimit, c.high);
    dialog.show();
    Find<QPushButton>(dialog, "ButtonOK")->click();
    // The texts carry a decimal comma the dialog wrote itself. An empty list shows that OK could
    // read them back without complaint.
    EXPECT_EQ(boxes.Messages(), QStringList{});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Compared as 32-bit floats, because the limits have gone through text and back and need not
    // match to the last bit of a double.
    EXPECT_FLOAT_EQ(chart.ChartFile()->ValueRange().Min, value.Min);
    EXPECT_FLOAT_EQ(chart.ChartFile()->ValueRange().Max, value.Max);

    // Filling the boxes again reads the axes that OK has just set, so the spins start from the
    // accepted view.
    dialog.FormShow();
    Find<QToolButton>(dialog, "CSpinLowLimitDown")->click();
    Find<QToolButton>(dialog, "CSpinHighLimitUp")->click();
    EXPECT_EQ(dialog.Texts().LowLimit, c.lowDown);
    EXPECT_EQ(dialog.Texts().HighLimit, c.highUp);
    dialog.hide();
  }
}

TEST(ZoomRangeDialog, ShowForRunsModallyOverTheTarget) {
  MonitoringTarget target;
  TFormRange dialog;
  // ShowFor blocks until the dialog closes, so the closing has to be queued beforehand. The timer
  // fires once the dialog's own event loop runs; without it the call would wait for a user.
  QTimer::singleShot(0, &dialog, [&] {
    // By the time the loop runs the boxes must already be filled from the target.
    EXPECT_EQ(dialog.Texts().InitialTime, "10:00:00");
    dialog.reject();
  });
  EXPECT_EQ(dialog.ShowFor(&target), QDialog::Rejected);
  EXPECT_EQ(dialog.Target(), &target);
  // The flag is cleared by the time axis hook, so its old value shows that a rejected dialog did
  // not call it.
  EXPECT_TRUE(target.autoScale);
}

TEST(ZoomRangeDialog, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  // The highest index used below is 188, so 200 entries leave room for all of them; the rest stay
  // empty.
  std::vector<std::string> lines(200, "");
  const std::pair<int, const char*> given[] = {{181, "Zoom range"}, {182, "Acquisitions:"}, {183, "Start:"},
                                               {184, "End:"},       {185, "Values:"},       {186, "Scale:"},
                                               {187, "From:"},      {188, "to:"},           {104, "&Ok"},
                                               {105, "&Cancel"},    {33, "&Help"}};
  for (const auto& [line, text] : given) lines[line] = text;
  fixture::WriteTranslation(scratch.File("Language.trl"), lines);
  // The translation is shared by the whole program and must be loaded before the dialog is
  // constructed, which is when the dialog takes its texts.
  ASSERT_TRUE(ProgramTranslation().Load(scratch.File("Language.trl")));
  TFormRange dialog;
  // Cleared before the checks, so they prove that the dialog keeps its own texts, and so that
  // later tests in this process do not inherit the English ones.
  ProgramTranslation().Clear();
  EXPECT_EQ(dialog.windowTitle(), "Zoom range");
  // LabelScale is translated like the others, although the dialog keeps it hidden.
  const std::pair<const char*, const char*> expected[] = {
      {"LabelAcquisitions", "Acquisitions:"}, {"LabelInitial", "Start:"}, {"LabelFinish", "End:"},
      {"LabelValues", "Values:"}, {"LabelScale", "Scale:"}, {"LabelLow", "From:"}, {"LabelHigh", "to:"}};
  for (const auto& [name, text] : expected) EXPECT_EQ(Find<QLabel>(dialog, name)->text(), text) << name;
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonOK")->text(), "&Ok");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonCancel")->text(), "&Cancel");
  EXPECT_EQ(Find<QPushButton>(dialog, "ButtonHelp")->text(), "&Help");
}

}  // namespace
}  // namespace ostrevia
