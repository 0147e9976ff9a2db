#pragma once
// Print and copy of what a child window shows, for the main window's "&Imprimir", "Configurar
// Im&pressora" and "&Copiar" (app/main_print_form.cpp decides which window gets which):
//   - a chart window (a monitoring window or a history chart of either kind) is printed as one image
//     of the whole window scaled to the page with its proportions kept. While it is drawn for the
//     printer, the chart's plot and outer background, the value column, its value panels (eight;
//     sixteen for a history chart showing sixteen) and the status panel are white (PrintWhitening);
//     they get their own colours back afterwards and the window is redrawn. Copied, the window's image
//     as on the screen goes to the clipboard as a bitmap;
//   - a readings list's information text is printed as one plain document in a fixed-pitch font under
//     the job title given ("Informações Gerais");
//   - a sheet is printed from its print area (viewing/print_layout.h holds the rules) as a grid of its
//     cells at the widths the list shows them, page after page; its selection is copied as
//     tab-separated text and as HTML.
// The print dialog and the printer set-up dialog go through PrintDialogs(), which a test replaces
// (ScopedPrintDialogs) to print into a PDF file without any dialog. Printing fails when the printer
// (or the PDF file) cannot be opened; the reason is given back for a message.
#include <QBrush>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "viewing/workbook.h"

class QImage;
class QPrinter;
class QWidget;

namespace ostrevia {

class ChartWidget;

// What the print dialog is asked to offer.
struct PrintDialogRequest {
  // A sheet with a range selected: the dialog offers to print the selection and is preset to it;
  // otherwise it is preset to all pages. Print to file and page numbers are always offered.
  bool offerSelection = false;
};

struct PrintDialogHooks {
  // The print dialog over the printer (its print range already preset); true when the user confirmed.
  std::function<bool(QWidget* parent, QPrinter& printer, const PrintDialogRequest& request)> print;
  // The printer set-up dialog; true when confirmed (the printer then keeps the choice).
  std::function<bool(QWidget* parent, QPrinter& printer)> pageSetup;
};

// The hooks in use: the real dialogs until something replaces them. User-interface thread only.
PrintDialogHooks& PrintDialogs();
PrintDialogHooks PlatformPrintDialogs();

// Presets the printer's print range for the dialog as the request says.
void PresetPrintRange(QPrinter& printer, const PrintDialogRequest& request);

// While one lives, no dialog is shown: the print dialog is confirmed printing into the PDF file named
// by PrintToPdf (cancelled while none is named) and the set-up dialog runs the answer given to
// OnPageSetup (cancelled without one). The hooks it replaced come back when it goes.
class ScopedPrintDialogs {
 public:
  ScopedPrintDialogs();
  ~ScopedPrintDialogs();
  ScopedPrintDialogs(const ScopedPrintDialogs&) = delete;
  ScopedPrintDialogs& operator=(const ScopedPrintDialogs&) = delete;

  void PrintToPdf(const QString& path) { pdf_ = path; }
  void OnPageSetup(std::function<bool(QPrinter&)> answer) { pageSetup_ = std::move(answer); }
  // The print dialogs asked for, in order, and how many set-up dialogs.
  const QList<PrintDialogRequest>& Requests() const { return requests_; }
  int PageSetups() const { return pageSetups_; }

 private:
  PrintDialogHooks replaced_;
  QString pdf_;
  std::function<bool(QPrinter&)> pageSetup_;
  QList<PrintDialogRequest> requests_;
  int pageSetups_ = 0;
};

// The white backgrounds of a chart window while it is printed, found by component name in the window:
// its ChartWidget, "PanelValues" with its shown "PanelCh1" ... "PanelCh8" (or up to "PanelCh16" when
// the column shows sixteen) and "PanelStatus". What each one had is put back when this goes, and the
// window is redrawn.
class PrintWhitening {
 public:
  explicit PrintWhitening(QWidget& window);
  ~PrintWhitening();
  PrintWhitening(const PrintWhitening&) = delete;
  PrintWhitening& operator=(const PrintWhitening&) = delete;

 private:
  struct Saved {
    QPointer<QWidget> widget;
    QPalette palette;
    bool ownPalette = false;
    bool autoFill = false;
  };
  void Whiten(QWidget* widget);

  QWidget& window_;
  QPointer<ChartWidget> chart_;
  QBrush plotBackground_, outerBackground_;
  std::vector<Saved> saved_;
};

// The window drawn into an image as it is now, `scale` image pixels to a pixel of the window.
QImage WindowImage(QWidget& window, qreal scale = 1.0);

// The chart window on one page, whitened while it is drawn. False with the reason when the printer
// could not be opened.
bool PrintChartWindow(QPrinter& printer, QWidget& window, QString* error);
// The lines as one document titled `title`.
bool PrintInformationText(QPrinter& printer, const std::vector<std::string>& lines, const QString& title,
                          QString* error);
// The cells of `area` (cells outside the sheet are empty), landscape or portrait; the job is named
// after the sheet. An area with no cell of the sheet prints one empty page.
bool PrintSheet(QPrinter& printer, const WorkbookSheet& sheet, const CellRange& area, bool landscape,
                QString* error);

// The window's image to the clipboard as a bitmap.
void CopyWindowImage(QWidget& window);
// The range's cells to the clipboard as tab-separated text and as HTML.
void CopySelection(const WorkbookSheet& sheet, const CellRange& range);

}  // namespace ostrevia
