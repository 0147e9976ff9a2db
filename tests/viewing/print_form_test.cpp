// Print and copy of windows and sheets, offscreen, printed into PDF files that poppler's tools read
// back: a history chart window printed white and given its colours back (eight or sixteen panels), a
// sheet and the information text as text on the pages, several pages and a range of them, landscape,
// a printer that cannot be opened, and the clipboard's image, text and HTML.
#include "viewing/print_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QImage>
#include <QMimeData>
#include <QPrinter>
#include <memory>
#include <sstream>

#include "support/files.h"
#include "support/history_fixture.h"
#include "support/pdf_tools.h"
#include "ui/chart_widget.h"
#include "ui/qt_colour.h"
#include "ui/value_panel.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"
#include "viewing/print_layout.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;
using viewing_test::FakeHost;

// The bytes run blue, green, red from the top, so this is red 16, green 32, blue 64. It is far
// below the limit in White, so a plot still in this colour on the page fails the print test.
constexpr TColor kChartColour = 0x00402010;  // dark blue
// None of the three channels reaches the 245 that White asks for, so a panel printed without
// whitening shows up in the test.
const QColor kWindowColour(170, 180, 190);
// PagePixel and the PdfPageToPng call must use the same resolution, or the points looked at slide
// away from the parts they stand for.
constexpr int kPngDpi = 144;

// `pens` pens with data, a sample every five seconds.
HistoryFixture Pens(int pens) {
  HistoryFixture file;
  file.Title("Forno");
  // Slots count from 1, so Pens(3) fills slots 1 to 3 with tags T1, T2 and T3.
  for (int slot = 1; slot <= pens; ++slot) {
    FixturePen pen;
    pen.tag = "T" + std::to_string(slot);
    pen.unit = "u";
    pen.decimals = 1;
    pen.multiplier = 1;
    file.Pen(slot, pen);
  }
  // Four samples at seconds 0, 5, 10 and 15, with the values 100, 150, 100, 150. All twenty values
  // are given whatever `pens` is; the number of pens comes from the slots set above.
  for (int k = 0; k < 4; ++k) {
    const auto v = static_cast<int16_t>(100 + 50 * (k % 2));
    file.Sample(OleDate(2026, 12, 30, 10, 0, 5 * k), {v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v});
  }
  return file;
}

// The limit leaves room for small deviations when the page is drawn to PNG: 250, 250, 250 passes,
// the window colour 170, 180, 190 does not.
bool White(const QColor& c) { return c.red() >= 245 && c.green() >= 245 && c.blue() >= 245; }
std::string Describe(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// Holds the scratch folder, the host and the window that the tests share. Tests take the window
// from Chart and their printers from Pdf; all output goes into the scratch folder.
class PrintForm : public ::testing::Test {
 protected:
  // A history chart window of `pens` pens on the screen, in the window colour, the chart in its colour.
  HistoryChartForm& Chart(int pens) {
    // The number of pens is part of the name, so a test that opens a window with 3 pens and then
    // one with 20 writes two files, forno3.hst and forno20.hst.
    const std::string path = scratch_.File("forno" + std::to_string(pens) + ".hst");
    Pens(pens).WriteTo(path);
    // Set before the window opens, so that the chart comes up in this colour; the tests check it
    // before they print.
    host_.preferences.ChartColor = kChartColour;
    // The new window is opened first, then reset deletes the one from an earlier call. A reference
    // returned by that earlier call must not be used any more.
    window_.reset(OpenHistoryWindow(host_, path));
    EXPECT_NE(window_, nullptr);
    // window_ owns the window. With delete-on-close left on, closing it would delete it a first
    // time and the unique_ptr a second time.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // The colour is set on the window alone; the panels take it over by palette inheritance, which
    // the whitening test relies on.
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, kWindowColour);
    window_->setPalette(palette);
    window_->resize(640, 420);
    window_->show();
    // Lets the pending show, resize and layout events run, so that the sizes and positions read by
    // Samples and WindowImage are final.
    QApplication::processEvents();
    return *static_cast<HistoryChartForm*>(window_.get());
  }

  // A PDF printer writing into the scratch folder.
  std::unique_ptr<QPrinter> Pdf(const std::string& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(scratch_.File(name)));
    return printer;
  }

  // Where a point of a window printed by PrintChartWindow lands on its page drawn at kPngDpi.
  static QPoint PagePixel(const QPrinter& printer, const QSize& window, QPoint at) {
    // Goes through three scales: window pixels to printer pixels by the same fit that the layout
    // code computes, then the offset of the printable area on the sheet, then printer pixels to
    // PNG pixels. With a 640 pixel window on 1000 printer pixels, perPixel is 1.5625; at a printer
    // resolution of 1200, toPng is 0.12.
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    const PageBox box = FitImageToPage(window.width(), window.height(), paint.width(), paint.height());
    const double perPixel = box.Width / window.width();
    const double toPng = static_cast<double>(kPngDpi) / printer.resolution();
    // The added 0.5 aims at the middle of the window's pixel instead of its corner, so rounding
    // does not lead to a neighbour.
    return QPoint(qRound((paint.left() + box.X + (at.x() + 0.5) * perPixel) * toPng),
                  qRound((paint.top() + box.Y + (at.y() + 0.5) * perPixel) * toPng));
  }

  // The points of the window to look at: inside the plot, inside value panel 1, inside the status panel.
  std::vector<std::pair<const char*, QPoint>> Samples(HistoryChartForm& form) {
    // The points have to lie on bare background, clear of curves and texts, because the screen
    // image is compared with the exact background colours. mapTo turns each child's own
    // coordinates into those of the window, which are also the pixel coordinates in WindowImage.
    ChartWidget* chart = form.ChartFile();
    const QRect plot = chart->axisRect()->rect();
    const QPoint inPlot = chart->mapTo(&form, QPoint(plot.left() + plot.width() * 3 / 8, plot.top() + 6));
    ValuePanel* panel = form.Panel(1);
    const QPoint inPanel = panel->mapTo(&form, QPoint(panel->width() / 2, panel->height() - 4));
    auto* status = form.findChild<QFrame*>("PanelStatus");
    const QPoint inStatus = status->mapTo(&form, QPoint(status->width() - 12, status->height() / 2));
    return {{"plot", inPlot}, {"value panel", inPanel}, {"status panel", inStatus}};
  }

  fixture::ScratchFolder scratch_;
  FakeHost host_;
  std::unique_ptr<QWidget> window_;
};

// Three pens give a window of eight panels, twenty pens one of sixteen. In both cases all sixteen
// panel objects exist, so the panels not in use can be checked for staying as they were.
TEST_F(PrintForm, WhitensThePanelsItShowsTheChartAndTheStatusWhilePrintingAndPutsThemBack) {
  struct Case {
    const char* what;
    int pens;
    int whitened;  // panels made white
  };
  const Case cases[] = {{"eight panels", 3, 8}, {"sixteen panels", 20, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryChartForm& form = Chart(c.pens);
    // Makes sure the number of pens really led to the layout that the case is about, before any
    // colours are compared.
    ASSERT_EQ(form.SixteenPanels(), c.whitened == 16);
    ChartWidget* chart = form.ChartFile();
    auto* status = form.findChild<QFrame*>("PanelStatus");
    ASSERT_NE(status, nullptr);
    // The status panel takes index 0, so panel n sits at index n here and in `before`.
    std::vector<QWidget*> widgets{status};
    for (int n = 1; n <= 16; ++n) widgets.push_back(form.Panel(n));
    // The colour alone is not enough: WA_SetPalette tells whether a widget has a palette of its
    // own or inherits, and a restore that sets the old colour explicitly would change that.
    struct State {
      QColor window;
      bool autoFill, ownPalette;
    };
    auto stateOf = [](QWidget* w) {
      return State{w->palette().color(QPalette::Window), w->autoFillBackground(), w->testAttribute(Qt::WA_SetPalette)};
    };
    std::vector<State> before;
    for (QWidget* w : widgets) before.push_back(stateOf(w));
    EXPECT_EQ(before[1].window, kWindowColour);
    const QBrush outer = chart->OuterBackground();
    ASSERT_EQ(chart->axisRect()->backgroundBrush().color(), ToQColor(kChartColour));
    {
      // The constructor whitens and the destructor puts back, so the checks inside this block see
      // white and those after it the restored state.
      PrintWhitening white(form);
      EXPECT_EQ(chart->axisRect()->backgroundBrush().color(), QColor(Qt::white));
      EXPECT_EQ(chart->OuterBackground().color(), QColor(Qt::white));
      EXPECT_EQ(status->palette().color(QPalette::Window), QColor(Qt::white));
      EXPECT_TRUE(status->autoFillBackground());
      for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        ValuePanel* panel = form.Panel(n);
        // In the window of eight, panels 9 to 16 must keep the window colour, their fill setting
        // and their palette attribute.
        const bool whitened = n <= c.whitened;
        EXPECT_EQ(panel->palette().color(QPalette::Window), whitened ? QColor(Qt::white) : kWindowColour);
        EXPECT_EQ(panel->autoFillBackground(), whitened);
        EXPECT_EQ(panel->testAttribute(Qt::WA_SetPalette), whitened || before[static_cast<size_t>(n)].ownPalette);
      }
    }
    // Compares whole brushes, so the fill pattern has to come back as well as the colour.
    EXPECT_EQ(chart->axisRect()->backgroundBrush(), QBrush(ToQColor(kChartColour)));
    EXPECT_EQ(chart->OuterBackground(), outer);
    for (size_t i = 0; i < widgets.size(); ++i) {
      SCOPED_TRACE(widgets[i]->objectName().toStdString());
      const State after = stateOf(widgets[i]);
      EXPECT_EQ(after.window, before[i].window);
      EXPECT_EQ(after.autoFill, before[i].autoFill);
      EXPECT_EQ(after.ownPalette, before[i].ownPalette);
    }
    // Still inherited: a new window colour reaches the panels again.
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    form.setPalette(palette);
    // A panel left with an explicit palette would still show 170, 180, 190 here.
    EXPECT_EQ(form.Panel(1)->palette().color(QPalette::Window), QColor(1, 2, 3));
  }
}

TEST_F(PrintForm, AChartWindowPrintsAsOneWhitePageAndShowsItsColoursAgain) {
  HistoryChartForm& form = Chart(3);
  const auto samples = Samples(form);
  const QImage screen = WindowImage(form);
  // The samples are used as pixel positions in this image, so it must have one pixel for each
  // window pixel.
  ASSERT_EQ(screen.size(), form.size());
  for (const auto& [where, at] : samples) {
    SCOPED_TRACE(where);
    const QColor shown = screen.pixelColor(at);
    // `where` is a plain character pointer; the std::string makes this a comparison of texts, not
    // of addresses.
    EXPECT_EQ(shown, where == std::string("plot") ? ToQColor(kChartColour) : kWindowColour) << Describe(shown);
  }

  auto printer = Pdf("chart.pdf");
  // The document name is what the PDF carries as its title, checked below.
  printer->setDocName("forno3.hst");
  QString error;
  ASSERT_TRUE(PrintChartWindow(*printer, form, &error)) << error.toStdString();
  const std::string pdf = scratch_.File("chart.pdf");
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Pages"), "1");
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), "forno3.hst");
  const std::string png = scratch_.File("chart.png");
  ASSERT_TRUE(fixture::PdfPageToPng(pdf, 1, kPngDpi, png));
  const QImage page(QString::fromStdString(png));
  ASSERT_FALSE(page.isNull());
  for (const auto& [where, at] : samples) {
    SCOPED_TRACE(where);
    const QColor printed = page.pixelColor(PagePixel(*printer, form.size(), at));
    EXPECT_TRUE(White(printed)) << Describe(printed);
  }
  // The pens are on the page in their colours: the page is not all white.
  int coloured = 0;
  // Looks at every second pixel both ways. White and grey have little or no saturation, so what
  // counts here is strong colour, and more than 20 hits are needed.
  for (int y = 0; y < page.height(); y += 2)
    for (int x = 0; x < page.width(); x += 2) {
      const QColor c = page.pixelColor(x, y);
      coloured += c.saturation() > 100;
    }
  EXPECT_GT(coloured, 20);

  // Taken after printing and compared with the first image, so a colour not put back shows on the
  // screen too.
  const QImage again = WindowImage(form);
  for (const auto& [where, at] : samples) {
    SCOPED_TRACE(where);
    EXPECT_EQ(again.pixelColor(at), screen.pixelColor(at)) << Describe(again.pixelColor(at));
  }
}

// `rows` readings below a row of headings, so ReadingsSheet(3) has sheet rows 0 to 3. Column 0 has
// width 0, which hides it; its text must not turn up in print or copy.
WorkbookSheet ReadingsSheet(int rows) {
  WorkbookSheet sheet;
  sheet.Name = "forno.hst";
  sheet.Resize(rows + 1, 5);
  sheet.ColumnWidths = {0, 80, 80, 64, 64};
  sheet.Cell(0, 0) = "/dados/chave-oculta/forno.hst";
  sheet.Cell(0, 1) = "Data";
  sheet.Cell(0, 2) = "Hora";
  sheet.Cell(0, 3) = "Medição";
  sheet.Cell(0, 4) = "Alm. 1";
  for (int r = 1; r <= rows; ++r) {
    sheet.Cell(r, 1) = "30/12/2026";
    char time[16];
    // Row r is r seconds after ten o'clock: row 125 reads 10:02:05.0.
    std::snprintf(time, sizeof time, "10:%02d:%02d.0", r / 60 % 60, r % 60);
    sheet.Cell(r, 2) = time;
    sheet.Cell(r, 3) = "v" + std::to_string(r);
    sheet.Cell(r, 4) = r % 2 ? "1" : "0";
  }
  return sheet;
}

// Reads a value of the form "595 x 842 pts": width, the x, height, and leaves the unit. If nothing
// can be read both stay 0, and the portrait and landscape checks then fail.
std::pair<double, double> PageSize(const std::string& pdf) {
  std::istringstream in(fixture::PdfInfoValue(pdf, "Page size"));
  double w = 0, h = 0;
  std::string by;
  in >> w >> by >> h;
  return {w, h};
}

TEST_F(PrintForm, ASheetPrintsItsAreaAsTextOnThePages) {
  const WorkbookSheet sheet = ReadingsSheet(3);
  const std::string pdf = scratch_.File("sheet.pdf");
  QString error;
  // The area is first row, first column, last row, last column, counted from 0: A1:AA4. It is
  // wider than the five columns of the sheet and is cut to them.
  ASSERT_TRUE(PrintSheet(*Pdf("sheet.pdf"), sheet, {0, 0, 3, 26}, false, &error)) << error.toStdString();
  const std::string text = fixture::PdfText(pdf);
  for (const char* cell : {"Data", "Hora", "Medição", "Alm. 1", "30/12/2026", "10:00:01.0", "v1", "v3"}) {
    EXPECT_NE(text.find(cell), std::string::npos) << cell << "\n" << text;
  }
  EXPECT_EQ(text.find("chave-oculta"), std::string::npos);  // the hidden key column
  // No document name was set on this printer, so the title comes from the sheet's name.
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), "forno.hst");
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Pages"), "1");
  const auto [w, h] = PageSize(pdf);
  EXPECT_LT(w, h);

  // Only the area: rows 2 and 3, columns B to C, landscape.
  ASSERT_TRUE(PrintSheet(*Pdf("part.pdf"), sheet, {1, 1, 2, 2}, true, &error));
  const std::string part = fixture::PdfText(scratch_.File("part.pdf"));
  EXPECT_NE(part.find("10:00:02.0"), std::string::npos) << part;
  for (const char* outside : {"Data", "Medição", "v1", "10:00:03.0"}) EXPECT_EQ(part.find(outside), std::string::npos) << outside;
  const auto [lw, lh] = PageSize(scratch_.File("part.pdf"));
  EXPECT_GT(lw, lh);

  // No cell of the sheet in the area: one empty page.
  ASSERT_TRUE(PrintSheet(*Pdf("empty.pdf"), sheet, {20, 20, 30, 26}, false, &error));
  EXPECT_EQ(fixture::PdfInfoValue(scratch_.File("empty.pdf"), "Pages"), "1");
}

TEST_F(PrintForm, ALongSheetGoesOnSeveralPagesAndTheDialogsPageRangeIsKept) {
  const WorkbookSheet sheet = ReadingsSheet(300);
  const std::string pdf = scratch_.File("long.pdf");
  QString error;
  ASSERT_TRUE(PrintSheet(*Pdf("long.pdf"), sheet, {0, 0, 300, 26}, false, &error));
  const int pages = std::stoi(fixture::PdfInfoValue(pdf, "Pages"));
  EXPECT_GT(pages, 2);
  const std::string text = fixture::PdfText(pdf);
  // The space after the number keeps "v1 " from being found in "v10"; it is there because column 4
  // follows on the same line.
  for (int r = 1; r <= 300; ++r) EXPECT_NE(text.find("v" + std::to_string(r) + " "), std::string::npos) << r;

  auto printer = Pdf("second.pdf");
  // The same sheet and area as before, but limited to page 2, so the PDF has one page.
  printer->setPrintRange(QPrinter::PageRange);
  printer->setFromTo(2, 2);
  ASSERT_TRUE(PrintSheet(*printer, sheet, {0, 0, 300, 26}, false, &error));
  const std::string second = scratch_.File("second.pdf");
  EXPECT_EQ(fixture::PdfInfoValue(second, "Pages"), "1");
  const std::string secondText = fixture::PdfText(second);
  EXPECT_NE(secondText.find("Medição"), std::string::npos) << secondText;  // the headings again
  // The full print has more than two pages, so the last row cannot be on the second.
  EXPECT_EQ(secondText.find("v300 "), std::string::npos);

  // A range below the headings prints no headings at all.
  ASSERT_TRUE(PrintSheet(*Pdf("range.pdf"), sheet, {5, 0, 300, 26}, false, &error));
  const std::string range = fixture::PdfText(scratch_.File("range.pdf"));
  EXPECT_EQ(range.find("Medição"), std::string::npos);
  EXPECT_NE(range.find("v300 "), std::string::npos);
}

TEST_F(PrintForm, TheInformationTextPrintsAsADocumentWithItsTitle) {
  std::vector<std::string> lines = {"Título: Forno 3", "Nome do Arquivo:    /dados/forno.hst",
                                    "Primeira Aquisição: 30/12/2026 10:00:00", " ",
                                    "Pena Tipo de Entrada  TAG      Unid.Eng"};
  // Enough lines to run over one page. The closing word shows that a line is complete and keeps
  // "linha 1 fim" apart from "linha 12 fim".
  for (int n = 1; n <= 120; ++n) lines.push_back("linha " + std::to_string(n) + " fim");
  const std::string pdf = scratch_.File("info.pdf");
  QString error;
  ASSERT_TRUE(PrintInformationText(*Pdf("info.pdf"), lines, QString::fromUtf8("Informações Gerais"), &error));
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), "Informações Gerais");
  EXPECT_GT(std::stoi(fixture::PdfInfoValue(pdf, "Pages")), 1);
  const std::string text = fixture::PdfText(pdf);
  for (const char* line : {"Título: Forno 3", "/dados/forno.hst", "Primeira Aquisição: 30/12/2026 10:00:00", "TAG"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  for (int n = 1; n <= 120; ++n) EXPECT_NE(text.find("linha " + std::to_string(n) + " fim"), std::string::npos) << n;
}

TEST_F(PrintForm, APrinterThatCannotBeOpenedIsToldWithItsFile) {
  HistoryChartForm& form = Chart(3);
  // The folders in this path do not exist, so the output file cannot be created.
  const std::string missing = scratch_.File("no/such/folder/out.pdf");
  // Builds a new printer for each call, so one failed print leaves nothing behind for the next.
  auto printer = [&] {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QString::fromStdString(missing));
    return p;
  };
  const WorkbookSheet sheet = ReadingsSheet(2);
  const QColor plotBefore = form.ChartFile()->axisRect()->backgroundBrush().color();
  QString chartError, sheetError, infoError;
  EXPECT_FALSE(PrintChartWindow(*printer(), form, &chartError));
  EXPECT_FALSE(PrintSheet(*printer(), sheet, {0, 0, 2, 4}, false, &sheetError));
  EXPECT_FALSE(PrintInformationText(*printer(), {"x"}, "t", &infoError));
  for (const QString& error : {chartError, sheetError, infoError}) {
    EXPECT_TRUE(error.contains(QString::fromStdString(missing))) << error.toStdString();
  }
  // The window has its colours back all the same.
  EXPECT_EQ(form.ChartFile()->axisRect()->backgroundBrush().color(), plotBefore);
}

TEST_F(PrintForm, CopyPutsTheWindowImageOrTheSelectionOnTheClipboard) {
  HistoryChartForm& form = Chart(3);
  CopyWindowImage(form);
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), form.size());
  const QImage screen = WindowImage(form);
  for (const auto& [where, at] : Samples(form)) EXPECT_EQ(copied.pixelColor(at), screen.pixelColor(at)) << where;

  const WorkbookSheet sheet = ReadingsSheet(3);
  // Rows 0 to 2 and columns 0 to 3. The hidden column 0 is inside the selection, yet the text
  // starts with "Data".
  CopySelection(sheet, {0, 0, 2, 3});
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QString::fromUtf8("Data\tHora\tMedição\n30/12/2026\t10:00:01.0\tv1\n30/12/2026\t10:00:02.0\tv2\n"));
  ASSERT_TRUE(data->hasHtml());
  EXPECT_TRUE(data->html().contains(QString::fromUtf8("<tr><td>Data</td><td>Hora</td><td>Medição</td></tr>")))
      << data->html().toStdString();
}

}  // namespace
}  // namespace ostrevia
