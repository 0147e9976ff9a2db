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
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableView>
#include <algorithm>
#include <memory>

#include "app/main_form.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "viewing/print_form.h"
#include "viewing/print_layout.h"
#include "viewing/readings_list_form.h"
#include "viewing/readings_output.h"

namespace ostrevia {
namespace {

bool IsChartWindow(const QWidget* child) {
  return child->objectName().contains("FormGraph") || child->objectName().contains("FormFile");
}

// What a readings list window hands to print and copy: its information text, current sheet and selection.
class ListWindowOutput : public ReadingsListOutput {
 public:
  explicit ListWindowOutput(ReadingsListForm& list) : list_(list) {}
  bool InformationHasFocus() const override { return list_.MemoInfo()->hasFocus(); }
  std::vector<std::string> InformationLines() const override {
    std::vector<std::string> lines;
    for (const QString& line : list_.MemoInfo()->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  }
  const WorkbookSheet* CurrentSheet() const override {
    const int sheet = list_.CurrentSheet();
    const Workbook& book = list_.Book();
    return sheet >= 0 && sheet < static_cast<int>(book.Sheets.size()) ? &book.Sheets[static_cast<size_t>(sheet)]
                                                                       : nullptr;
  }
  std::optional<CellRange> Selection() const override {
    QTableView* view = list_.SheetView(list_.CurrentSheet());
    if (!view || (!view->selectionModel()->hasSelection() && !view->currentIndex().isValid())) return std::nullopt;
    return list_.Selection();
  }
  void SelectRange(const CellRange& range) override {
    QTableView* view = list_.SheetView(list_.CurrentSheet());
    if (!view || !view->model()) return;
    // A..AA reaches past the columns of most sheets: the range is what of it the sheet has, since a
    // cell beyond the sheet would make no selection at all (and clear the user's).
    const QAbstractItemModel& model = *view->model();
    const int bottom = std::min(range.Bottom, model.rowCount() - 1), right = std::min(range.Right, model.columnCount() - 1);
    if (range.Top > bottom || range.Left > right) return;
    const QItemSelection selection(model.index(range.Top, range.Left), model.index(bottom, right));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }

 private:
  ReadingsListForm& list_;
};

// A readings list that can hand over its sheet and text: a list window, or a stand-in of its own.
std::unique_ptr<ReadingsListOutput> ReadingsList(QWidget* child) {
  if (!child->objectName().contains("FormList")) return nullptr;
  if (auto* list = qobject_cast<ReadingsListForm*>(child)) return std::make_unique<ListWindowOutput>(*list);
  struct Borrowed : ReadingsListOutput {
    explicit Borrowed(ReadingsListOutput& o) : other(o) {}
    bool InformationHasFocus() const override { return other.InformationHasFocus(); }
    std::vector<std::string> InformationLines() const override { return other.InformationLines(); }
    const WorkbookSheet* CurrentSheet() const override { return other.CurrentSheet(); }
    std::optional<CellRange> Selection() const override { return other.Selection(); }
    void SelectRange(const CellRange& range) override { other.SelectRange(range); }
    ReadingsListOutput& other;
  };
  if (auto* output = dynamic_cast<ReadingsListOutput*>(child)) return std::make_unique<Borrowed>(*output);
  return nullptr;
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
    ShowMessage(ToQString(messages_[kTextNothingToPrint]));
    return;
  }
  const std::unique_ptr<ReadingsListOutput> list = ReadingsList(child);
  const WorkbookSheet* sheet = list && !list->InformationHasFocus() ? list->CurrentSheet() : nullptr;
  if (!IsChartWindow(child) && !list) {
    ShowMessage(ToQString(messages_[kTextCannotPrint]));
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
    printed = PrintInformationText(printer, list->InformationLines(), ToQString(messages_[kTextInformationTitle]), &error);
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
    ShowMessage(ToQString(messages_[kTextNothingToCopy]));
    return;
  }
  if (IsChartWindow(child)) {
    CopyWindowImage(*child);
    return;
  }
  if (const std::unique_ptr<ReadingsListOutput> list = ReadingsList(child)) {
    const WorkbookSheet* sheet = list->CurrentSheet();
    const std::optional<CellRange> selection = list->Selection();
    if (sheet && selection) CopySelection(*sheet, *selection);
    return;
  }
  ShowMessage(ToQString(messages_[kTextCannotCopy]));
}

}  // namespace ostrevia
