// The main window's print, printer set-up and copy commands, offscreen, printing into PDF files through
// the print dialog's hook: the messages with no window and with a window that cannot be printed or
// copied; a monitoring window and a history chart printed white and shown in their colours again; a
// readings list's information text, its sheet cut at column AA with the selection offered and preset,
// the whole sheet without a range; the printer set-up kept for the next print; the ticks of a printed
// chart window on the screen as before; copies of a chart and of a selection.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrinter>
#include <QTableView>
#include <QToolButton>
#include <set>
#include <sstream>

#include "base/history_texts.h"
#include "app/main_form.h"
#include "monitor/graph_form.h"
#include "support/files.h"
#include "viewing/readings_list_form.h"
#include "support/history_fixture.h"
#include "support/pdf_tools.h"
#include "support/scoped_env.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "ui/qt_colour.h"
#include "viewing/history_chart_form.h"
#include "viewing/print_form.h"
#include "viewing/print_layout.h"
#include "viewing/readings_output.h"

namespace ostrevia {

// Stand-ins of a readings list (the frame tells it by its component name and reads it through
// ReadingsListOutput) and of a child window of no known kind.
namespace kinds {
class TFormList : public QWidget, public ReadingsListOutput {
  Q_OBJECT
 public:
  TFormList() { setObjectName("FormList"); }
  bool InformationHasFocus() const override { return infoFocus; }
  std::vector<std::string> InformationLines() const override { return info; }
  const WorkbookSheet* CurrentSheet() const override { return sheets.empty() ? nullptr : &sheets.front(); }
  std::optional<CellRange> Selection() const override { return selection; }
  void SelectRange(const CellRange& range) override { selection = range; }

  bool infoFocus = false;
  std::vector<std::string> info;
  std::vector<WorkbookSheet> sheets;
  std::optional<CellRange> selection;
};
class TFormOther : public QWidget {
  Q_OBJECT
 public:
  TFormOther() { setObjectName("FormOther"); }
};
}  // namespace kinds

namespace {

using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

constexpr TColor kChartColour = 0x00204060;
constexpr int kPngDpi = 144;

// The words of a PDF's text (cells are words: "R2C1" is not found in "R2C10").
std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

bool White(const QColor& c) { return c.red() >= 245 && c.green() >= 245 && c.blue() >= 245; }

// A sheet as the readings list makes it, 27 columns wide (A to AA) and one column more: cell (r, c)
// holds "R<r+1>C<c+1>"; column A is the hidden key.
WorkbookSheet WideSheet(int rows, int columns) {
  WorkbookSheet sheet;
  sheet.Name = "forno.hst";
  sheet.Resize(rows, columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) sheet.Cell(r, c) = "R" + std::to_string(r + 1) + "C" + std::to_string(c + 1);
  sheet.ColumnWidths.assign(static_cast<size_t>(columns), 64);
  sheet.ColumnWidths[0] = 0;
  return sheet;
}

class MainPrintWindow : public ::testing::Test {
 protected:
  void SetUp() override { ResetHistoryTexts(); }
  void TearDown() override {
    form_.reset();
    ResetHistoryTexts();
  }

  TFormMain& Form() {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/Language.trl");
    options.commandLineFile = QString("");
    form_ = std::make_unique<TFormMain>(options);
    form_->State().Preferences.ChartColor = kChartColour;
    form_->show();
    return *form_;
  }

  // A command as the user gives it, the main timer having ticked since the windows changed.
  void Trigger(const char* name) {
    form_->TimerMainTimer();
    QObject* command = form_->findChild<QObject*>(name);
    ASSERT_NE(command, nullptr) << name;
    if (auto* item = qobject_cast<QAction*>(command)) {
      ASSERT_TRUE(item->isEnabled()) << name;
      item->trigger();
    } else if (auto* button = qobject_cast<QToolButton*>(command)) {
      ASSERT_TRUE(button->isEnabled()) << name;
      button->click();
    }
  }

  HistoryChartForm* OpenChart() {
    const std::string path = scratch_.File("forno.hst");
    HistoryFixture file;
    file.Title("Forno");
    FixturePen pen;
    pen.tag = "Alfa";
    pen.unit = "u";
    pen.decimals = 1;
    pen.multiplier = 1;
    file.Pen(1, pen);
    for (int k = 0; k < 5; ++k) file.Sample(OleDate(2026, 12, 30, 10, 0, 5 * k), {static_cast<int16_t>(100 + 40 * (k % 2))});
    file.WriteTo(path);
    form_->OpenHistoryFile(QString::fromStdString(path));
    return form_->ActiveHistoryWindow();
  }

  template <class Window>
  Window* Add(Window* window) {
    QMdiSubWindow* child = form_->MdiArea()->addSubWindow(window);
    child->resize(640, 420);
    child->show();
    form_->MdiArea()->setActiveSubWindow(child);
    QApplication::processEvents();
    return window;
  }

  std::string Pdf(const std::string& name) {
    const std::string path = scratch_.File(name);
    dialogs_.PrintToPdf(QString::fromStdString(path));
    return path;
  }

  // The chart window's plot printed white on the page, and its own colour there again afterwards.
  void ExpectPrintedWhite(QWidget& window, const std::string& pdf) {
    ChartWidget* chart = window.findChild<ChartWidget*>();
    ASSERT_NE(chart, nullptr);
    const QRect plot = chart->axisRect()->rect();
    const QPoint at = chart->mapTo(&window, QPoint(plot.left() + plot.width() / 3, plot.top() + 5));
    EXPECT_EQ(WindowImage(window).pixelColor(at), ToQColor(kChartColour));
    ASSERT_EQ(fixture::PdfInfoValue(pdf, "Pages"), "1");
    const std::string png = pdf + ".png";
    ASSERT_TRUE(fixture::PdfPageToPng(pdf, 1, kPngDpi, png));
    const QImage page(QString::fromStdString(png));
    ASSERT_FALSE(page.isNull());
    const QPrinter& printer = form_->Printer();
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    const PageBox box = FitImageToPage(window.width(), window.height(), paint.width(), paint.height());
    const double perPixel = box.Width / window.width(), toPng = static_cast<double>(kPngDpi) / printer.resolution();
    const QPoint onPage(qRound((paint.left() + box.X + (at.x() + 0.5) * perPixel) * toPng),
                        qRound((paint.top() + box.Y + (at.y() + 0.5) * perPixel) * toPng));
    EXPECT_TRUE(White(page.pixelColor(onPage)));
    EXPECT_EQ(chart->axisRect()->backgroundBrush().color(), ToQColor(kChartColour));
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  ScopedMessageBoxes boxes_;
  ScopedPrintDialogs dialogs_;
  std::unique_ptr<TFormMain> form_;
};

TEST_F(MainPrintWindow, WithNoWindowOrOneOfNoKnownKindPrintAndCopySaySo) {
  TFormMain& form = Form();
  struct Case {
    const char* command;
    bool withWindow;
    const char* message;
  };
  const Case cases[] = {
      {"ItemPrint", false, "Não há janela para imprimir!"},
      {"SpeedButtonPrint", false, "Não há janela para imprimir!"},
      {"ItemCopy", false, "Não há janela para copiar!"},
      {"SpeedButtonCopy", false, "Não há janela para copiar!"},
      {"ItemPrint", true, "Esta janela não pode ser impressa!"},
      {"ItemCopy", true, "Esta janela não pode ser copiada!"},
      {"SpeedButtonCopy", true, "Esta janela não pode ser copiada!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.withWindow ? " with a window" : ""));
    boxes_.Clear();
    if (c.withWindow && form.MdiArea()->subWindowList().isEmpty()) Add(new kinds::TFormOther);
    const bool print = std::string(c.command).find("Print") != std::string::npos;
    if (print && !c.withWindow) {
      // Print is offered only while a chart is open; the command itself still says so.
      form.TimerMainTimer();
      EXPECT_FALSE(form.CommandEnabled(c.command));
      form.ItemPrintClick();
    } else if (print) {
      form.ItemPrintClick();
    } else {
      Trigger(c.command);
    }
    ASSERT_EQ(boxes_.Messages().size(), 1);
    EXPECT_EQ(boxes_.Messages()[0], QString::fromUtf8(c.message));
    EXPECT_TRUE(dialogs_.Requests().isEmpty());
  }
  // The printer set-up needs no window.
  Trigger("ItemConfigPrinter");
  EXPECT_EQ(dialogs_.PageSetups(), 1);
}

TEST_F(MainPrintWindow, TheMessagesAndTheTextsJobTitleComeFromTheTranslation) {
  std::vector<std::string> lines;
  for (int n = 0; n < 307; ++n) lines.push_back("L" + std::to_string(n));
  fixture::WriteTranslation(folder_ + "/Language.trl", lines);
  TFormMain& form = Form();
  form.ItemPrintClick();
  form.ItemCopyClick();
  auto* other = Add(new kinds::TFormOther);
  form.ItemPrintClick();
  form.ItemCopyClick();
  EXPECT_EQ(boxes_.Messages(), QStringList({"L64", "L69", "L63", "L68"}));
  other->parentWidget()->close();

  auto* list = Add(new kinds::TFormList);
  list->info = {"Forno"};
  list->infoFocus = true;
  const std::string pdf = Pdf("info.pdf");
  form.ItemPrintClick();
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), "L62");
}

TEST_F(MainPrintWindow, ChartWindowsOfBothKindsPrintWhiteAndGetTheirColoursBack) {
  TFormMain& form = Form();
  HistoryChartForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  std::string pdf = Pdf("history.pdf");
  Trigger("ItemPrint");
  ASSERT_EQ(dialogs_.Requests().size(), 1);
  EXPECT_FALSE(dialogs_.Requests()[0].offerSelection);
  EXPECT_EQ(form.Printer().printRange(), QPrinter::AllPages);
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), chart->windowTitle().toStdString());
  ExpectPrintedWhite(*chart, pdf);

  TFormGraph* graph = form.CreateMonitorWindow(false);
  ASSERT_NE(graph, nullptr);
  form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(graph->parentWidget()));
  QApplication::processEvents();
  pdf = Pdf("monitoring.pdf");
  Trigger("SpeedButtonPrint");
  ASSERT_EQ(dialogs_.Requests().size(), 2);
  ExpectPrintedWhite(*graph, pdf);

  // Cancelled: nothing printed.
  dialogs_.PrintToPdf({});
  Trigger("ItemPrint");
  EXPECT_EQ(dialogs_.Requests().size(), 3);
  EXPECT_TRUE(boxes_.Messages().isEmpty());
  graph->SetCloseConfirmed(true);
}

// Both axes' ticks as the screen draws them once the queued replots ran: label, value and pixel each,
// and the plot's rectangle.
std::vector<std::string> ShownTicks(ChartWidget& chart) {
  QApplication::processEvents();
  chart.replot(QCustomPlot::rpImmediateRefresh);
  std::vector<std::string> ticks;
  for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
    for (qsizetype i = 0; i < axis->tickVector().size(); ++i) {
      std::ostringstream tick;
      tick.precision(17);
      const double value = axis->tickVector()[i];
      tick << axis->tickVectorLabels().value(i).toStdString() << "=" << value << "@" << axis->coordToPixel(value);
      ticks.push_back(tick.str());
    }
  }
  const QRect plot = chart.axisRect()->rect();
  ticks.push_back("plot " + std::to_string(plot.left()) + "," + std::to_string(plot.top()) + " " +
                  std::to_string(plot.width()) + "x" + std::to_string(plot.height()));
  return ticks;
}

TEST_F(MainPrintWindow, APrintedChartWindowKeepsItsTicksOnTheScreen) {
  TFormMain& form = Form();
  HistoryChartForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TFormGraph* graph = form.CreateMonitorWindow(false);
  ASSERT_NE(graph, nullptr);
  graph->Chart()->SetTimeRange(OleDate(2026, 12, 30, 10, 0, 0), OleDate(2026, 12, 30, 10, 4, 0));
  graph->Chart()->SetValueRange(-3.5, 41.25);
  for (QWidget* window : std::initializer_list<QWidget*>{chart, graph}) {
    SCOPED_TRACE(window->objectName().toStdString());
    form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    ChartWidget& widget = *window->findChild<ChartWidget*>();
    const std::vector<std::string> before = ShownTicks(widget);
    ASSERT_GE(before.size(), 7);
    const std::string pdf = Pdf(window->objectName().toStdString() + ".pdf");
    Trigger("ItemPrint");
    EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
    EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), window->windowTitle().toStdString());
    EXPECT_EQ(ShownTicks(widget), before);
  }
  graph->SetCloseConfirmed(true);
}

TEST_F(MainPrintWindow, AReadingsListPrintsItsInformationTextOrItsSheetCutAtColumnAA) {
  Form();
  auto* list = Add(new kinds::TFormList);
  list->info = {"Título: Forno", "Nome do Arquivo:    /dados/forno.hst"};
  list->sheets.push_back(WideSheet(6, 30));  // columns A to AD

  // The information text, when its box has the focus.
  list->infoFocus = true;
  std::string pdf = Pdf("info.pdf");
  form_->ItemPrintClick();
  ASSERT_EQ(dialogs_.Requests().size(), 1);
  EXPECT_FALSE(dialogs_.Requests()[0].offerSelection);
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), "Informações Gerais");
  std::string text = fixture::PdfText(pdf);
  EXPECT_NE(text.find("Título: Forno"), std::string::npos) << text;
  EXPECT_NE(text.find("/dados/forno.hst"), std::string::npos);
  EXPECT_EQ(text.find("R2C2"), std::string::npos);

  // A range ending beyond AA: the dialog offers the selection, preset to it; the range is cut at AA.
  list->infoFocus = false;
  list->selection = CellRange{1, 1, 3, 29};  // B2:AD4
  pdf = Pdf("range.pdf");
  form_->ItemPrintClick();
  ASSERT_EQ(dialogs_.Requests().size(), 2);
  EXPECT_TRUE(dialogs_.Requests()[1].offerSelection);
  EXPECT_EQ(form_->Printer().printRange(), QPrinter::Selection);
  ASSERT_TRUE(list->selection);
  EXPECT_EQ(CellRangeText(*list->selection), "B2:AA4");
  text = fixture::PdfText(pdf);
  std::set<std::string> cells = Words(text);
  for (const char* cell : {"R2C2", "R4C2", "R2C27", "R4C27"}) EXPECT_TRUE(cells.count(cell)) << cell << "\n" << text;
  for (const char* cell : {"R1C2", "R5C2", "R2C28", "R3C30", "R2C1"}) EXPECT_FALSE(cells.count(cell)) << cell;
  EXPECT_EQ(fixture::PdfInfoValue(pdf, "Title"), "forno.hst");

  // No range (one cell): columns A to AA from row 1 to the sheet's last row.
  list->sheets[0].Cell(5, 5) = "";  // the last row still holds texts
  list->selection = CellRange{2, 2, 2, 2};
  pdf = Pdf("sheet.pdf");
  form_->ItemPrintClick();
  ASSERT_EQ(dialogs_.Requests().size(), 3);
  EXPECT_FALSE(dialogs_.Requests()[2].offerSelection);
  EXPECT_EQ(form_->Printer().printRange(), QPrinter::AllPages);
  EXPECT_EQ(CellRangeText(*list->selection), "A1:AA6");
  cells = Words(fixture::PdfText(pdf));
  for (const char* cell : {"R1C2", "R6C27", "R1C27"}) EXPECT_TRUE(cells.count(cell)) << cell;
  for (const char* cell : {"R1C1", "R1C28", "R6C30"}) EXPECT_FALSE(cells.count(cell)) << cell;
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
}

// The real list window, a sheet narrower than A..AA with one cell chosen: printing selects every row
// of its columns A to the last one, as far as AA goes.
TEST_F(MainPrintWindow, ARealListPrintedWithoutARangeSelectsEveryRowOfItsColumns) {
  Form();
  ASSERT_NE(OpenChart(), nullptr);
  Trigger("ItemList");
  auto* list = qobject_cast<ReadingsListForm*>(form_->MdiArea()->currentSubWindow()->widget());
  ASSERT_NE(list, nullptr);
  QTableView* view = list->SheetView(list->CurrentSheet());
  ASSERT_NE(view, nullptr);
  const WorkbookSheet& sheet = list->Book().Sheets[static_cast<size_t>(list->CurrentSheet())];
  ASSERT_LT(sheet.ColumnCount, 27);
  view->setCurrentIndex(view->model()->index(2, 1));
  Pdf("lista.pdf");
  Trigger("ItemPrint");
  EXPECT_EQ(CellRangeText(list->Selection()), CellRangeText(CellRange{0, 0, sheet.RowCount - 1, sheet.ColumnCount - 1}));
}

TEST_F(MainPrintWindow, ThePrinterSetUpStaysForTheNextPrint) {
  Form();
  auto* list = Add(new kinds::TFormList);
  list->sheets.push_back(WideSheet(3, 5));
  const auto pageSize = [](const std::string& pdf) {
    std::istringstream in(fixture::PdfInfoValue(pdf, "Page size"));
    double w = 0, h = 0;
    std::string by;
    in >> w >> by >> h;
    return std::make_pair(w, h);
  };

  // Cancelled, the set-up changes nothing.
  dialogs_.OnPageSetup([](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    return false;
  });
  form_->ItemConfigPrinterClick();
  form_->Printer().setPageOrientation(QPageLayout::Portrait);
  std::string pdf = Pdf("portrait.pdf");
  form_->ItemPrintClick();
  auto [w, h] = pageSize(pdf);
  EXPECT_LT(w, h);

  dialogs_.OnPageSetup([](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  form_->ItemConfigPrinterClick();
  EXPECT_EQ(dialogs_.PageSetups(), 2);
  for (const char* name : {"landscape1.pdf", "landscape2.pdf"}) {
    SCOPED_TRACE(name);
    pdf = Pdf(name);
    form_->ItemPrintClick();
    std::tie(w, h) = pageSize(pdf);
    EXPECT_GT(w, h);
    EXPECT_NE(fixture::PdfText(pdf).find("R3C5"), std::string::npos);
  }
}

TEST_F(MainPrintWindow, CopyPutsAChartsImageOrAListsSelectionOnTheClipboard) {
  TFormMain& form = Form();
  HistoryChartForm* chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  QApplication::clipboard()->clear();
  Trigger("ItemCopy");
  const QImage image = QApplication::clipboard()->image();
  EXPECT_EQ(image.size(), chart->size());
  EXPECT_EQ(image.pixelColor(chart->ChartFile()->mapTo(chart, chart->ChartFile()->axisRect()->rect().topLeft() +
                                                                  QPoint(chart->ChartFile()->axisRect()->width() / 3, 5))),
            ToQColor(kChartColour));

  auto* list = Add(new kinds::TFormList);
  list->sheets.push_back(WideSheet(4, 4));
  list->selection = CellRange{0, 0, 1, 2};  // A1:C2, A hidden
  Trigger("SpeedButtonCopy");
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text().toStdString(), "R1C2\tR1C3\nR2C2\tR2C3\n");
  EXPECT_TRUE(data->html().contains("<tr><td>R2C2</td><td>R2C3</td></tr>")) << data->html().toStdString();
  EXPECT_TRUE(boxes_.Messages().isEmpty());

  // A list without a selection copies nothing and says nothing.
  list->selection.reset();
  Trigger("ItemCopy");
  EXPECT_EQ(QApplication::clipboard()->mimeData()->text().toStdString(), "R1C2\tR1C3\nR2C2\tR2C3\n");
  EXPECT_TRUE(boxes_.Messages().isEmpty());
  (void)form;
}

}  // namespace
}  // namespace ostrevia

#include "main_print_window_test.moc"
