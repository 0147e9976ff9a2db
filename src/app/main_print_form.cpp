// The main window's print, printer set-up and copy commands on the active child window, told apart by
// its component name: a monitoring window ("FormGraph") or a history chart of either kind ("FormFile",
// "FormFileOld") is printed as one image of the window and copied as a bitmap; a readings list
// ("FormList", "FormListOld", a ReadingsListOutput) prints its information text when that has the
// focus, else its current sheet from the sheet's print area, and copies its selection. Any other window
// cannot be printed or copied, and with none there is nothing to print or copy: each is told in a
// message. The print dialog comes first (viewing/print_form.h has its hooks); the printer set-up
// dialog's choice stays with the one printer for the prints that follow. A printer that cannot be
// opened is told with its name (or the file's).
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>

#include "app/main_form.h"
#include "ui/message_boxes.h"
#include "viewing/print_form.h"
#include "viewing/print_layout.h"
#include "viewing/readings_output.h"

namespace ostrevia {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The main window's texts of these commands.
constexpr int kTextInformationTitle = 6;  // "Informações Gerais"
constexpr int kTextCannotPrint = 7;       // "Esta janela não pode ser impressa!"
constexpr int kTextNothingToPrint = 8;    // "Não há janela para imprimir!"
constexpr int kTextCannotCopy = 12;       // "Esta janela não pode ser copiada!"
constexpr int kTextNothingToCopy = 13;    // "Não há janela para copiar!"

bool IsChartWindow(const QWidget* child) {
  return child->objectName().contains("FormGraph") || child->objectName().contains("FormFile");
}

// A readings list that can hand over its sheet and text.
ReadingsListOutput* ReadingsList(QWidget* child) {
  if (!child->objectName().contains("FormList")) return nullptr;
  return dynamic_cast<ReadingsListOutput*>(child);
}

}  // namespace

void TFormMain::ConnectPrintCommands() {
  ConnectCommand("ItemPrint", &TFormMain::ItemPrintClick);
  ConnectCommand("SpeedButtonPrint", &TFormMain::ItemPrintClick);
  ConnectCommand("ItemConfigPrinter", &TFormMain::ItemConfigPrinterClick);
  ConnectCommand("ItemCopy", &TFormMain::ItemCopyClick);
  ConnectCommand("SpeedButtonCopy", &TFormMain::ItemCopyClick);
}

QPrinter& TFormMain::Printer() {
  if (!printer_) printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TFormMain::ItemConfigPrinterClick() {
  if (const auto& pageSetup = PrintDialogs().pageSetup) pageSetup(this, Printer());
}

void TFormMain::ItemPrintClick() {
  QMdiSubWindow* active = mdiArea_->currentSubWindow();
  QWidget* child = active ? active->widget() : nullptr;
  if (!child) {
    ShowMessage(Q(messages_[kTextNothingToPrint]));
    return;
  }
  ReadingsListOutput* list = ReadingsList(child);
  const WorkbookSheet* sheet = list && !list->InformationHasFocus() ? list->CurrentSheet() : nullptr;
  if (!IsChartWindow(child) && !list) {
    ShowMessage(Q(messages_[kTextCannotPrint]));
    return;
  }
  if (list && !list->InformationHasFocus() && !sheet) return;  // a list without sheets has nothing to print

  QPrinter& printer = Printer();
  const std::optional<CellRange> selection = sheet ? list->Selection() : std::nullopt;
  PrintDialogRequest request;
  request.offerSelection = selection && SelectionIsRange(*selection);
  PresetPrintRange(printer, request);
  const auto& dialog = PrintDialogs().print;
  if (!dialog || !dialog(this, printer, request)) return;

  QString error;
  bool printed = false;
  // The largest sheet makes some 800 pages in a few seconds: the pointer says the program is busy.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!list) {
    printer.setDocName(child->windowTitle());
    printed = PrintChartWindow(printer, *child, &error);
  } else if (!sheet) {
    printed = PrintInformationText(printer, list->InformationLines(), Q(messages_[kTextInformationTitle]), &error);
  } else {
    const SheetPrintPlan plan =
        PlanSheetPrint(*sheet, selection, printer.pageLayout().orientation() == QPageLayout::Landscape);
    list->SelectRange(plan.Area);
    printed = PrintSheet(printer, *sheet, plan.Area, plan.Landscape, &error);
  }
  QApplication::restoreOverrideCursor();
  if (!printed) ostrevia::ShowMessage(this, error, MessageIcon::Error);
}

void TFormMain::ItemCopyClick() {
  QMdiSubWindow* active = mdiArea_->currentSubWindow();
  QWidget* child = active ? active->widget() : nullptr;
  if (!child) {
    ShowMessage(Q(messages_[kTextNothingToCopy]));
    return;
  }
  if (IsChartWindow(child)) {
    CopyWindowImage(*child);
    return;
  }
  if (ReadingsListOutput* list = ReadingsList(child)) {
    const WorkbookSheet* sheet = list->CurrentSheet();
    const std::optional<CellRange> selection = list->Selection();
    if (sheet && selection) CopySelection(*sheet, *selection);
    return;
  }
  ShowMessage(Q(messages_[kTextCannotCopy]));
}

}  // namespace ostrevia
