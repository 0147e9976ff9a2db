#pragma once
// The readings list windows: TFormList ("FormList", caption "Lista de Dados") lists the current-format
// history chart windows (TFormFile), TFormListOld ("FormListOld") the sixteen-pen ones (TFormFileOld).
// Both are a ReadingsListForm: the information text of one chart on top (MemoInfo), and below it the
// workbook (BookData), one tab per sheet, each sheet a QTableView over a model of the sheet's text
// cells, so that a sheet of 16384 rows scrolls and selects as fast as a small one. The sheets, their
// rows and messages and the information text come from viewing/readings_list.h; the workbook is a
// Workbook (viewing/workbook.h) that copy, print and the XLS export read through Book() and
// Selection().
//
// The main window creates the list with the active chart's caption as LinkedCaption, puts it in a
// sub-window, runs FormActivate when that sub-window becomes the active one, links it to a chart
// (SetLinkedCaption) when a chart window of the list's kind is activated or the readings command shows
// the list again (ShowAgain), and calls RemoveChartSheet from the chart window's close. The first
// activation fills one sheet per chart window of the list's kind, in child order; a later activation
// adds sheets for charts opened since. A chart whose view holds no acquisition gets no sheet and is
// not tried again until ShowAgain. Meeting a chart window of the other kind tells text 19, once per
// activation. A click on another sheet's tab links the list to that sheet's chart and shows its
// information text; so does a change of the selection, for every chart window whose file name is the
// sheet's name.
//
// The list closes itself (its sub-window when it has one) when the chart of its only sheet closes (or
// any chart while it has only its first empty sheet); the host is told once, whichever way it goes.
#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "viewing/readings_list.h"
#include "viewing/workbook.h"

class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QTextEdit;

namespace ostrevia {

class HistoryChartForm;
class ListHost;

// The chart window as the list reads it: caption, record, shown pens, the time axis's data and view.
ListedChart ListedChartOf(const HistoryChartForm& chart);

// One sheet's cells for a QTableView: every cell's text, a blank heading over each column, the rows
// numbered from 1.
class SheetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Sheet `index` of the book: the model follows the book as sheets are added after it.
  SheetModel(const Workbook* book, int index, QObject* parent = nullptr);
  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  // The sheet's cells were replaced.
  void Reset();
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const WorkbookSheet* Sheet() const;
  const Workbook* book_;
  int index_;
};

class ReadingsListForm : public QWidget {
  Q_OBJECT

 public:
  ~ReadingsListForm() override;

  ReadingsListKind Kind() const { return kind_; }
  const std::string& LinkedCaption() const { return linkedCaption_; }
  void SetLinkedCaption(const std::string& caption) { linkedCaption_ = caption; }
  // The readings command shows the list again: linked to `caption`, charts refused before are tried
  // again at the next activation.
  void ShowAgain(const std::string& caption);
  const std::string& InfoCaption() const { return infoCaption_; }
  const MessageTable& Texts() const { return texts_; }
  const ListedColumns& LastColumns() const { return lastColumns_; }

  // The workbook as shown, the current sheet (0-based) and its selection (0-based cells; the current
  // cell alone when nothing is selected).
  const Workbook& Book() const { return book_; }
  int SheetCount() const { return static_cast<int>(book_.Sheets.size()); }
  int CurrentSheet() const;
  void SelectSheet(int sheet);
  CellRange Selection() const;
  QTableView* SheetView(int sheet) const;
  QPlainTextEdit* MemoInfo() const { return memoInfo_; }
  QTextEdit* RichInfo() const { return richInfo_; }
  QTabWidget* BookData() const { return bookData_; }

  // FillSheet into sheet number `sheet` (0-based; one past the last adds a sheet): false, with its
  // message shown, when the chart's view holds no acquisition (a new sheet is then not kept).
  bool FillSheet(int sheet, const HistoryChartForm& chart);
  void ShowChartInfo(const HistoryChartForm& chart);
  void RemoveChartSheet(const std::string& caption);
  HistoryChartForm* FindLinkedChart() const;

 public slots:
  void FormActivate();
  void FormShow();
  void BookDataMouseUp();
  void BookDataSelChange();

 protected:
  ReadingsListForm(ListHost& host, ReadingsListKind kind, const std::string& linkedCaption, QWidget* parent);
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowListMessage(const ListMessage& message);
  QTableView* AddSheetView(int sheet);
  void ApplyColumns(int sheet);
  void RemoveSheet(int sheet);
  void CloseWindow();
  void FormClose();

  ListHost& host_;
  ReadingsListKind kind_;
  MessageTable texts_;
  Workbook book_;
  std::vector<SheetModel*> models_;
  QPlainTextEdit* memoInfo_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* bookData_ = nullptr;
  QTextEdit* richInfo_ = nullptr;
  std::string linkedCaption_, infoCaption_;
  ListedColumns lastColumns_;
  int lastSheet_ = 0;
  bool sheetsBuilt_ = false;
  bool building_ = false;
  bool closed_ = false;
  std::vector<QPointer<HistoryChartForm>> refused_;  // null once the chart is gone
};

class TFormList : public ReadingsListForm {
  Q_OBJECT
 public:
  TFormList(ListHost& host, const std::string& linkedCaption, QWidget* parent = nullptr);
};

class TFormListOld : public ReadingsListForm {
  Q_OBJECT
 public:
  TFormListOld(ListHost& host, const std::string& linkedCaption, QWidget* parent = nullptr);
};

}  // namespace ostrevia
