// The readings list windows offscreen, over real history chart windows opened from files: the sheets
// built at the first activation and extended later, the zoomed chart's rows and message, the linked
// caption and the information text, a click on another sheet, the sheet of a closing chart removed and
// the list closed with the only one, the legacy list and the other kind's text, and a sheet of 16384
// rows by 16 pens through the table view.
#include "viewing/readings_list_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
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
#include "viewing/list_host.h"

namespace ostrevia {
namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

double At(int h, int m, int s, int ms = 0) { return OleDate(2026, 12, 30, h, m, s, ms); }

// The main window as far as the lists need it: it keeps the chart windows in child order and, as
// TFormMain must, drops a closing chart's sheet from the list of its kind.
class Frame : public viewing_test::FakeHost, public ListHost {
 public:
  std::vector<HistoryChartForm*> HistoryChartWindows() const override { return charts; }
  void ReadingsListClosed(ReadingsListForm& closed) override {
    ++listsClosed;
    if (list == &closed) list = nullptr;
  }
  void ShowListHelp() override { ++help; }
  void HistoryChartClosed(HistoryChartForm& window) override {
    FakeHost::HistoryChartClosed(window);
    charts.erase(std::remove(charts.begin(), charts.end(), &window), charts.end());
    const bool legacy = window.Layout().kind == HistoryChartKind::Legacy;
    if (list && (list->Kind() == ReadingsListKind::Legacy) == legacy)
      list->RemoveChartSheet(window.windowTitle().toStdString());
  }

  HistoryChartForm* Open(const std::string& path) { return Adopt(OpenHistoryWindow(*this, path)); }
  HistoryChartForm* Open(HistoryChartSource source) { return Adopt(OpenHistoryWindow(*this, std::move(source))); }
  HistoryChartForm* Adopt(QWidget* window) {
    auto* chart = static_cast<HistoryChartForm*>(window);
    if (!chart) return nullptr;
    chart->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
    owned.emplace_back(chart);
    charts.push_back(chart);
    return chart;
  }

  std::vector<HistoryChartForm*> charts;
  std::vector<std::unique_ptr<QWidget>> owned;
  ReadingsListForm* list = nullptr;
  int listsClosed = 0, help = 0;
};

FixturePen PenOf(const std::string& tag, uint8_t decimals = 1) {
  FixturePen pen;
  pen.tag = tag;
  pen.unit = "bar";
  pen.decimals = decimals;
  pen.multiplier = 1;
  return pen;
}

// Two pens, `count` samples a minute apart from 10:00:00; pen 1 counts up by 0.1, pen 2 is 50.0; alarm
// states: pen 1 high on odd samples.
std::string TwoPenFile(const fixture::ScratchFolder& scratch, const std::string& name, int count) {
  HistoryFixture file;
  file.Title("Linha " + name);
  file.Pen(1, PenOf("P1")).Pen(2, PenOf("P2"));
  for (int k = 0; k < count; ++k)
    file.Sample(At(10, 0, 0) + k / 1440.0, {static_cast<int16_t>(k), 500},
                {static_cast<int16_t>(k % 2), 0});
  const std::string path = scratch.File(name);
  file.WriteTo(path);
  return path;
}

std::string LegacyFile(const fixture::ScratchFolder& scratch, const std::string& name) {
  HistoryFixture file(HistoryFixture::kLegacy);
  file.Pen(1, PenOf("V1")).Pen(2, PenOf("V2"));
  for (int k = 0; k < 4; ++k) file.Sample(At(9, k, 0), {static_cast<int16_t>(10 * k), 7});
  const std::string path = scratch.File(name);
  file.WriteTo(path);
  return path;
}

struct List {
  std::unique_ptr<ReadingsListForm> form;
  ReadingsListForm* operator->() const { return form.get(); }
  ReadingsListForm& operator*() const { return *form; }
};

template <class Form>
List MakeList(Frame& frame, const std::string& linked) {
  List list{std::make_unique<Form>(frame, linked)};
  list->setAttribute(Qt::WA_DeleteOnClose, false);
  frame.list = list.form.get();
  list->show();
  return list;
}

QString Cell(ReadingsListForm& list, int sheet, int row, int column) {
  QAbstractItemModel* model = list.SheetView(sheet)->model();
  return model->data(model->index(row, column)).toString();
}

TEST(ReadingsListForm, TheFirstActivationGivesEachChartASheetAndShowsTheLinkedChart) {
  fixture::ScratchFolder scratch;
  Frame frame;
  HistoryChartForm* a = frame.Open(TwoPenFile(scratch, "a.hst", 3));
  HistoryChartForm* b = frame.Open(TwoPenFile(scratch, "b.hst", 5));
  ASSERT_TRUE(a && b);
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormList>(frame, b->windowTitle().toStdString());
  EXPECT_EQ(list->objectName(), "FormList");
  EXPECT_EQ(list->windowTitle(), "Lista de Dados");
  list->FormActivate();
  EXPECT_TRUE(boxes.Boxes().isEmpty());

  ASSERT_EQ(list->SheetCount(), 2);
  QTabWidget* book = list->BookData();
  EXPECT_EQ(book->tabText(0), "a.hst");
  EXPECT_EQ(book->tabText(1), "b.hst");
  // The linked chart's sheet is in front, its information text above.
  EXPECT_EQ(list->CurrentSheet(), 1);
  EXPECT_EQ(list->InfoCaption(), b->windowTitle().toStdString());
  const QString info = list->MemoInfo()->toPlainText();
  EXPECT_TRUE(info.startsWith(QString::fromUtf8("Título: Linha b.hst\nNome do Arquivo:    ") + b->windowTitle())) << info.toStdString();
  EXPECT_TRUE(list->MemoInfo()->isReadOnly());

  // The grid: the key column hidden, blank headings, rows numbered, the cells of the sheet.
  QTableView* view = list->SheetView(1);
  EXPECT_TRUE(view->isColumnHidden(0));
  // The date and time columns are wide enough for their texts in the view's font.
  EXPECT_GE(view->columnWidth(1), kDateColumnPixels);
  EXPECT_LT(view->fontMetrics().horizontalAdvance("30/12/2026"), view->columnWidth(1));
  EXPECT_LT(view->fontMetrics().horizontalAdvance("10:03:00.0"), view->columnWidth(2));
  EXPECT_EQ(view->model()->rowCount(), 6);
  EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), " ");
  EXPECT_EQ(view->model()->headerData(0, Qt::Vertical).toString(), "1");
  EXPECT_EQ(Cell(*list, 1, 0, 0), b->windowTitle());
  EXPECT_EQ(Cell(*list, 1, 0, 3), "P1");
  EXPECT_EQ(Cell(*list, 1, 0, 5), "Alm. 1");
  EXPECT_EQ(Cell(*list, 1, 4, 2), "10:03:00.0");
  EXPECT_EQ(Cell(*list, 1, 4, 3), "0.3");
  EXPECT_EQ(Cell(*list, 1, 4, 5), "1");  // sample 3's alarm state, on sample 3's row
  EXPECT_EQ(Cell(*list, 1, 5, 5), "0");
  EXPECT_EQ(list->Book().Sheets[1].Cell(3, 4), "50.0");
  EXPECT_EQ(list->LastColumns().ShownPens, 2);

  // A click on the other sheet links the list to its chart.
  book->setCurrentIndex(0);
  EXPECT_EQ(list->LinkedCaption(), a->windowTitle().toStdString());
  EXPECT_EQ(list->InfoCaption(), a->windowTitle().toStdString());
  EXPECT_EQ(list->FindLinkedChart(), a);

  // A selection shows the chart of the sheet's name, and reads back as one range.
  list->SelectSheet(1);
  view->selectionModel()->select(QItemSelection(view->model()->index(1, 1), view->model()->index(3, 4)),
                                 QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(list->InfoCaption(), b->windowTitle().toStdString());
  const CellRange range = list->Selection();
  EXPECT_EQ(range.Top, 1);
  EXPECT_EQ(range.Left, 1);
  EXPECT_EQ(range.Bottom, 3);
  EXPECT_EQ(range.Right, 4);

  // F1: the help.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(list.form.get(), &f1);
  EXPECT_EQ(frame.help, 1);
}

TEST(ReadingsListForm, AZoomedChartListsItsViewAndSaysWhereItStarts) {
  fixture::ScratchFolder scratch;
  Frame frame;
  HistoryChartForm* chart = frame.Open(TwoPenFile(scratch, "z.hst", 10));
  ASSERT_TRUE(chart);
  chart->SetZoomTimeMin(At(10, 2, 30));
  chart->SetZoomTimeMax(At(10, 6, 0));
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormList>(frame, chart->windowTitle().toStdString());
  list->FormActivate();
  ASSERT_EQ(boxes.Messages().size(), 1);
  EXPECT_EQ(boxes.Messages()[0], QString::fromUtf8("Primeira Aquisição: 30/12/2026 10:02:30.0"));
  // From 10:03 (the first at or after the start) to 10:06 (the first at or after the end).
  ASSERT_EQ(list->Book().Sheets[0].RowCount, 5);
  EXPECT_EQ(Cell(*list, 0, 1, 2), "10:03:00.0");
  EXPECT_EQ(Cell(*list, 0, 1, 5), "1");  // sample 3 is high
  EXPECT_EQ(Cell(*list, 0, 4, 2), "10:06:00.0");
  EXPECT_EQ(Cell(*list, 0, 4, 3), "0.6");
}

TEST(ReadingsListForm, AViewWithoutAcquisitionsGetsNoSheetUntilTheListIsShownAgain) {
  fixture::ScratchFolder scratch;
  Frame frame;
  HistoryChartForm* a = frame.Open(TwoPenFile(scratch, "a.hst", 4));
  HistoryChartForm* b = frame.Open(TwoPenFile(scratch, "b.hst", 4));
  b->SetZoomTimeMin(At(10, 0, 10));
  b->SetZoomTimeMax(At(10, 0, 50));
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormList>(frame, a->windowTitle().toStdString());
  list->FormActivate();
  ASSERT_EQ(boxes.Boxes().size(), 1);
  EXPECT_EQ(boxes.Boxes()[0].caption, QString::fromUtf8("Atenção"));
  EXPECT_EQ(boxes.Boxes()[0].icon, MessageIcon::Information);
  EXPECT_EQ(boxes.Boxes()[0].text, b->windowTitle() + QString::fromUtf8(": O intervalo selecionado no gráfico não possui aquisições."));
  EXPECT_EQ(list->SheetCount(), 1);
  // Activated again: not asked again.
  list->FormActivate();
  EXPECT_EQ(boxes.Boxes().size(), 1);

  // A chart opened since gets its sheet at the end; the readings command lets the refused one try again.
  HistoryChartForm* c = frame.Open(TwoPenFile(scratch, "c.hst", 2));
  b->Zoom100();
  list->ShowAgain(c->windowTitle().toStdString());
  list->FormActivate();
  ASSERT_EQ(list->SheetCount(), 3);
  EXPECT_EQ(list->BookData()->tabText(1), "b.hst");
  EXPECT_EQ(list->BookData()->tabText(2), "c.hst");
  EXPECT_EQ(list->CurrentSheet(), 2);
  EXPECT_EQ(list->InfoCaption(), c->windowTitle().toStdString());
  EXPECT_EQ(boxes.Boxes().size(), 1);
}

TEST(ReadingsListForm, AClosingChartTakesItsSheetAndTheOnlyOneTakesTheList) {
  fixture::ScratchFolder scratch;
  Frame frame;
  HistoryChartForm* a = frame.Open(TwoPenFile(scratch, "a.hst", 3));
  HistoryChartForm* b = frame.Open(TwoPenFile(scratch, "b.hst", 3));
  HistoryChartForm* empty = frame.Open(TwoPenFile(scratch, "vazio.hst", 3));
  empty->SetZoomTimeMin(At(11, 0, 0));
  empty->SetZoomTimeMax(At(12, 0, 0));
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormList>(frame, a->windowTitle().toStdString());
  list->FormActivate();
  ASSERT_EQ(list->SheetCount(), 2);

  a->close();
  ASSERT_EQ(list->SheetCount(), 1);
  EXPECT_EQ(list->BookData()->tabText(0), "b.hst");
  EXPECT_EQ(SheetKey(list->Book().Sheets[0]), b->windowTitle().toStdString());
  EXPECT_EQ(Cell(*list, 0, 0, 3), "P1");  // the view follows the sheet that moved up
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(frame.listsClosed, 0);
  // A chart without a sheet leaves the last sheet and the list alone.
  empty->close();
  EXPECT_EQ(list->SheetCount(), 1);
  EXPECT_TRUE(list->isVisible());

  b->close();
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(frame.listsClosed, 1);
  EXPECT_EQ(frame.list, nullptr);
  // The window tells the host once, however it goes.
  list.form.reset();
  EXPECT_EQ(frame.listsClosed, 1);
}

TEST(ReadingsListForm, InASubWindowTheListClosesItsFrame) {
  fixture::ScratchFolder scratch;
  Frame frame;
  HistoryChartForm* a = frame.Open(TwoPenFile(scratch, "a.hst", 3));
  QMdiArea area;
  area.show();
  ScopedMessageBoxes boxes;
  auto* list = new TFormList(frame, a->windowTitle().toStdString());
  frame.list = list;
  QMdiSubWindow* child = area.addSubWindow(list);
  child->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(child, &QMdiSubWindow::aboutToActivate, list, &ReadingsListForm::FormActivate);
  child->show();
  area.setActiveSubWindow(child);
  EXPECT_EQ(list->SheetCount(), 1);
  EXPECT_EQ(list->Book().Sheets[0].Name, "a.hst");
  QPointer<QMdiSubWindow> watched = child;
  a->close();
  EXPECT_EQ(frame.listsClosed, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  EXPECT_TRUE(area.subWindowList().isEmpty());
}

// The pens' limits in the information text are "%7.1f" and the like with a point, whatever the user's
// locale (the window tests run under pt_BR.UTF-8 as well).
TEST(ReadingsListForm, TheInformationLinesWriteThePensLimitsWithAPoint) {
  fixture::ScratchFolder scratch;
  HistoryFixture file(HistoryFixture::kLegacy);
  FixturePen one = PenOf("L1", 1), two = PenOf("L2", 2);
  one.inputType = two.inputType = 18;  // limits as stored, not from the sensor tables
  one.lower = -160, one.upper = 850;
  two.lower = -1005, two.upper = 5000;
  file.Pen(1, one).Pen(2, two);
  for (int k = 0; k < 3; ++k) file.Sample(At(9, k, 0), {static_cast<int16_t>(k), 7});
  file.WriteTo(scratch.File("limites.hst"));
  Frame frame;
  HistoryChartForm* chart = frame.Open(scratch.File("limites.hst"));
  ASSERT_NE(chart, nullptr);
  List list = MakeList<TFormListOld>(frame, chart->windowTitle().toStdString());
  list->FormActivate();
  const QString info = list->MemoInfo()->toPlainText();
  for (const char* limits : {"    1      -16.0       85.0", "    1     -10.05      50.00"})
    EXPECT_TRUE(info.contains(limits)) << limits << "\n" << info.toStdString();
  EXPECT_EQ(Cell(*list, 0, 3, 3), "0.2");
}

TEST(ReadingsListForm, TheLegacyListShowsItsOwnKindWithoutAlarmsAndTellsOfTheOtherOnce) {
  fixture::ScratchFolder scratch;
  Frame frame;
  HistoryChartForm* current = frame.Open(TwoPenFile(scratch, "novo.hst", 3));
  HistoryChartForm* legacy = frame.Open(LegacyFile(scratch, "velho.hst"));
  HistoryChartForm* current2 = frame.Open(TwoPenFile(scratch, "novo2.hst", 3));
  ASSERT_TRUE(current && legacy && current2);
  ASSERT_EQ(legacy->objectName(), "FormFileOld");
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormListOld>(frame, legacy->windowTitle().toStdString());
  EXPECT_EQ(list->objectName(), "FormListOld");
  list->FormActivate();
  const QString otherKind = QString::fromUtf8(
      "Os arquivos abertos são de versões diferentes. Nem todas as tabelas de dados podem ser apresentadas na mesma janela.");
  EXPECT_EQ(boxes.Messages(), QStringList{otherKind});
  ASSERT_EQ(list->SheetCount(), 1);
  const WorkbookSheet& sheet = list->Book().Sheets[0];
  EXPECT_EQ(sheet.Name, "velho.hst");
  ASSERT_EQ(sheet.ColumnCount, 3 + 2);
  for (int c = 0; c < sheet.ColumnCount; ++c) EXPECT_FALSE(sheet.Cell(0, c).starts_with("Alm. ")) << c;
  EXPECT_EQ(Cell(*list, 0, 4, 3), "3.0");
  // The full form of the information text, always.
  EXPECT_TRUE(list->MemoInfo()->toPlainText().contains(QString::fromUtf8("Versão de Firmware: V")));
  // Once per activation.
  list->FormActivate();
  EXPECT_EQ(boxes.Messages().size(), 2);

  // The current list of the same frame: its two charts, and the text once.
  boxes.Clear();
  List currentList = MakeList<TFormList>(frame, current->windowTitle().toStdString());
  currentList->FormActivate();
  EXPECT_EQ(boxes.Messages(), QStringList{otherKind});
  EXPECT_EQ(currentList->SheetCount(), 2);
}

TEST(ReadingsListForm, ASheetOf16384RowsBy16PensScrollsAndSelectsThroughTheModel) {
  fixture::ScratchFolder scratch;
  HistoryFixture file;
  for (int slot = 1; slot <= 8; ++slot) file.Pen(slot, PenOf("A" + std::to_string(slot)));
  for (int slot = 11; slot <= 18; ++slot) file.Pen(slot, PenOf("B" + std::to_string(slot)));
  for (int k = 0; k < 17000; ++k) {
    const int16_t v = static_cast<int16_t>(k % 1000);
    file.Sample(At(0, 0, 0) + k * (1.0 / 86400.0), {v, v, v, v, v, v, v, v, 0, 0, v, v, v, v, v, v, v, v}, {1});
  }
  file.WriteTo(scratch.File("longo.hst"));
  Frame frame;
  HistoryChartForm* chart = frame.Open(scratch.File("longo.hst"));
  ASSERT_TRUE(chart);
  ASSERT_TRUE(chart->SixteenPanels());
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormList>(frame, chart->windowTitle().toStdString());
  list->FormActivate();
  ASSERT_EQ(boxes.Boxes().size(), 1);
  EXPECT_EQ(boxes.Boxes()[0].icon, MessageIcon::Warning);
  EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QString::fromUtf8("Não é possível apresentar todas as aquisições")));
  EXPECT_TRUE(boxes.Boxes()[0].text.contains(QString::fromUtf8("Última Aquisição: 30/12/2026 04:33:03.0")))
      << boxes.Boxes()[0].text.toStdString();

  QTableView* view = list->SheetView(0);
  // Key, date, time, 16 pens, then 20 alarm columns.
  ASSERT_EQ(view->model()->rowCount(), 16385);
  ASSERT_EQ(view->model()->columnCount(), 3 + 16 + 20);
  EXPECT_EQ(Cell(*list, 0, 16384, 2), "04:33:03.0");
  EXPECT_EQ(Cell(*list, 0, 16384, 3), "38.3");
  EXPECT_EQ(Cell(*list, 0, 16384, 19), "1");
  // The rows have one fixed height: nothing is measured from the cells.
  EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  view->resize(600, 400);
  view->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(view->rowAt(view->viewport()->height() - 2), 16384);
  view->selectAll();
  const CellRange all = list->Selection();
  EXPECT_EQ(all.Top, 0);
  EXPECT_EQ(all.Bottom, 16384);
  EXPECT_EQ(all.Right, 3 + 16 + 20 - 1);
}

TEST(ReadingsListForm, TheLegacyListHasAColumnForEveryPenPastTheEighth) {
  // Ten pens, of a legacy file and of a join: pens 9 and 10 are listed like the others.
  fixture::ScratchFolder scratch;
  HistoryFixture file(HistoryFixture::kLegacy);
  for (int slot = 1; slot <= 10; ++slot) file.Pen(slot, PenOf("V" + std::to_string(slot), 0));
  for (int k = 0; k < 3; ++k)
    file.Sample(At(9, k, 0), {10, 20, 30, 40, 50, 60, 70, 80, static_cast<int16_t>(90 + k), static_cast<int16_t>(100 + k)});
  file.WriteTo(scratch.File("dez.hst"));
  auto joined = std::make_unique<Device>();
  {
    std::vector<uint32_t> counts(16, 0);
    std::fill(counts.begin(), counts.begin() + 10, 3u);
    AllocateStorage(*joined, counts, false);
    joined->ChannelCount = 16;
    for (int s = 0; s < 10; ++s) {
      joined->Tag[s] = "V" + std::to_string(s + 1);
      for (int k = 0; k < 3; ++k) {
        joined->Values[s][k] = s < 8 ? static_cast<float>(10 * (s + 1)) : static_cast<float>(10 * (s + 1) + k);
        joined->Times[s][k] = At(9, k, 0);
      }
    }
    joined->FirstTime = At(9, 0, 0);
    joined->LastTime = At(9, 2, 0);
  }
  for (const bool combined : {false, true}) {
    SCOPED_TRACE(combined ? "a join" : "a legacy file");
    Frame frame;
    HistoryChartForm* chart = nullptr;
    if (combined) {
      HistoryChartSource source;
      source.origin = HistoryChartSource::Origin::Combination;
      source.Record = std::move(joined);
      source.Caption = "Gráfico Junção 1";
      chart = frame.Open(std::move(source));
    } else {
      chart = frame.Open(scratch.File("dez.hst"));
    }
    ASSERT_TRUE(chart);
    ScopedMessageBoxes boxes;
    List list = MakeList<TFormListOld>(frame, chart->windowTitle().toStdString());
    list->FormActivate();
    ASSERT_EQ(list->SheetCount(), 1);
    const WorkbookSheet& sheet = list->Book().Sheets[0];
    ASSERT_EQ(sheet.ColumnCount, 3 + 10);
    EXPECT_EQ(Cell(*list, 0, 0, 11).toStdString(), "V9");
    EXPECT_EQ(Cell(*list, 0, 0, 12).toStdString(), "V10");
    EXPECT_EQ(Cell(*list, 0, 3, 11).toStdString(), "92");
    EXPECT_EQ(Cell(*list, 0, 3, 12).toStdString(), "102");
    EXPECT_EQ(list->LastColumns().ShownPens, 10);
  }
}

TEST(ReadingsListForm, WarnsOfTheRowLimitOnlyPastIt) {
  // One pen, a sample a second from midnight: 16384 rows fit, the 16385th is one too many; in both lists,
  // and for a chart zoomed on both ends (from sample 100 on) as well.
  constexpr double kSecond = 1.0 / 86400.0;
  const struct Case {
    HistoryFixture::Format format;
    int samples;
    int zoomFrom;  // the first sample in view, -1: not zoomed
    int rows;      // the samples in view
  } cases[] = {
      {HistoryFixture::kCurrent, 16384, -1, 16384}, {HistoryFixture::kCurrent, 16385, -1, 16385},
      {HistoryFixture::kLegacy, 16384, -1, 16384},  {HistoryFixture::kLegacy, 16385, -1, 16385},
      {HistoryFixture::kCurrent, 16600, 100, 16384}, {HistoryFixture::kCurrent, 16600, 100, 16385},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.format == HistoryFixture::kCurrent ? "TFormList " : "TFormListOld ")
                                    << c.rows << " rows in view");
    fixture::ScratchFolder scratch;
    HistoryFixture file(c.format);
    file.Pen(1, PenOf("A", 0));
    for (int k = 0; k < c.samples; ++k) file.Sample(At(0, 0, 0) + k * kSecond, {static_cast<int16_t>(k % 1000)});
    file.WriteTo(scratch.File("limite.hst"));
    Frame frame;
    HistoryChartForm* chart = frame.Open(scratch.File("limite.hst"));
    ASSERT_TRUE(chart);
    const int first = std::max(c.zoomFrom, 0);
    if (c.zoomFrom >= 0) {
      chart->SetZoomTimeMin(At(0, 0, 0) + first * kSecond);
      chart->SetZoomTimeMax(At(0, 0, 0) + (first + c.rows - 1) * kSecond);
    }
    ScopedMessageBoxes boxes;
    List list = c.format == HistoryFixture::kCurrent ? MakeList<TFormList>(frame, chart->windowTitle().toStdString())
                                                     : MakeList<TFormListOld>(frame, chart->windowTitle().toStdString());
    list->FormActivate();
    std::vector<ScopedMessageBoxes::Box> warnings;
    for (const auto& box : boxes.Boxes())
      if (box.icon == MessageIcon::Warning) warnings.push_back(box);
    const std::string start = ListMessageTime(At(0, 0, 0) + first * kSecond);
    const bool tooMany = c.rows > 16384;
    ASSERT_EQ(warnings.size(), tooMany ? 1u : 0u) << boxes.Messages().join("\n").toStdString();
    if (tooMany) {
      EXPECT_EQ(warnings[0].text.toStdString(),
                "Não é possível apresentar todas as aquisições do intervalo selecionado no gráfico.\n\n"
                "Primeira Aquisição: " + start + "\nÚltima Aquisição: " +
                    ListMessageTime(At(0, 0, 0) + (first + 16383) * kSecond));
    }
    // Every sample up to the limit has its row, the last one included.
    QTableView* view = list->SheetView(0);
    ASSERT_EQ(view->model()->rowCount(), 1 + 16384);
    EXPECT_EQ(Cell(*list, 0, 1, 2).toStdString(), start.substr(11));
    EXPECT_EQ(Cell(*list, 0, 16384, 2).toStdString(), TimeToText(At(0, 0, 0) + (first + 16383) * kSecond) + ".0");
    EXPECT_EQ(Cell(*list, 0, 16384, 3).toStdString(), std::to_string((first + 16383) % 1000));
  }
}

TEST(ReadingsListForm, TakesItsTextsFromTheTranslation) {
  fixture::ScratchFolder scratch;
  std::vector<std::string> lines(307, "");
  lines[127] = "Date";
  lines[195] = "Readings";
  lines[196] = "Time";
  lines[198] = "First reading";
  fixture::WriteTranslation(scratch.File("Language.trl"), lines);
  Frame frame;
  HistoryChartForm* chart = frame.Open(TwoPenFile(scratch, "t.hst", 5));
  chart->SetZoomTimeMin(At(10, 1, 30));
  chart->SetZoomTimeMax(At(10, 3, 0));
  ASSERT_TRUE(ProgramTranslation().Load(scratch.File("Language.trl")));
  ScopedMessageBoxes boxes;
  List list = MakeList<TFormListOld>(frame, chart->windowTitle().toStdString());
  List current = MakeList<TFormList>(frame, chart->windowTitle().toStdString());
  ProgramTranslation().Clear();
  EXPECT_EQ(list->windowTitle(), "Readings");
  current->FormActivate();
  EXPECT_EQ(Cell(*current, 0, 0, 1), "Date");
  EXPECT_EQ(Cell(*current, 0, 0, 2), "Time");
  EXPECT_EQ(boxes.Messages(), QStringList{"First reading: 30/12/2026 10:01:30.0"});
}

}  // namespace
}  // namespace ostrevia
