/*
 * Shows the history charts' readings in a window: an information text about one chart above a tab
 * widget with one table per workbook sheet. Activating the window fills a sheet for each chart of
 * its kind that has none, then brings the linked chart's sheet to the front; later tab and
 * selection changes only renew the text and the link. Workbook sheets, models and tabs are matched
 * by index, so whatever adds or removes one must do the same to the other two. building_ mutes the
 * signal handlers while the code itself changes tabs, and closed_ ends all work once the window
 * has closed.
 */
#include "viewing/readings_list_form.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/translation.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/named.h"
#include "ui/qt_text.h"
#include "viewing/history_chart_form.h"
#include "viewing/list_host.h"

namespace ostrevia {
namespace {

MessageIcon IconOf(ListMessage::Icon icon) {
  switch (icon) {
    case ListMessage::Icon::Information: return MessageIcon::Information;
    case ListMessage::Icon::Warning: return MessageIcon::Warning;
    case ListMessage::Icon::None: break;
  }
  return MessageIcon::None;
}

}  // namespace

// Takes a snapshot of the chart window, so filling a sheet needs no widget. Record is borrowed
// from the chart and may be null.
ListedChart ListedChartOf(const HistoryChartForm& chart) {
  ListedChart listed;
  listed.Caption = chart.windowTitle().toStdString();
  listed.Record = chart.Record();
  listed.Kind = chart.Layout().kind;
  listed.SixteenPanels = chart.SixteenPanels();
  const ChartWidget* plot = chart.ChartFile();
  // Shown has kCurrentSeries entries, so the smaller count bounds the loop; slots the plot lacks
  // stay false.
  for (int s = 0; s < std::min(plot->SeriesCount(), kCurrentSeries); ++s) listed.Shown[s] = plot->StyleOf(s).Visible;
  const std::optional<AxisRange> data = plot->VisibleTimeRange();
  // With no visible time range the record's own first and last time stand in; without a record
  // either, Data keeps its default.
  if (data) listed.Data = *data;
  else if (listed.Record) listed.Data = {listed.Record->FirstTime, listed.Record->LastTime};
  listed.View = plot->TimeRange();
  return listed;
}

// --- The sheet model ---------------------------------------------------------------------------------------

SheetModel::SheetModel(const Workbook* book, int index, QObject* parent)
    : QAbstractTableModel(parent), book_(book), index_(index) {}

// The model keeps the book and an index, not a sheet pointer, because adding or erasing sheets can
// move them in memory. An index outside the book gives null, which the callers treat as an empty
// table.
const WorkbookSheet* SheetModel::Sheet() const {
  return index_ >= 0 && index_ < static_cast<int>(book_->Sheets.size()) ? &book_->Sheets[index_] : nullptr;
}

// Called after the sheet in the book has already been replaced, so nothing stands between the two
// calls; the view then reads sizes and cells anew.
void SheetModel::Reset() {
  beginResetModel();
  endResetModel();
}

// A valid parent means a cell, and cells in a table have no children, hence 0.
int SheetModel::rowCount(const QModelIndex& parent) const {
  const WorkbookSheet* sheet = Sheet();
  return parent.isValid() || !sheet ? 0 : sheet->RowCount;
}

int SheetModel::columnCount(const QModelIndex& parent) const {
  const WorkbookSheet* sheet = Sheet();
  return parent.isValid() || !sheet ? 0 : sheet->ColumnCount;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const WorkbookSheet* sheet = Sheet();
  if (!sheet || index.row() >= sheet->RowCount || index.column() >= sheet->ColumnCount) return {};
  const std::string& cell = sheet->Cell(index.row(), index.column());
  if (cell.empty()) return {};
  return ToQString(cell);
}

// Column headings are blank, as the sheet's own first row holds the titles. Row headings count
// from 1: model row 0, the title row, shows 1 and the first acquisition shows 2.
QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QStringLiteral(" ");
  return section + 1;
}

// --- The window ----------------------------------------------------------------------------------------------

ReadingsListForm::ReadingsListForm(ListHost& host, ReadingsListKind kind, const std::string& linkedCaption,
                                   QWidget* parent)
    : QWidget(parent),
      host_(host),
      kind_(kind),
      texts_(ReadingsListBuiltInTexts()),
      book_(EmptyListWorkbook()),
      linkedCaption_(linkedCaption) {
  setObjectName(kind == ReadingsListKind::Current ? "FormList" : "FormListOld");
  // Closing deletes the form, so no pointer to it may be used after the host has been told of the
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 420);

  memoInfo_ = Named(new QPlainTextEdit(this), "MemoInfo");
  memoInfo_->setReadOnly(true);
  memoInfo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont courier("Courier New", 10);
  // The information text lines up its columns with spaces and dashes; the hint asks for another
  // fixed-width font where Courier New is missing.
  courier.setStyleHint(QFont::Monospace);
  memoInfo_->setFont(courier);

  bookData_ = Named(new QTabWidget(this), "BookData");
  bookData_->setTabPosition(QTabWidget::South);
  bookData_->setDocumentMode(true);
  richInfo_ = Named(new QTextEdit(this), "RichInfo");
  richInfo_->hide();

  splitter_ = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
  splitter_->addWidget(memoInfo_);
  splitter_->addWidget(bookData_);
  // Factor 0 lets the text keep its height when the window grows, while the tables take the extra
  // space.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({65, 355});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  // FormCreate: the texts, and a workbook of one empty sheet.
  const TranslationList& translation = ProgramTranslation();
  TranslateReadingsListTexts(translation, texts_);
  setWindowTitle(ToQString(ReadingsListCaption(translation)));
  AddSheetView(0);
  // Connected only after the first tab is in: inserting it emits currentChanged, and the handler
  // could replace linkedCaption_ with the empty sheet's key.
  connect(bookData_, &QTabWidget::currentChanged, this, [this] { BookDataMouseUp(); });
}

// Covers a form destroyed without a close event; after a normal close this does nothing.
ReadingsListForm::~ReadingsListForm() { FormClose(); }

TFormList::TFormList(ListHost& host, const std::string& linkedCaption, QWidget* parent)
    : ReadingsListForm(host, ReadingsListKind::Current, linkedCaption, parent) {}

TFormListOld::TFormListOld(ListHost& host, const std::string& linkedCaption, QWidget* parent)
    : ReadingsListForm(host, ReadingsListKind::Legacy, linkedCaption, parent) {}

// Needs book_.Sheets[sheet] to exist already, since the tab name and column widths are read from
// it. The model belongs to the form and not to the view, so RemoveSheet has to delete both.
QTableView* ReadingsListForm::AddSheetView(int sheet) {
  auto* model = new SheetModel(&book_, sheet, this);
  auto* view = Named(new QTableView(bookData_), "BookDataSheet");
  view->setModel(model);
  view->setWordWrap(false);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Every row and column has a fixed size: nothing is measured from the cells, however many they are.
  QHeaderView* rows = view->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view->horizontalHeader()->setDefaultSectionSize(kDefaultColumnPixels);
  // The selection model comes with setModel, so this connection must follow it.
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { BookDataSelChange(); });
  models_.insert(models_.begin() + sheet, model);
  // Models behind the inserted one move up: a new sheet at 1 among three turns the old 1 and 2
  // into 2 and 3.
  for (size_t k = static_cast<size_t>(sheet) + 1; k < models_.size(); ++k) models_[k]->SetIndex(static_cast<int>(k));
  bookData_->insertTab(sheet, view, ToQString(book_.Sheets[static_cast<size_t>(sheet)].Name));
  ApplyColumns(sheet);
  return view;
}

void ReadingsListForm::ApplyColumns(int sheet) {
  QTableView* view = SheetView(sheet);
  const WorkbookSheet& s = book_.Sheets[static_cast<size_t>(sheet)];
  // The widths are those of a 7-pixel digit; a wider font widens the columns alike, so that a date
  // still fits its column.
  const double scale = std::max(1.0, view->fontMetrics().horizontalAdvance(QLatin1Char('0')) / 7.0);
  for (int c = 0; c < s.ColumnCount; ++c) {
    // Columns beyond the stored widths get the default 64 pixels.
    const int width = c < static_cast<int>(s.ColumnWidths.size()) ? s.ColumnWidths[c] : kDefaultColumnPixels;
    view->setColumnHidden(c, width == 0);
    // With digits 10 pixels wide the scale is 10/7, so a 75-pixel date column becomes 107 and a
    // default one 91. Narrower digits leave the widths as they are, because the scale is at least
    // 1.
    if (width > 0) view->setColumnWidth(c, static_cast<int>(std::lround(width * scale)));
  }
  bookData_->setTabText(sheet, ToQString(s.Name));
}

QTableView* ReadingsListForm::SheetView(int sheet) const {
  // Gives null for an index without a tab, such as the -1 of an empty tab widget.
  return qobject_cast<QTableView*>(bookData_->widget(sheet));
}

int ReadingsListForm::CurrentSheet() const { return bookData_->currentIndex(); }

void ReadingsListForm::SelectSheet(int sheet) { bookData_->setCurrentIndex(sheet); }

// Returns one rectangle around everything selected, in zero-based model rows and columns. Rows 2
// to 4 of column 1 together with rows 8 to 9 of column 3 give rows 2 to 9, columns 1 to 3,
// including unselected cells between them. With nothing selected it is the current cell, or a
// default range if there is none.
CellRange ReadingsListForm::Selection() const {
  CellRange range;
  QTableView* view = SheetView(CurrentSheet());
  if (!view) return range;
  // The ranges of the selection, not its cells: a whole 16384-row sheet is one range.
  const QItemSelection selection = view->selectionModel()->selection();
  if (selection.isEmpty()) {
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) range = {current.row(), current.column(), current.row(), current.column()};
    return range;
  }
  range = {selection[0].top(), selection[0].left(), selection[0].bottom(), selection[0].right()};
  for (const QItemSelectionRange& r : selection) {
    range.Top = std::min(range.Top, r.top());
    range.Left = std::min(range.Left, r.left());
    range.Bottom = std::max(range.Bottom, r.bottom());
    range.Right = std::max(range.Right, r.right());
  }
  return range;
}

void ReadingsListForm::ShowListMessage(const ListMessage& message) {
  ShowMessage(this, ToQString(message.Text), IconOf(message.icon), ToQString(message.Caption));
}

// An index at or past the end adds a sheet; a smaller one replaces that sheet. Returns false when
// the chart is refused, leaving the book untouched, though the messages are shown and lastColumns_
// is replaced even then.
bool ReadingsListForm::FillSheet(int sheet, const HistoryChartForm& chart) {
  // The qualifier is needed because this method hides the free function of the same name.
  SheetFill fill = ostrevia::FillSheet(ListedChartOf(chart), kind_, texts_);
  for (const ListMessage& message : fill.Messages) ShowListMessage(message);
  lastColumns_ = fill.Columns;
  if (!fill.Filled) return false;
  const bool adding = sheet >= SheetCount();
  if (adding) {
    sheet = SheetCount();
    // The sheet must be in the book before its view is made, as AddSheetView reads it there.
    book_.Sheets.push_back(std::move(fill.Sheet));
    AddSheetView(sheet);
  } else {
    book_.Sheets[static_cast<size_t>(sheet)] = std::move(fill.Sheet);
    models_[static_cast<size_t>(sheet)]->Reset();
    ApplyColumns(sheet);
  }
  // The list stays on the sheet just filled, at its first value.
  const bool quiet = building_;
  // The old value is put back rather than false, because FormActivate calls this with building_
  // already set and needs it to stay so.
  building_ = true;
  SelectSheet(sheet);
  building_ = quiet;
  QTableView* view = SheetView(sheet);
  // Column 0 is the hidden key and row 0 the titles, so the cursor goes to row 1, column 1. A
  // sheet with only its title row has RowCount 1, which gives row 0.
  view->setCurrentIndex(view->model()->index(std::min(1, book_.Sheets[sheet].RowCount - 1), 1));
  return true;
}

void ReadingsListForm::ShowChartInfo(const HistoryChartForm& chart) {
  memoInfo_->setPlainText(ToQString(InformationText(ListedChartOf(chart), kind_, texts_, DriverInputTypeNamer())));
  memoInfo_->verticalScrollBar()->setValue(0);
  memoInfo_->horizontalScrollBar()->setValue(0);
  infoCaption_ = chart.windowTitle().toStdString();
}

// The link is a caption, not a pointer, so a chart that has closed is simply not found and gives
// null.
HistoryChartForm* ReadingsListForm::FindLinkedChart() const {
  for (HistoryChartForm* chart : host_.HistoryChartWindows())
    if (chart->windowTitle().toStdString() == linkedCaption_) return chart;
  return nullptr;
}

void ReadingsListForm::ShowAgain(const std::string& caption) {
  linkedCaption_ = caption;
  // Charts refused earlier get another try at the next activation.
  refused_.clear();
}

// Setting building_ at the start also turns back a nested activation, for instance one that
// arrives while a message is on screen.
void ReadingsListForm::FormActivate() {
  if (building_ || closed_) return;
  building_ = true;
  const std::vector<HistoryChartForm*> charts = host_.HistoryChartWindows();
  std::vector<HistoryChartForm*> mine;
  std::vector<std::string> captions;
  for (HistoryChartForm* chart : charts) {
    if (chart->Layout().kind != ListedKind(kind_)) continue;
    mine.push_back(chart);
    captions.push_back(chart->windowTitle().toStdString());
  }
  // The returned indexes count within captions, and so within mine, which skip charts of the other
  // kind. With a legacy chart A and current charts B and C, where only B has a sheet, a current
  // list has captions {B, C} and missing {1}, so only C is filled.
  const std::vector<size_t> missing = ChartsWithoutSheet(book_, captions);
  std::vector<bool> toFill(mine.size(), false);
  for (size_t i : missing) toFill[i] = true;
  bool otherKindTold = false;
  size_t next = 0;
  for (HistoryChartForm* chart : charts) {
    if (chart->Layout().kind != ListedKind(kind_)) {
      // Told once per activation, however many charts of the other kind are open.
      if (!otherKindTold) ShowMessage(this, ToQString(texts_[kListOtherKind]));
      otherKindTold = true;
      continue;
    }
    // next advances only for charts of this list's kind, which keeps i in step with mine and
    // toFill.
    const size_t i = next++;
    if (!toFill[i]) continue;
    // A refused chart is passed over, or its message would return at every activation. QPointer
    // turns null when a chart is deleted, so a new chart at the same address is not mistaken for
    // it.
    if (std::any_of(refused_.begin(), refused_.end(), [chart](const QPointer<HistoryChartForm>& r) { return r == chart; }))
      continue;
    // The starting empty sheet is used first. If its chart is refused it stays empty, and the next
    // chart gets target 0 again.
    const int target = IsEmptyListWorkbook(book_) ? 0 : SheetCount();
    if (!FillSheet(target, *chart)) refused_.push_back(chart);
  }
  sheetsBuilt_ = true;
  FormShow();
  if (HistoryChartForm* linked = FindLinkedChart()) {
    ShowChartInfo(*linked);
    // The linked chart's sheet is the one in front.
    for (int s = 0; s < SheetCount(); ++s)
      if (SheetKey(book_.Sheets[static_cast<size_t>(s)]) == linkedCaption_) {
        SelectSheet(s);
        break;
      }
  }
  // Set by hand, since BookDataMouseUp was muted while the tabs changed.
  lastSheet_ = CurrentSheet();
  building_ = false;
}

void ReadingsListForm::FormShow() {
  for (int s = 0; s < SheetCount(); ++s) {
    QTableView* view = SheetView(s);
    view->setShowGrid(true);
    view->setCornerButtonEnabled(true);
  }
}

// Runs on every change of the current tab, by mouse or otherwise. It links the list to the chart
// of the new sheet; if that chart is no longer open, the old information text stays.
void ReadingsListForm::BookDataMouseUp() {
  if (building_ || closed_) return;
  const int current = CurrentSheet();
  if (current < 0 || current == lastSheet_) return;
  linkedCaption_ = SheetKey(book_.Sheets[static_cast<size_t>(current)]);
  if (HistoryChartForm* linked = FindLinkedChart()) ShowChartInfo(*linked);
  lastSheet_ = current;
}

// Renews only the information text; linkedCaption_ and lastSheet_ are left alone.
void ReadingsListForm::BookDataSelChange() {
  if (building_ || closed_) return;
  const int current = CurrentSheet();
  if (current < 0) return;
  const std::string& name = book_.Sheets[static_cast<size_t>(current)].Name;
  for (HistoryChartForm* chart : host_.HistoryChartWindows())
    if (SheetNameOf(chart->windowTitle().toStdString()) == name) ShowChartInfo(*chart);
}

void ReadingsListForm::RemoveChartSheet(const std::string& caption) {
  if (closed_) return;
  // The last sheet goes with its chart, and so does the list; a chart without a sheet (its view held
  // nothing) closing leaves the list as it is.
  if (SheetCount() == 1) {
    const std::string key = SheetKey(book_.Sheets[0]);
    if (key.empty() || key == caption) CloseWindow();
    return;
  }
  for (int s = 0; s < SheetCount(); ++s) {
    if (SheetKey(book_.Sheets[static_cast<size_t>(s)]) != caption) continue;
    RemoveSheet(s);
    return;
  }
}

void ReadingsListForm::RemoveSheet(int sheet) {
  const bool quiet = building_;
  // removeTab can emit currentChanged while the book still holds the old sheet, so the handlers
  // must be muted until all three lists agree again.
  building_ = true;
  QWidget* view = bookData_->widget(sheet);
  bookData_->removeTab(sheet);
  // removeTab does not delete the page. The view goes before its model, so it never outlives the
  // data it shows.
  delete view;
  delete models_[static_cast<size_t>(sheet)];
  models_.erase(models_.begin() + sheet);
  book_.Sheets.erase(book_.Sheets.begin() + sheet);
  // Removing sheet 1 of four makes the old 2 and 3 into 1 and 2; without this their models would
  // read the wrong sheet.
  for (size_t k = static_cast<size_t>(sheet); k < models_.size(); ++k) models_[k]->SetIndex(static_cast<int>(k));
  building_ = quiet;
  if (lastSheet_ >= sheet && lastSheet_ > 0) --lastSheet_;
}

void ReadingsListForm::CloseWindow() {
  // Inside an MDI area the frame has to close, which closes this widget with it; closing the
  // widget alone would leave the frame.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
  else close();
}

void ReadingsListForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void ReadingsListForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    host_.ShowListHelp();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ReadingsListForm::FormClose() {
  if (closed_) return;
  // Set before the host is called, so a call back into the form finds it closed and the host is
  // told only once, whether the close event or the destructor comes first.
  closed_ = true;
  host_.ReadingsListClosed(*this);
}

}  // namespace ostrevia
