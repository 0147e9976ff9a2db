// The history chart windows offscreen: opening a current-format file in TFormFile and a legacy file or a
// combined record in TFormFileOld, panels, series, axes, foot, the cursor read-out, check boxes,
// colours, the pen menu, the failure paths, the zoom steps and the rectangle zoom, the preferences and
// the translation.
#include "viewing/history_chart_form.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QIcon>
#include <QImage>
#include <QTableWidget>
#include <QWheelEvent>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ole_datetime.h"
#include "base/translation.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/qt_colour.h"
#include "ui/value_panel.h"
#include "viewing/history_host.h"
#include "viewing/history_test_support.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using viewing_test::FakeHost;

// OLE dates count days as a double, so one second is 1/86400. The fixed day 30/12/2026 is what the
// expected foot and cursor texts below spell out.
double At(int h, int m, int s, int ms = 0) { return OleDate(2026, 12, 30, h, m, s, ms); }

// Samples are given as raw integers and the decimals place the point: with the default of one
// decimal, raw 250 is the value 25.0. The multiplier matters for the choice of the base pen, where
// the smallest one wins.
FixturePen PenOf(const std::string& tag, const std::string& unit, uint8_t decimals = 1, int16_t multiplier = 1) {
  FixturePen pen;
  pen.tag = tag;
  pen.unit = unit;
  pen.decimals = decimals;
  pen.multiplier = multiplier;
  return pen;
}

// Eight pens and the two constant lines, every value 25.0, one sample a minute from 10:00:00.
HistoryFixture FlatTenSlots() {
  // Eleven samples, k = 0 to 10, make the record span 10:00:00 to 10:10:00. The tests rely on
  // those two ends for the time axis and the foot.
  HistoryFixture file;
  file.Title("Forno 3");
  // The literal is split because a hex escape takes in as many hex digits as follow: written as
  // one literal, the C would become part of the escape.
  for (int slot = 1; slot <= 10; ++slot) file.Pen(slot, PenOf("T" + std::to_string(slot), "\xB0" "C"));  // "°C" on disk
  for (int k = 0; k <= 10; ++k) file.Sample(At(10, k, 0), {250, 250, 250, 250, 250, 250, 250, 250, 250, 250});
  return file;
}

// Owns the window for the length of a test. The cast in form() is unchecked and relies on
// OpenHistoryWindow making a HistoryChartForm; a null widget gives a null form, so tests assert on
// the widget before they dereference it.
struct Opened {
  std::unique_ptr<QWidget> widget;
  HistoryChartForm* form() const { return static_cast<HistoryChartForm*>(widget.get()); }
};

// With WA_DeleteOnClose left on, close() would delete a widget that the unique_ptr deletes again.
// Clearing it also keeps the form readable after close(). A refused opening returns null, hence
// the check.
Opened OpenFile(FakeHost& host, const std::string& path) {
  QWidget* window = OpenHistoryWindow(host, path);
  if (window) window->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
  return {std::unique_ptr<QWidget>(window)};
}

// Adds up the Visible flags as 0 or 1 and ignores the number of points, so a chart without data
// can still report shown series: an untouched window gives 20.
int ShownSeries(const ChartWidget& chart) {
  int shown = 0;
  for (int s = 0; s < chart.SeriesCount(); ++s) shown += chart.StyleOf(s).Visible;
  return shown;
}

// Slots 9 and 10 are constant lines: they are drawn as series but have no panel of their own,
// which is why ten series go with eight panels.
TEST(HistoryChartForm, OpensACurrentFileWithEightPanelsAndTenLines) {
  fixture::ScratchFolder scratch;
  const std::string path = scratch.File("forno.hst");
  FlatTenSlots().WriteTo(path);
  FakeHost host;
  // The colour is stored as 0x00BBGGRR with red in the low byte: 0x00C0FFEE has red EE, green FF
  // and blue C0, the order in which the QColor below is written.
  host.preferences.ChartColor = 0x00C0FFEE;
  const Opened opened = OpenFile(host, path);
  ASSERT_NE(opened.widget, nullptr);
  HistoryChartForm& form = *opened.form();

  EXPECT_STREQ(form.metaObject()->className(), "ostrevia::TFormFile");
  EXPECT_EQ(form.objectName(), "FormFile");
  EXPECT_EQ(form.windowTitle().toStdString(), path);
  EXPECT_EQ(host.count, 1);
  EXPECT_FALSE(form.SixteenPanels());
  ChartWidget& chart = *form.ChartFile();
  EXPECT_EQ(chart.objectName(), "ChartFile");
  EXPECT_EQ(chart.SeriesCount(), 20);
  EXPECT_EQ(chart.StyleOf(19).Title, "Pena 20");
  // The chart has 20 series from the start; the loading leaves visible those whose slots hold
  // samples, here slots 1 to 10.
  EXPECT_EQ(ShownSeries(chart), 10);
  EXPECT_EQ(chart.PointCount(0), 11);
  EXPECT_EQ(chart.PointCount(9), 11);
  // Flat 25.0: two either side.
  EXPECT_DOUBLE_EQ(chart.ValueRange().Min, 23.0);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Max, 27.0);
  EXPECT_DOUBLE_EQ(chart.TimeRange().Min, At(10, 0, 0));
  EXPECT_DOUBLE_EQ(chart.TimeRange().Max, At(10, 10, 0));
  EXPECT_EQ(chart.Title(), "Forno 3");
  EXPECT_EQ(chart.Foot(), QString::fromUtf8("1ª aq.: 30/12/2026 10:00:00   Última aq.: 30/12/2026 10:10:00"));
  EXPECT_EQ(chart.axisRect()->backgroundBrush().color(), QColor(0xEE, 0xFF, 0xC0));

  // The window has to be shown before the loop, since isVisible() is false for a child of a hidden
  // window, whatever the child's own state.
  form.show();
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    ValuePanel* panel = form.Panel(n);
    EXPECT_EQ(panel->isVisible(), n <= 8);
    EXPECT_EQ(panel->valueLabel()->text(), "----");
    EXPECT_EQ(panel->showCheckBox()->isChecked(), n <= 8);
    EXPECT_EQ(panel->showCheckBox()->isEnabled(), n <= 8);
    if (n <= 8) {
      EXPECT_EQ(panel->tagLabel()->text().toStdString(), "T" + std::to_string(n));
      EXPECT_EQ(panel->unitLabel()->text(), QString::fromUtf8("°C"));
      // Panel numbers are 1-based, while layout colours and series are 0-based, so panel n pairs
      // with index n - 1.
      EXPECT_EQ(panel->valueColour(), LayoutOf(HistoryChartKind::Current).colours[n - 1]);
      EXPECT_EQ(form.PanelDecimals(n), 1);
    }
  }
  // The progress window: its caption, a line per slot, hidden at the end.
  EXPECT_EQ(host.progress.captions, std::vector<std::string>{"Arquivo gráfico"});
  // front() on an empty vector is undefined, so this has to be a fatal assertion.
  ASSERT_FALSE(host.progress.texts.empty());
  EXPECT_EQ(host.progress.texts.front(), "Carregando dados do Canal 1 no gráfico");
  EXPECT_FALSE(host.progress.shown);

  // Closing takes the window off the host's count and releases the record. The widget itself lives
  // on in the unique_ptr, so form may still be used on the lines below.
  opened.widget->close();
  EXPECT_EQ(host.count, 0);
  EXPECT_EQ(host.closed, 1);
  EXPECT_EQ(form.Record(), nullptr);  // freed with the closing
}

// The order of the calls matters in this test: several expectations check that a read-out left the
// labels as the previous one had set them.
TEST(HistoryChartForm, CursorReadOutPlotsAtTheWholeSecondAndShowsTheTenths) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  // The pens differ in decimals and multiplier: raw 1234 with two decimals is 12.34 in slot 1, raw
  // 10 with none is 10 in slot 2, and raw 5 with one is 0.5 in slot 3.
  file.Pen(1, PenOf("A", "bar", 2, 2)).Pen(2, PenOf("B", "m", 0, 1)).Pen(3, PenOf("C", "s", 1, 1));
  // Raw -9999 marks a missing sample. It leaves slot 3 with two points, so its point 0 is the
  // sample of the second row.
  file.Sample(At(10, 0, 0, 750), {1234, 10, -9999})
      .Sample(At(10, 0, 1, 200), {1300, 11, 5})
      .Sample(At(10, 0, 5, 0), {1400, 12, 6});
  file.WriteTo(scratch.File("a.hst"));
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("a.hst"));
  ASSERT_NE(opened.widget, nullptr);
  HistoryChartForm& form = *opened.form();
  ChartWidget& chart = *form.ChartFile();
  EXPECT_DOUBLE_EQ(chart.PointTime(0, 0), At(10, 0, 0));  // 10:00:00.750 at 10:00:00
  EXPECT_EQ(chart.PointCount(2), 2);                       // the missing sample is not plotted
  // Slot 2 has the smallest multiplier, and slot 3 ties with it as the last shown slot.
  EXPECT_EQ(form.BasePen(), 2);

  // The second sample, taken at 10:00:01.200, is plotted at 10:00:01 and so lies before the cursor
  // at 10:00:01.760. The label cuts the fraction to .7 and does not round it to .8.
  form.ReadOut(At(10, 0, 1, 760));
  EXPECT_EQ(form.LabelDateTimeAquisition()->text().toStdString(), "Data: 30/12/2026 10:00:01.7");
  EXPECT_EQ(form.Panel(1)->valueLabel()->text(), "13.00");
  EXPECT_EQ(form.Panel(2)->valueLabel()->text(), "11");
  EXPECT_EQ(form.Panel(3)->valueLabel()->text(), "0.5");
  EXPECT_EQ(form.LabelNumberAquisition()->text().toStdString(), "Nº Intervalo Base: 0");  // slot 3's first point

  // The cursor lies between the points at 10:00:01 and 10:00:05, so raw 1300 is still the one
  // read.
  form.ReadOut(At(10, 0, 3, 0));  // between samples: the one before
  EXPECT_EQ(form.Panel(1)->valueLabel()->text(), "13.00");
  // Past the last point no pen is read, and the panel keeps 13.00 from the call before; the 14.00
  // of the last sample appears once the cursor is exactly on it.
  form.ReadOut(At(10, 0, 5, 300));  // after the last sample: nothing changes for the pens
  EXPECT_EQ(form.Panel(1)->valueLabel()->text(), "13.00");
  form.ReadOut(At(10, 0, 5, 0));  // on it
  EXPECT_EQ(form.Panel(1)->valueLabel()->text(), "14.00");
  // The sample at 10:00:05 is the third row of the file but the second plotted point of slot 3,
  // hence index 1.
  EXPECT_EQ(form.LabelNumberAquisition()->text().toStdString(), "Nº Intervalo Base: 1");

  // Left of the first sample: the values stay, the date follows the cursor.
  form.ReadOut(At(9, 59, 0));
  EXPECT_EQ(form.Panel(1)->valueLabel()->text(), "14.00");
  EXPECT_EQ(form.Panel(2)->valueLabel()->text(), "12");
  EXPECT_EQ(form.LabelDateTimeAquisition()->text().toStdString(), "Data: 30/12/2026 09:59:00.0");
  // Time 0 stands for no time under the cursor: the label shows question marks in place of a date.
  form.ReadOut(0);
  EXPECT_EQ(form.LabelDateTimeAquisition()->text().toStdString(), "Data: ???");

  // Hiding a pen: its series goes, its value is "----" and is no longer read; the base pen still
  // counts samples at exactly the cursor's second.
  form.Panel(3)->showCheckBox()->click();
  EXPECT_FALSE(chart.StyleOf(2).Visible);
  EXPECT_EQ(form.Panel(3)->valueLabel()->text(), "----");
  // Slot 3 remains the base pen while hidden. Its point at 10:00:01 has index 0, so the interval
  // label is still filled although the panel is no longer read.
  form.ReadOut(At(10, 0, 1, 100));
  EXPECT_EQ(form.Panel(3)->valueLabel()->text(), "----");
  EXPECT_EQ(form.LabelNumberAquisition()->text().toStdString(), "Nº Intervalo Base: 0");
  form.Panel(3)->showCheckBox()->click();
  EXPECT_TRUE(chart.StyleOf(2).Visible);
}

// Three numberings meet here: PenCommand() and Panel() take 1-based panel numbers, while the
// host's menu entries and the chart's series are 0-based. With eight panels, panel n shows slot n.
TEST(HistoryChartForm, PenColourAndPenMenuAddressThePanelsSlot) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  file.Pen(1, PenOf("Alfa", "u")).Pen(3, PenOf("Gama", "u"));
  // The middle number is a place holder for slot 2, for which no pen is set up; the slot ends up
  // without samples.
  file.Sample(At(10, 0, 0), {1, 0, 3}).Sample(At(10, 0, 1), {2, 0, 4});
  file.WriteTo(scratch.File("p.hst"));
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("p.hst"));
  HistoryChartForm& form = *opened.form();

  // Called directly, so the test does not depend on a window system activating the window. It
  // tells the host which file is linked and fills the pen menu.
  form.FormActivate();
  EXPECT_EQ(host.linked, std::vector<std::string>{scratch.File("p.hst")});
  EXPECT_TRUE(host.penMenu[0].Shown);
  EXPECT_EQ(host.penMenu[0].Caption, "Alfa");
  EXPECT_FALSE(host.penMenu[1].Shown);  // slot 2 has no samples: its box is disabled
  EXPECT_TRUE(host.penMenu[2].Shown);
  EXPECT_EQ(host.penMenu[2].Caption, "Gama");
  for (int n = 4; n <= 16; ++n) EXPECT_FALSE(host.penMenu[n - 1].Shown) << n;

  // The fake host gives this answer when it is asked for a colour. The question carries the pen's
  // present colour, recorded in asked, and the answer has to reach both the series and the panel.
  host.answer = 0x00123456;
  form.PenCommand(3);
  EXPECT_EQ(host.asked, std::vector<TColor>{LayoutOf(HistoryChartKind::Current).colours[2]});
  EXPECT_EQ(form.ChartFile()->StyleOf(2).Colour, 0x00123456u);
  EXPECT_EQ(form.Panel(3)->valueColour(), 0x00123456u);
  host.answer.reset();  // a cancel changes nothing
  // A double click on a panel takes the same route as the pen menu: the host is asked a second
  // time, and with no answer the first pen keeps its layout colour.
  emit form.Panel(1)->doubleClicked(1);
  EXPECT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(form.ChartFile()->StyleOf(0).Colour, LayoutOf(HistoryChartKind::Current).colours[0]);
}

// A file that cannot be read still gives a window. It has to be counted with the host like a
// loaded one, or the count would go wrong when it is closed.
TEST(HistoryChartForm, ARejectedFileLeavesAnEmptyWindowCountedOnce) {
  fixture::ScratchFolder scratch;
  // A current-format header with an interval of 25 hours.
  HistoryFixture bad;
  bad.Interval(25, 0, 0).Pen(1, PenOf("A", "u"));
  bad.WriteTo(scratch.File("lixo.hst"));
  // Gathers the texts of the message boxes raised in its scope, so that the test can count and
  // compare them.
  ScopedMessageBoxes boxes;
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("lixo.hst"));
  ASSERT_NE(opened.widget, nullptr);
  EXPECT_EQ(host.count, 1);
  ASSERT_EQ(boxes.Messages().size(), 1);
  EXPECT_TRUE(boxes.Messages()[0].startsWith(QString::fromUtf8("Formato de Histórico inválido")));
  // In a loaded chart the series without samples are hidden; here the loading stopped before that
  // step, so the 20 series are still visible and have no points.
  EXPECT_EQ(ShownSeries(*opened.form()->ChartFile()), 20);  // untouched design state
  EXPECT_EQ(opened.form()->ChartFile()->PointCount(0), 0);
  // The progress window has to be hidden on the failure path too, not just after a complete load.
  EXPECT_FALSE(host.progress.shown);
  opened.widget->close();
  EXPECT_EQ(host.count, 0);

  // A file that is not there: the reader's message names the reason.
  boxes.Clear();
  // The messages were cleared just before, so the count of one below belongs to this opening
  // alone.
  const Opened missing = OpenFile(host, scratch.File("nada.hst"));
  ASSERT_NE(missing.widget, nullptr);
  ASSERT_EQ(boxes.Messages().size(), 1);
  // The system's own reason, in the user's language (the window tests run under pt_BR.UTF-8 as well).
  const QString noSuchFile = QString::fromLocal8Bit(std::strerror(ENOENT));
  EXPECT_TRUE(boxes.Messages()[0].contains(noSuchFile)) << boxes.Messages()[0].toStdString();
  missing.widget->close();

  // A FIFO given as a history file: its own reason, not a left-over one.
  boxes.Clear();
  // No process opens the writing end of this FIFO. A plain blocking open for reading would wait
  // here for ever, so the file's kind has to be found out before its contents are read.
  ASSERT_EQ(::mkfifo(scratch.File("fila.hst").c_str(), 0600), 0);
  const Opened fifo = OpenFile(host, scratch.File("fila.hst"));
  ASSERT_NE(fifo.widget, nullptr);
  ASSERT_EQ(boxes.Messages().size(), 1);
  EXPECT_TRUE(boxes.Messages()[0].contains(QString::fromUtf8("não é um arquivo comum (é um FIFO)")))
      << boxes.Messages()[0].toStdString();
  // The case before left the reason for a missing file behind; this message must not carry it.
  EXPECT_FALSE(boxes.Messages()[0].contains(noSuchFile));
}

TEST(HistoryChartForm, ADamagedFileSaysWhereAndShowsTheSamplesBeforeIt) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  file.Pen(1, PenOf("A", "u", 0));
  // The third time stamp goes back a year to 29 February, which its corrected year does not have.
  file.Sample(OleDate(2025, 3, 1, 10, 0, 0), {1})
      .Sample(OleDate(2025, 3, 1, 10, 0, 5), {2})
      .Sample(OleDate(2024, 2, 29, 10, 0, 10), {3});
  file.WriteTo(scratch.File("d.hst"));
  ScopedMessageBoxes boxes;
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("d.hst"));
  // Damage in the samples is milder than a bad header: the user gets one message, but the window
  // opens, is counted and keeps what was read.
  ASSERT_NE(opened.widget, nullptr);
  ASSERT_EQ(boxes.Messages().size(), 1);
  EXPECT_TRUE(boxes.Messages()[0].contains(QString::fromUtf8("danificado"))) << boxes.Messages()[0].toStdString();
  // The two samples before the bad time stamp are plotted; the third, where the reading stopped,
  // is not.
  EXPECT_EQ(opened.form()->ChartFile()->PointCount(0), 2);
  EXPECT_EQ(host.count, 1);
}

// Both samples are missing marks, so the pen has times but no value from which a range could be
// taken. An axis with equal ends could not be drawn.
TEST(HistoryChartForm, ARecordWithoutAPlottableSampleGetsASaneValueAxis) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  file.Pen(1, PenOf("A", "u"));
  file.Sample(At(10, 0, 0), {-9999}).Sample(At(10, 0, 10), {-9999});
  file.WriteTo(scratch.File("vazio.hst"));
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("vazio.hst"));
  ASSERT_NE(opened.widget, nullptr);
  ChartWidget& chart = *opened.form()->ChartFile();
  // With nothing to measure, the axis runs two either side of zero, the same margin that the flat
  // 25.0 gets in 23.0 to 27.0.
  EXPECT_DOUBLE_EQ(chart.ValueRange().Min, -2);
  EXPECT_DOUBLE_EQ(chart.ValueRange().Max, 2);
  EXPECT_LT(chart.TimeRange().Min, chart.TimeRange().Max);
  opened.form()->ReadOut(At(10, 0, 5));  // no point: nothing to read, nothing breaks
  // Going back to 100 % sets the ranges anew, so it must cope with the missing values just as the
  // opening did.
  opened.form()->Zoom100();
  EXPECT_LT(chart.ValueRange().Min, chart.ValueRange().Max);
}

// A record of the given number of slot arrays, with three samples a second apart in the first
// pens. The value s * 10 + i tells slot and sample apart: 111 is slot 12 (s = 11), sample 1. The
// number of pens must not exceed the number of arrays, since both index the same counts.
std::unique_ptr<Device> CombinedRecord(int pens, int arrays = 16) {
  auto record = std::make_unique<Device>();
  std::vector<uint32_t> counts(arrays, 0);
  for (int s = 0; s < pens; ++s) counts[s] = 3;
  AllocateStorage(*record, counts, false);
  // Fixes the number of slot arrays at the requested one, whatever the allocation made. The size
  // matters: a legacy window refuses a record with fewer than sixteen.
  record->Values.resize(arrays);
  record->Times.resize(arrays);
  for (int s = 0; s < pens; ++s) {
    record->Tag[s] = "P" + std::to_string(s + 1);
    record->Multiplier[s] = 1;
    for (int i = 0; i < 3; ++i) {
      record->Values[s][i] = static_cast<float>(s * 10 + i);
      record->Times[s][i] = At(12, 0, i);
    }
  }
  // The ends of the record are separate fields that do not follow from filling the times, so they
  // are set to match samples 0 and 2.
  record->FirstTime = At(12, 0, 0);
  record->LastTime = At(12, 0, 2);
  return record;
}

TEST(HistoryChartForm, ACombinedRecordOfTwelvePensShowsSixteenPanelsInTFormFileOld) {
  FakeHost host;
  HistoryChartSource source;
  // The origin decides the window class: a combination opens in TFormFileOld, while a collected
  // record opens in TFormFile.
  source.origin = HistoryChartSource::Origin::Combination;
  source.Record = CombinedRecord(12);
  source.Caption = "Sobreposição 1";
  // The source holds its record in a unique_ptr, so it can be moved but not copied; ownership of
  // the record passes on with it.
  std::unique_ptr<QWidget> window(OpenHistoryWindow(host, std::move(source)));
  ASSERT_NE(window, nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  auto& form = *static_cast<HistoryChartForm*>(window.get());
  EXPECT_STREQ(form.metaObject()->className(), "ostrevia::TFormFileOld");
  EXPECT_EQ(form.objectName(), "FormFileOld");
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Sobreposição 1"));
  EXPECT_EQ(form.ChartFile()->SeriesCount(), 16);
  EXPECT_EQ(form.ChartFile()->StyleOf(15).Colour, LayoutOf(HistoryChartKind::Legacy).colours[15]);
  EXPECT_TRUE(form.SixteenPanels());
  form.show();
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    ValuePanel* panel = form.Panel(n);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->tagLabel()->text().toStdString(), n <= 12 ? "P" + std::to_string(n) : "");
    EXPECT_EQ(panel->valueLabel()->text(), "----");
    EXPECT_EQ(panel->showCheckBox()->isEnabled(), n <= 12);
    EXPECT_EQ(form.ChartFile()->StyleOf(n - 1).Visible, n <= 12);
  }
  // Sixteen panels: the read-out reaches slot 12 (panel 12), the base pen is the last shown slot.
  EXPECT_EQ(form.BasePen(), 11);
  form.ReadOut(At(12, 0, 1));
  // Slot 12, second sample: 11 * 10 + 1 = 111, shown without decimals.
  EXPECT_EQ(form.Panel(12)->valueLabel()->text(), "111");
}

TEST(HistoryChartForm, EveryPenWithSamplesGetsItsPanelReadOutAndPenMenuItem) {
  // Pens past the first eight panels: 9 to 11 pens of a combination (TFormFileOld, slot k in panel k),
  // and a current-format file whose slot 11 (past the constant lines 9 and 10) is panel 9.
  fixture::ScratchFolder scratch;
  const std::string path = scratch.File("onze.hst");
  {
    HistoryFixture file;
    for (int slot = 1; slot <= 11; ++slot) file.Pen(slot, PenOf("P" + std::to_string(slot), "u", 0));
    for (int i = 0; i < 3; ++i) {
      std::vector<int16_t> raws;
      // The same formula as in CombinedRecord(), with pens without decimals, so one expected value
      // serves the file and the combinations alike.
      for (int slot = 1; slot <= 11; ++slot) raws.push_back(static_cast<int16_t>((slot - 1) * 10 + i));
      file.Sample(At(12, 0, i), {raws[0], raws[1], raws[2], raws[3], raws[4], raws[5], raws[6], raws[7], raws[8],
                                 raws[9], raws[10]});
    }
    file.WriteTo(path);
  }
  // Panels are 1-based and slots 0-based. In a combination the ninth pen is slot index 8 on panel
  // 9; in the current-format file slot 11 has index 10 but also lands on panel 9, because slots 9
  // and 10 have no panel there.
  const struct Case {
    const char* name;
    int combinedPens;  // 0: the current-format file
    int lastPanel;     // the panel of the last pen
    int lastSlot;      // its slot (0-based)
  } cases[] = {{"9 combined pens", 9, 9, 8},
               {"10 combined pens", 10, 10, 9},
               {"11 combined pens", 11, 11, 10},
               {"a current-format file with slot 11", 0, 9, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    std::unique_ptr<QWidget> window;
    if (c.combinedPens) {
      HistoryChartSource source;
      source.origin = HistoryChartSource::Origin::Combination;
      source.Record = CombinedRecord(c.combinedPens);
      source.Caption = "Junção";
      window.reset(OpenHistoryWindow(host, std::move(source)));
    } else {
      window.reset(OpenHistoryWindow(host, path));
    }
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto& form = *static_cast<HistoryChartForm*>(window.get());
    // Nine pens are already enough to switch from eight panels to sixteen, and then the panels
    // beyond the pens are visible too.
    EXPECT_TRUE(form.SixteenPanels());
    form.show();
    for (int n = 1; n <= 16; ++n) EXPECT_TRUE(form.Panel(n)->isVisible()) << n;
    ValuePanel* last = form.Panel(c.lastPanel);
    EXPECT_EQ(last->tagLabel()->text().toStdString(), "P" + std::to_string(c.lastSlot + 1));
    EXPECT_TRUE(last->showCheckBox()->isEnabled());
    EXPECT_TRUE(last->showCheckBox()->isChecked());
    // The panel after the last pen is visible but its slot holds no samples, so its box must be
    // disabled.
    EXPECT_FALSE(form.Panel(c.lastPanel + 1)->showCheckBox()->isEnabled());
    // Its value under the cursor, its pen menu item and its column of the A/B read-out.
    form.ReadOut(At(12, 0, 1));
    // For slot index 10 at 12:00:01 this is 10 * 10 + 1 = 101.
    EXPECT_EQ(last->valueLabel()->text().toStdString(), std::to_string(c.lastSlot * 10 + 1));
    form.FormActivate();
    // The pen menu goes by panel and not by slot: slot 11 of the current-format file is entry 8,
    // under the caption P11.
    EXPECT_TRUE(host.penMenu[c.lastPanel - 1].Shown);
    EXPECT_EQ(host.penMenu[c.lastPanel - 1].Caption, "P" + std::to_string(c.lastSlot + 1));
    form.SetCursor(0, At(12, 0, 1));
    // The column is counted from the end, because the test fixes no exact number of columns, just
    // a minimum; the pen with the highest slot is expected to come last.
    const int columns = form.GridCursors()->columnCount();
    ASSERT_GE(columns, c.lastPanel);
    // A header carries the unit in brackets when the pen has one. The combined records set no
    // units, so theirs is the bare tag.
    EXPECT_EQ(form.GridCursors()->horizontalHeaderItem(columns - 1)->text().toStdString(),
              "P" + std::to_string(c.lastSlot + 1) + (c.combinedPens ? "" : " (u)"));
    EXPECT_EQ(form.GridCursors()->item(0, columns - 1)->text().toStdString(), std::to_string(c.lastSlot * 10 + 1));
  }
}

TEST(HistoryChartForm, ARecordTheWindowCannotShowClosesIt) {
  // A legacy window looks in sixteen slots: a record with eight closes it again.
  FakeHost host;
  HistoryChartSource combined;
  combined.origin = HistoryChartSource::Origin::Combination;
  combined.Record = CombinedRecord(4, 8);
  // The opening fails after the window was made and counted, so the window closes itself: null
  // comes back, the count returns to 0 and one closing is recorded.
  EXPECT_EQ(OpenHistoryWindow(host, std::move(combined)), nullptr);
  EXPECT_EQ(host.count, 0);
  EXPECT_EQ(host.closed, 1);
  EXPECT_FALSE(host.progress.shown);
}

TEST(HistoryChartForm, ACollectionIsCaptionedByItsNumberOrSaysWhyItFailed) {
  FakeHost host;
  // The caption number is the count after this window has been added, so one window already open
  // makes it 2.
  host.count = 1;  // one other chart window is open
  HistoryChartSource collected;
  collected.origin = HistoryChartSource::Origin::Collection;
  // Twenty slot arrays, as a collected record has, compared with sixteen in a combination.
  collected.Record = CombinedRecord(2, 20);
  std::unique_ptr<QWidget> window(OpenHistoryWindow(host, std::move(collected)));
  ASSERT_NE(window, nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_STREQ(window->metaObject()->className(), "ostrevia::TFormFile");
  EXPECT_EQ(window->windowTitle(), "Coleta  2");
  EXPECT_EQ(host.count, 2);

  // The second number is the link error left in the record. Result 3 adds its text to the message,
  // result 4 has none to add, and result 9 gives its own message although the link error is the
  // same 8 as in the first case.
  const struct {
    int result;
    int32_t linkError;
    const char* message;
  } failures[] = {
      {3, 8, "Erro na coleta!\nErro: Timeout"},
      {4, 0, "Não há aquisições para coletar!\nErro: "},
      {9, 8, "Relógio e Memórias não localizados!"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.message);
    ScopedMessageBoxes boxes;
    HistoryChartSource failed;
    failed.origin = HistoryChartSource::Origin::Collection;
    // A failed collection still passes a record, since the link error is read from it; it holds no
    // samples.
    failed.Record = std::make_unique<Device>();
    failed.Record->LastError = f.linkError;
    failed.CollectionResult = f.result;
    EXPECT_EQ(OpenHistoryWindow(host, std::move(failed)), nullptr);
    // Comparing the whole list also proves that no second box follows the first.
    EXPECT_EQ(boxes.Messages(), QStringList{QString::fromUtf8(f.message)});
    EXPECT_EQ(host.count, 2);  // counted and closed again
  }
}

// One pen without decimals rising from 0 to 100 in ten minutes, ten a minute, so that the axis
// ranges after a zoom can be worked out by hand.
class ZoomedChart : public testing::Test {
 protected:
  void SetUp() override {
    HistoryFixture file;
    file.Pen(1, PenOf("A", "u", 0));
    for (int k = 0; k <= 10; ++k) file.Sample(At(10, k, 0), {static_cast<int16_t>(k * 10)});
    file.WriteTo(scratch_.File("z.hst"));
    opened_ = OpenFile(host_, scratch_.File("z.hst"));
    // A fatal failure in SetUp() keeps the test body from running, so form() and chart() can
    // dereference without checks.
    ASSERT_NE(opened_.widget, nullptr);
  }
  HistoryChartForm& form() { return *opened_.form(); }
  ChartWidget& chart() { return *form().ChartFile(); }
  std::string TimeAxis() { return TimeToText(chart().TimeRange().Min) + "-" + TimeToText(chart().TimeRange().Max); }

  fixture::ScratchFolder scratch_;
  FakeHost host_;
  // Members are destroyed in reverse order: declared last, the window goes first, while the host
  // it was opened with still exists.
  Opened opened_;
};

TEST_F(ZoomedChart, StepsInAndOutAndBackTo100PercentWithTheFoot) {
  EXPECT_EQ(TimeAxis(), "10:00:00-10:10:00");
  // Zooming in cuts a tenth of the span at both ends: 600 s loses 60 s on either side and leaves
  // 480 s.
  form().ZoomIn();
  EXPECT_EQ(TimeAxis(), "10:01:00-10:09:00");
  EXPECT_EQ(chart().Foot(), QString::fromUtf8("1ª aq.: 30/12/2026 10:01:00   Última aq.: 30/12/2026 10:09:00"));
  // Zooming out adds a tenth of the present span at both ends: 48 s on 480 s gives 576 s, or
  // 10:00:12 to 10:09:48. In and out are therefore not inverse: 0.8 * 1.2 = 0.96.
  form().ZoomOut();
  EXPECT_EQ(TimeAxis(), "10:00:12-10:09:48");
  form().ZoomIn();
  form().ZoomIn();
  form().ZoomIn();
  // Returns to the record's own ends in one step, however many zooms came before; undoing them one
  // by one would not, as the steps do not cancel out.
  form().Zoom100();
  EXPECT_EQ(TimeAxis(), "10:00:00-10:10:00");
  EXPECT_EQ(chart().Foot(), QString::fromUtf8("1ª aq.: 30/12/2026 10:00:00   Última aq.: 30/12/2026 10:10:00"));
  // The values run from 0 to 100 and the axis leaves a tenth of that span free at both ends, hence
  // -10 and 110.
  EXPECT_FLOAT_EQ(chart().ValueRange().Min, -10);
  EXPECT_FLOAT_EQ(chart().ValueRange().Max, 110);
}

TEST_F(ZoomedChart, ARectangleZoomShowsTheTimesUnderTheMouseAndAnUndoGoesBackToTheData) {
  form().resize(800, 600);
  form().show();
  // The size takes effect once the pending events are handled, and the replot then lays out the
  // axes. Without both, the plot rectangle and the pixel-to-time mapping used below could be
  // stale.
  QApplication::processEvents();
  chart().replot();
  const QRect plot = chart().axisRect()->rect();
  // The drag runs to the right and downwards, from a quarter to half of the width. The direction
  // counts: the same drag to the left is the undo.
  const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, 10);
  const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() - 10);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(chart().mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&chart(), &event);
  };
  // Read before the drag, because the zoom changes which time lies under a pixel.
  const double startX = chart().TimeAt(from), endX = chart().TimeAt(to);
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_DOUBLE_EQ(form().ZoomStartX(), startX);
  EXPECT_DOUBLE_EQ(form().ZoomEndX(), endX);
  EXPECT_DOUBLE_EQ(chart().TimeRange().Min, startX);
  EXPECT_DOUBLE_EQ(chart().TimeRange().Max, endX);
  EXPECT_EQ(chart().Foot().toStdString(), "1ª aq.: " + DateToText(startX) + " " + TimeToText(startX) +
                                              "   Última aq.: " + DateToText(endX) + " " + TimeToText(endX));
  // A move without a button reads the cursor.
  const QPoint over = plot.topLeft() + QPoint(plot.width() / 3, plot.height() / 2);
  // A third of the width is still inside the record, so the pen has a sample at or before the
  // cursor to show.
  send(QEvent::MouseMove, over, Qt::NoButton);
  EXPECT_EQ(form().LabelDateTimeAquisition()->text().toStdString(), StatusDateText(form().Texts(), chart().TimeAt(over)));
  EXPECT_NE(form().Panel(1)->valueLabel()->text(), "----");
  // A drag to the left undoes: the whole record again.
  send(QEvent::MouseButtonPress, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, from, Qt::NoButton);
  EXPECT_EQ(TimeAxis(), "10:00:00-10:10:00");
}

TEST_F(ZoomedChart, TakesTheChartColoursOfThePreferences) {
  PreferenceState preferences;
  // Red is the low byte of a stored colour, so 0x000000FF is pure red and 0x0000FF00 pure green.
  preferences.ChartColor = 0x000000FF;
  preferences.GridColor = 0x0000FF00;
  form().ApplyChartPreferences(preferences);
  EXPECT_EQ(chart().axisRect()->backgroundBrush().color(), QColor(Qt::red));
  EXPECT_EQ(chart().xAxis->grid()->pen().color(), QColor(Qt::green));
  EXPECT_EQ(chart().yAxis->grid()->pen().color(), QColor(Qt::green));
}

TEST(HistoryChartForm, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  // A text is found by its index in this list; the entries filled in below are those whose results
  // the test looks at.
  std::vector<std::string> lines(260, "");
  lines[126] = "Date: --/--/----";
  lines[127] = "Date";
  lines[129] = "Base interval";
  lines[133] = "Chart file";
  lines[136] = "First";
  lines[137] = "Last";
  fixture::WriteTranslation(scratch.File("Language.trl"), lines);
  // The translation is shared by the whole process and has to be loaded before the window is
  // opened, which is when the form takes its texts.
  ASSERT_TRUE(ProgramTranslation().Load(scratch.File("Language.trl")));
  FlatTenSlots().WriteTo(scratch.File("t.hst"));
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("t.hst"));
  // Cleared before the first fatal assertion after the opening: an early return would otherwise
  // leave these texts in place for the tests that follow in the same process.
  ProgramTranslation().Clear();
  ASSERT_NE(opened.widget, nullptr);
  HistoryChartForm& form = *opened.form();
  // The form adds the colon itself; the translated text does not have one.
  EXPECT_EQ(form.LabelNumberAquisition()->text(), "Base interval:");
  EXPECT_EQ(form.LabelDateTimeAquisition()->text(), "Date: --/--/----");
  EXPECT_EQ(host.progress.captions, std::vector<std::string>{"Chart file"});
  EXPECT_EQ(form.ChartFile()->Foot(), "First: 30/12/2026 10:00:00   Last: 30/12/2026 10:10:00");
  // The shared translation is already cleared, yet the word Date still appears, so the form works
  // with the texts it took when it was opened.
  form.ReadOut(0);
  EXPECT_EQ(form.LabelDateTimeAquisition()->text(), "Date: ???");
}

TEST(HistoryChartForm, ALegacyFileOpensInTFormFileOld) {
  fixture::ScratchFolder scratch;
  // In the legacy format slots 9 and up are ordinary pens and not constant lines, so a ninth pen
  // needs a panel of its own.
  HistoryFixture file(HistoryFixture::kLegacy);
  for (int slot = 1; slot <= 9; ++slot) file.Pen(slot, PenOf("L" + std::to_string(slot), "u"));
  file.Sample(At(8, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9}).Sample(At(8, 0, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  file.WriteTo(scratch.File("velho.hst"));
  FakeHost host;
  const Opened opened = OpenFile(host, scratch.File("velho.hst"));
  ASSERT_NE(opened.widget, nullptr);
  HistoryChartForm& form = *opened.form();
  EXPECT_STREQ(form.metaObject()->className(), "ostrevia::TFormFileOld");
  // Slot 9 is a pen here, shown on panel 9: the window shows sixteen panels for it.
  EXPECT_TRUE(form.SixteenPanels());
  form.show();
  EXPECT_TRUE(form.Panel(9)->isVisible());
  EXPECT_EQ(form.Panel(9)->tagLabel()->text(), "L9");
  EXPECT_TRUE(form.Panel(9)->showCheckBox()->isChecked());
  EXPECT_EQ(ShownSeries(*form.ChartFile()), 9);
}

}  // namespace
}  // namespace ostrevia

namespace ostrevia {
namespace {

// Two pens sampled once a minute from 10:00:00 to 10:10:00: "A" (no decimals) k * 10 and "B" (one
// decimal) 100 - k at minute k; the window shown, so that pixels map to times.
class NavigatedChart : public testing::Test {
 protected:
  // Runs before each test and has to leave the window laid out, since AtTime() and the mouse
  // helpers turn times into pixels. B has no unit, which shows in its column header.
  void SetUp() override {
    HistoryFixture file;
    file.Pen(1, PenOf("A", "u", 0)).Pen(2, PenOf("B", "", 1));
    for (int k = 0; k <= 10; ++k)
      file.Sample(At(10, k, 0), {static_cast<int16_t>(k * 10), static_cast<int16_t>(1000 - 10 * k)});
    file.WriteTo(scratch_.File("n.hst"));
    opened_ = OpenFile(host_, scratch_.File("n.hst"));
    ASSERT_NE(opened_.widget, nullptr);
    form().resize(800, 600);
    form().show();
    QApplication::processEvents();
    chart().replot();
  }
  HistoryChartForm& form() { return *opened_.form(); }
  ChartWidget& chart() { return *form().ChartFile(); }
  // The cast cuts to a whole pixel, so the point lies up to one pixel before the time asked for.
  // Clicks are snapped to a sample afterwards, and exact comparisons use TimeAt() on the point
  // instead.
  QPoint AtTime(double t) const {
    ChartWidget& c = *opened_.form()->ChartFile();
    return QPoint(static_cast<int>(c.xAxis->coordToPixel(t)), c.axisRect()->center().y());
  }
  // Builds the expected foot from the present time axis; comparing it with the chart's own foot
  // shows up one that was not refreshed after a move.
  std::string Foot() {
    return FootText(form().Texts(), chart().TimeRange().Min, chart().TimeRange().Max);
  }
  // The held buttons are derived from the event: none on a release, otherwise the button passed
  // in. A move with NoButton therefore reports nothing held.
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(chart().mapToGlobal(at)), button, held, modifiers);
    QApplication::sendEvent(&chart(), &event);
  }
  // The move reports no button held, so the drag has to be recognised from the press that came
  // before it.
  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, button, from);
    Mouse(QEvent::MouseMove, Qt::NoButton, to);
    Mouse(QEvent::MouseButtonRelease, button, to);
  }
  void Click(QPoint at, Qt::KeyboardModifiers modifiers) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, at, modifiers);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at, modifiers);
  }
  // Qt gives the wheel angle in eighths of a degree: 120 is one notch of an ordinary mouse wheel,
  // and a positive angle zooms in here.
  void Wheel(QPoint at, int angle) {
    QWheelEvent event(QPointF(at), QPointF(chart().mapToGlobal(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart(), &event);
  }
  // Header first, then the three rows: the value at cursor A, the value at cursor B and the
  // difference. The items are dereferenced unchecked, so the column must exist.
  std::vector<std::string> Column(int c) {
    QTableWidget& grid = *form().GridCursors();
    std::vector<std::string> texts{grid.horizontalHeaderItem(c)->text().toStdString()};
    for (int row = 0; row < 3; ++row) texts.push_back(grid.item(row, c)->text().toStdString());
    return texts;
  }

  fixture::ScratchFolder scratch_;
  FakeHost host_;
  Opened opened_;
};

TEST_F(NavigatedChart, TheWheelAndTheMiddleButtonMoveTheTimeAxisAndTheFootFollows) {
  const QPoint at = AtTime(At(10, 2, 30));
  // The time at the whole pixel, which may differ slightly from 10:02:30; the wheel zooms about
  // this one.
  const double under = chart().TimeAt(at);
  Wheel(at, 120);
  // One notch shows 0.8 of the span: 600 s becomes 480 s. The factor 86400 turns days into
  // seconds.
  EXPECT_NEAR((chart().TimeRange().Max - chart().TimeRange().Min) * 86400, 480, 1e-6);
  // The time under the mouse stays where it is, so the left part shrinks by the same 0.8: about
  // 150 s before the mouse become 120 s, and the axis starts near 10:00:30.
  EXPECT_NEAR((chart().TimeRange().Min - (under - (under - At(10, 0, 0)) * 0.8)) * 86400, 0, 1e-4);
  EXPECT_EQ(chart().Foot().toStdString(), Foot());
  EXPECT_NE(Foot(), FootText(form().Texts(), At(10, 0, 0), At(10, 10, 0)));

  chart().replot();
  const AxisRange before = chart().TimeRange();
  const QPoint from = chart().axisRect()->center();
  Drag(Qt::MiddleButton, from, from - QPoint(100, 0));
  EXPECT_GT(chart().TimeRange().Min, before.Min);  // dragged left: later times
  // Panning shifts both ends alike, so the span left by the wheel is unchanged.
  EXPECT_NEAR((chart().TimeRange().Max - chart().TimeRange().Min) * 86400, 480, 1e-6);
  EXPECT_EQ(chart().Foot().toStdString(), Foot());

  // The left drag is still the rectangle zoom, to the times under the mouse.
  chart().replot();
  const QRect plot = chart().axisRect()->rect();
  const QPoint start = plot.topLeft() + QPoint(plot.width() / 4, 10);
  const QPoint end = plot.topLeft() + QPoint(plot.width() / 2, plot.height() - 10);
  // Taken before the drag, as the zoom moves the times under the pixels.
  const double startX = chart().TimeAt(start), endX = chart().TimeAt(end);
  Drag(Qt::LeftButton, start, end);
  EXPECT_DOUBLE_EQ(chart().TimeRange().Min, startX);
  EXPECT_DOUBLE_EQ(chart().TimeRange().Max, endX);
  EXPECT_EQ(chart().Foot().toStdString(), Foot());
  // And a drag to the left goes back to the whole record.
  Drag(Qt::LeftButton, end, start);
  // The undo goes to the whole record and not to the view before the rectangle, which the wheel
  // and the panning had already changed.
  EXPECT_DOUBLE_EQ(chart().TimeRange().Min, At(10, 0, 0));
  EXPECT_DOUBLE_EQ(chart().TimeRange().Max, At(10, 10, 0));
  // Drags without Ctrl must not set a cursor.
  EXPECT_FALSE(form().CursorTime(0) || form().CursorTime(1));
}

TEST_F(NavigatedChart, CtrlClicksSetTheCursorsAtTheNearestSamplesAndEscClearsThem) {
  EXPECT_FALSE(form().PanelCursors()->isVisible());
  // Kept to show that a click with Ctrl is not taken for a rectangle zoom or its undo.
  const AxisRange view = chart().TimeRange();
  // 10:02:10 is 10 s from the sample at 10:02:00 and 50 s from the next, so cursor A goes back to
  // 10:02:00; there pen A has 2 * 10 = 20.
  Click(AtTime(At(10, 2, 10)), Qt::ControlModifier);
  ASSERT_TRUE(form().CursorTime(0));
  EXPECT_DOUBLE_EQ(*form().CursorTime(0), At(10, 2, 0));
  EXPECT_FALSE(form().CursorTime(1));
  EXPECT_TRUE(form().PanelCursors()->isVisible());
  EXPECT_EQ(form().LabelCursorTimes()->text().toStdString(), "A: 30/12/2026 10:02:00   B: ----   Δt: ----");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A (u)", "20", "----", "----"}));

  // With Shift as well the click sets cursor B, and 10:06:50 is nearer to the following sample, so
  // this one moves forward to 10:07:00.
  Click(AtTime(At(10, 6, 50)), Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(form().CursorTime(1));
  EXPECT_DOUBLE_EQ(*form().CursorTime(1), At(10, 7, 0));
  EXPECT_EQ(form().LabelCursorTimes()->text().toStdString(),
            "A: 30/12/2026 10:02:00   B: 30/12/2026 10:07:00   Δt: 00:05:00");
  ASSERT_EQ(form().GridCursors()->columnCount(), 2);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A (u)", "20", "70", "50"}));
  // B is 100 - k: 98.0 at minute 2 and 93.0 at minute 7. The difference is the second value minus
  // the first, with the pen's own decimals.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"B", "98.0", "93.0", "-5.0"}));
  // Each column names its pen in the table's own text colour beside a swatch of the pen's colour, so
  // that a yellow or cyan pen stays readable.
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const QTableWidgetItem* header = form().GridCursors()->horizontalHeaderItem(c);
    EXPECT_FALSE(header->data(Qt::ForegroundRole).isValid());
    const QImage swatch = header->icon().pixmap(12, 12).toImage();
    ASSERT_FALSE(swatch.isNull());
    // The centre of the swatch is compared, away from whatever its edge looks like.
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), ToQColor(chart().StyleOf(c).Colour));
  }
  EXPECT_DOUBLE_EQ(*chart().MarkerTime(0), At(10, 2, 0));
  EXPECT_DOUBLE_EQ(*chart().MarkerTime(1), At(10, 7, 0));
  // The clicks zoomed nothing.
  EXPECT_EQ(chart().TimeRange().Min, view.Min);
  EXPECT_EQ(chart().TimeRange().Max, view.Max);
  // A pen hidden leaves the read-out; B set again before A gives a negative span.
  form().Panel(1)->showCheckBox()->click();
  ASSERT_EQ(form().GridCursors()->columnCount(), 1);
  // The columns close up when a pen is hidden, so index 0 now belongs to the second pen.
  EXPECT_EQ(Column(0)[0], "B");
  // SetCursor() snaps to a sample as a click does: 10:00:40 goes to 10:01:00, where B is 99.0.
  // Cursor A stays at 10:02:00, so the span is minus one minute and the difference 99.0 - 98.0 =
  // 1.0.
  form().SetCursor(1, At(10, 0, 40));
  EXPECT_EQ(form().LabelCursorTimes()->text().toStdString(),
            "A: 30/12/2026 10:02:00   B: 30/12/2026 10:01:00   Δt: -00:01:00");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"B", "98.0", "99.0", "1.0"}));

  // Esc goes to the chart, which has the focus after a click, and on to its window.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&chart(), &escape);
  EXPECT_FALSE(form().CursorTime(0) || form().CursorTime(1));
  EXPECT_FALSE(form().PanelCursors()->isVisible());
  // The chart keeps its own marker lines, so they have to be cleared along with the form's cursor
  // times.
  EXPECT_FALSE(chart().MarkerTime(0) || chart().MarkerTime(1));
}

TEST_F(NavigatedChart, ACursorBeyondAPensSamplesShowsNoValueForIt) {
  // Only "A" holds samples after 10:05 once "B" is cut short.
  QVector<QCPGraphData> points;
  for (int k = 0; k <= 5; ++k) points.append(QCPGraphData(At(10, k, 0), 100 - k));
  // Series 1 is pen B. The range passed along gives the lowest and highest of the new points: 100
  // - 5 = 95 and 100.
  chart().SetSeriesPoints(1, std::move(points), AxisRange{95, 100});
  form().SetCursor(0, At(10, 4, 0));
  // Pen A still has a sample at 10:09:00, so the cursor can stand there although B ended at
  // 10:05:00.
  form().SetCursor(1, At(10, 9, 0));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A (u)", "40", "90", "50"}));
  // B has a value at 10:04:00 but none at 10:09:00, not even its last one carried on; with one
  // side missing there is no difference either.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"B", "96.0", "----", "----"}));
}

}  // namespace
}  // namespace ostrevia
