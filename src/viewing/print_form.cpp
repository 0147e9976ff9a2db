/*
 * Prints a chart window, lines of text or a range of sheet cells on a QPrinter, and copies a
 * window or cells to the clipboard. The print functions share one path: Begin opens the painter,
 * PageSize measures the page, the content is drawn in printer pixels, and End closes the job; a
 * failure to begin or end comes back as false with a message. The dialogs run apart from this,
 * through one shared set of hooks, and leave their choices in the QPrinter, where PageWanted reads
 * the page range for text and sheets. A chart window goes through an image instead, whitened first
 * and fitted on a single page.
 */
#include "viewing/print_form.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "ui/chart_widget.h"
#include "ui/qt_text.h"
#include "ui/value_panel.h"
#include "viewing/print_layout.h"

namespace ostrevia {
namespace {

// A chart window is drawn for the printer at twice its pixels on the screen.
constexpr qreal kPrintScale = 2.0;
// The list's column widths are screen pixels at this many to the inch.
constexpr double kListPixelsPerInch = 96.0;


QString CannotPrint(const QPrinter& printer) {
  if (!printer.outputFileName().isEmpty()) {
    return QString::fromUtf8("Não foi possível imprimir no arquivo \"%1\".").arg(printer.outputFileName());
  }
  return QString::fromUtf8("Não foi possível imprimir na impressora \"%1\".").arg(printer.printerName());
}

// On false the painter is not active, so callers return at once without End. `error` may be null.
bool Begin(QPainter& painter, QPrinter& printer, QString* error) {
  if (painter.begin(&printer)) return true;
  if (error) *error = CannotPrint(printer);
  return false;
}

// The painter is ended before the printer's state is read, since closing the job can itself fail.
// Both must be good: end() may return true while the printer stands in its error state.
bool End(QPainter& painter, QPrinter& printer, QString* error) {
  const bool ended = painter.end();
  if (ended && printer.printerState() != QPrinter::Error) return true;
  if (error) *error = CannotPrint(printer);
  return false;
}

// The printable part of the page, in the printer's pixels, with the painter's origin at its corner.
QSizeF PageSize(const QPrinter& printer) {
  // Depends on the printer's current orientation and resolution, so both must be settled before
  // this is called.
  return printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

// Page `number` (from 1) is printed: all of them unless the dialog asked for a range of pages.
bool PageWanted(const QPrinter& printer, int number) {
  // A Selection also passes here: it narrows the cells the caller hands over, not the page
  // numbers.
  if (printer.printRange() != QPrinter::PageRange) return true;
  const int from = printer.fromPage(), to = printer.toPage();
  // A 0 leaves that end open: from 2 to 0 prints page 2 and everything after it.
  return (from == 0 || number >= from) && (to == 0 || number <= to);
}

}  // namespace

// --- Dialogs ---------------------------------------------------------------------------------------------

PrintDialogHooks PlatformPrintDialogs() {
  PrintDialogHooks hooks;
  hooks.print = [](QWidget* parent, QPrinter& printer, const PrintDialogRequest& request) {
    QPrintDialog dialog(&printer, parent);
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange;
    if (request.offerSelection) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    // The two enums share their values, so the cast keeps the meaning. The range comes from the
    // printer, so PresetPrintRange has to run before the dialog for its preset to show.
    dialog.setPrintRange(static_cast<QAbstractPrintDialog::PrintRange>(printer.printRange()));
    return dialog.exec() == QDialog::Accepted;
  };
  hooks.pageSetup = [](QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  return hooks;
}

PrintDialogHooks& PrintDialogs() {
  // Built on first use and handed out by reference, so an assignment through it changes the
  // dialogs for later callers too.
  static PrintDialogHooks hooks = PlatformPrintDialogs();
  return hooks;
}

void PresetPrintRange(QPrinter& printer, const PrintDialogRequest& request) {
  printer.setPrintRange(request.offerSelection ? QPrinter::Selection : QPrinter::AllPages);
  // Clears a range left from an earlier print; 0 and 0 mean no limit at either end.
  printer.setFromTo(0, 0);
}

// Keeps a copy of the current hooks, then installs its own. The new hooks capture `this`, so the
// object must stay in place until its destructor puts the copy back; nested objects must end in
// reverse order.
ScopedPrintDialogs::ScopedPrintDialogs() : replaced_(PrintDialogs()) {
  PrintDialogs().print = [this](QWidget*, QPrinter& printer, const PrintDialogRequest& request) {
    requests_.append(request);
    // With no PDF name the hook answers like a cancelled dialog, yet the request has already been
    // recorded.
    if (pdf_.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    return true;
  };
  PrintDialogs().pageSetup = [this](QWidget*, QPrinter& printer) {
    ++pageSetups_;
    return pageSetup_ ? pageSetup_(printer) : false;
  };
}

ScopedPrintDialogs::~ScopedPrintDialogs() { PrintDialogs() = replaced_; }

// --- White backgrounds -------------------------------------------------------------------------------

PrintWhitening::PrintWhitening(QWidget& window) : window_(window) {
  chart_ = window.findChild<ChartWidget*>();
  if (chart_) {
    plotBackground_ = chart_->axisRect()->backgroundBrush();
    outerBackground_ = chart_->OuterBackground();
    chart_->axisRect()->setBackground(QBrush(Qt::white));
    chart_->setBackground(QBrush(Qt::white));
    chart_->replot(QCustomPlot::rpImmediateRefresh);
  }
  if (auto* column = window.findChild<ValueColumn*>("PanelValues")) {
    // Panels count from 1; the smaller number keeps panel(n) within those the column has.
    const int shown = std::min(column->sixteenPanels() ? 16 : 8, column->panelCount());
    for (int n = 1; n <= shown; ++n) Whiten(column->panel(n));
  }
  if (auto* status = window.findChild<QFrame*>("PanelStatus")) Whiten(status);
}

void PrintWhitening::Whiten(QWidget* widget) {
  Saved saved;
  saved.widget = widget;
  saved.palette = widget->palette();
  // Must be read before setPalette below, which sets this attribute itself; afterwards an
  // inherited palette would look like the widget's own.
  saved.ownPalette = widget->testAttribute(Qt::WA_SetPalette);
  saved.autoFill = widget->autoFillBackground();
  saved_.push_back(saved);
  QPalette white = widget->palette();
  white.setColor(QPalette::Window, Qt::white);
  widget->setPalette(white);
  // Without the fill a child widget lets its parent's background show through, and the white would
  // not appear.
  widget->setAutoFillBackground(true);
}

PrintWhitening::~PrintWhitening() {
  // Newest first, so a widget saved twice would end in its earliest state.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (!it->widget) continue;
    // A palette of its own goes back as it was; an inherited one is inherited again.
    it->widget->setPalette(it->ownPalette ? it->palette : QPalette());
    it->widget->setAutoFillBackground(it->autoFill);
  }
  if (chart_) {
    chart_->axisRect()->setBackground(plotBackground_);
    chart_->setBackground(outerBackground_);
    chart_->replot();
  }
  window_.update();
}

// --- Images ------------------------------------------------------------------------------------------------

QImage WindowImage(QWidget& window, qreal scale) {
  // The charts draw into buffers of their own; for a finer image they redraw them at its scale.
  const QList<ChartWidget*> charts = window.findChildren<ChartWidget*>();
  // Filled in the order of `charts`, so index i below finds the ratio that belongs to chart i.
  std::vector<double> ratios;
  for (ChartWidget* chart : charts) {
    ratios.push_back(chart->bufferDevicePixelRatio());
    chart->setBufferDevicePixelRatio(scale);
    // Redrawn immediately, because render() below copies whatever the buffers hold at that moment.
    chart->replot(QCustomPlot::rpImmediateRefresh);
  }
  // The image has scaled pixels but keeps the window's own coordinates: a window of 800 by 600 at
  // scale 2 gives 1600 by 1200 pixels, and render() still draws it as 800 by 600.
  QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  window.render(&image);
  for (qsizetype i = 0; i < charts.size(); ++i) {
    if (ratios[static_cast<size_t>(i)] == scale) continue;
    charts[i]->setBufferDevicePixelRatio(ratios[static_cast<size_t>(i)]);
    charts[i]->replot();
  }
  return image;
}

// --- Printing ------------------------------------------------------------------------------------------------

bool PrintChartWindow(QPrinter& printer, QWidget& window, QString* error) {
  // Lives until the function returns, so the window's colours come back on the failure path as
  // well.
  PrintWhitening white(window);
  const QImage image = WindowImage(window, kPrintScale);
  QPainter painter;
  if (!Begin(painter, printer, error)) return false;
  const QSizeF page = PageSize(printer);
  const PageBox box = FitImageToPage(image.width(), image.height(), page.width(), page.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(box.X, box.Y, box.Width, box.Height), image);
  return End(painter, printer, error);
}

bool PrintInformationText(QPrinter& printer, const std::vector<std::string>& lines, const QString& title,
                          QString* error) {
  printer.setDocName(title);
  QTextDocument document;
  QFont font("Courier New", 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  document.setDefaultFont(font);
  QStringList text;
  for (const std::string& line : lines) text << ToQString(line);
  document.setPlainText(text.join('\n'));

  QPainter painter;
  if (!Begin(painter, printer, error)) return false;
  // Laid out at the printer's resolution, a page at a time.
  const QSizeF page = PageSize(printer);
  // Makes fonts measure at the printer's resolution. Without it the 10 point text would be laid
  // out for the screen and come out tiny on the page.
  document.documentLayout()->setPaintDevice(&printer);
  document.setDocumentMargin(0);
  // A page height is what splits the text into pages, so this must precede pageCount().
  document.setPageSize(page);
  bool first = true;
  for (int number = 1; number <= document.pageCount(); ++number) {
    if (!PageWanted(printer, number)) continue;
    // begin() has already opened a page, so newPage() comes just between printed pages; skipped
    // ones leave no blank sheet.
    if (!first) printer.newPage();
    first = false;
    // The document is one tall strip. With a page height of 1000, page 3 is the slice from 2000 to
    // 3000, moved up by 2000; drawContents clips to that slice, and restore() drops both shift and
    // clip.
    const QRectF shown(0, (number - 1) * page.height(), page.width(), page.height());
    painter.save();
    painter.translate(0, -shown.top());
    document.drawContents(&painter, shown);
    painter.restore();
  }
  return End(painter, printer, error);
}

bool PrintSheet(QPrinter& printer, const WorkbookSheet& sheet, const CellRange& area, bool landscape,
                QString* error) {
  printer.setDocName(ToQString(sheet.Name));
  // Set before Begin and PageSize, so the page is measured in the orientation it prints in.
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPainter painter;
  if (!Begin(painter, printer, error)) return false;

  QFont font("Arial", 9);
  font.setStyleHint(QFont::SansSerif);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &printer);
  // Printer pixels per screen pixel: at 600 dots per inch this is 6.25, so a column of 64 becomes
  // 400 wide.
  const double pixel = printer.resolution() / kListPixelsPerInch;
  const double rowHeight = std::ceil(metrics.height() + 4 * pixel);
  const double pad = 2 * pixel;
  const QSizeF page = PageSize(printer);

  const std::optional<CellRange> cells = ClipToSheet(sheet, area);
  std::vector<double> widths;
  if (cells) {
    for (int column = cells->Left; column <= cells->Right; ++column) {
      // Columns beyond the stored widths take 64, and a negative width counts as 0. The list
      // starts at the area's left column, so widths[0] belongs to cells->Left.
      const int w = column < static_cast<int>(sheet.ColumnWidths.size())
                        ? sheet.ColumnWidths[static_cast<size_t>(column)]
                        : 64;
      widths.push_back(std::max(w, 0) * pixel);
    }
  }
  // Both ends are included: rows 3 to 5 make 3. Without cells the count is 0 and the widths stay
  // empty.
  const int rows = cells ? cells->Bottom - cells->Top + 1 : 0;
  // A whole list (its area starts at the headings) repeats them on every page.
  const std::vector<SheetPage> pages =
      PaginateSheet(widths, rows, rowHeight, page.width(), page.height(), cells && cells->Top == 0);

  painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0));
  const QColor ink(Qt::black);
  bool first = true;
  for (size_t p = 0; p < pages.size(); ++p) {
    if (!PageWanted(printer, static_cast<int>(p) + 1)) continue;
    if (!first) printer.newPage();
    first = false;
    const SheetPage& sp = pages[p];
    // Rows relative to the area, in print order. The position in this list sets the height on the
    // page, so a repeated heading takes the top line and moves the others down.
    std::vector<int> shownRows;
    if (sp.RepeatsFirstRow) shownRows.push_back(0);
    for (int r = sp.FirstRow; r <= sp.LastRow; ++r) shownRows.push_back(r);
    for (size_t line = 0; line < shownRows.size(); ++line) {
      const int r = shownRows[line];
      const double y = static_cast<double>(line) * rowHeight;
      double x = 0;
      for (int c = sp.FirstColumn; c <= sp.LastColumn; ++c) {
        const double w = widths[static_cast<size_t>(c)];
        // A column of no width is hidden: it gets neither frame nor text.
        if (w <= 0) continue;
        // A column wider than the space left is cut at the page's edge.
        const QRectF cell(x, y, std::min(w, page.width() - x), rowHeight);
        x += w;
        // Set again for each cell, because drawing text switches the pen to the ink colour.
        painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0));
        painter.drawRect(cell);
        // Page rows and columns count from the area's corner; adding Top and Left gives the
        // sheet's own cell.
        const std::string& text = sheet.Cell(cells->Top + r, cells->Left + c);
        if (text.empty()) continue;
        painter.setPen(ink);
        painter.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         ToQString(text));
      }
    }
  }
  return End(painter, printer, error);
}

// --- Copying ---------------------------------------------------------------------------------------------

void CopyWindowImage(QWidget& window) {
  // Taken at the screen's own pixel ratio and without whitening, so the copy keeps the colours
  // shown.
  QGuiApplication::clipboard()->setImage(WindowImage(window, window.devicePixelRatioF()));
}

void CopySelection(const WorkbookSheet& sheet, const CellRange& range) {
  auto* data = new QMimeData;
  data->setText(ToQString(SelectionText(sheet, range)));
  data->setHtml(ToQString(SelectionHtml(sheet, range)));
  // The clipboard takes ownership of `data`, so it is not deleted here. The pasting program picks
  // the plain text or the HTML.
  QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace ostrevia
