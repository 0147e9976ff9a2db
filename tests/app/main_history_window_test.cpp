// The main window with its history chart windows, offscreen: opening from the command line and from
// "&Abrir" in the window of the file's kind, HistoryChartCount and the pen menu as windows close, save
// in the file's own format and save as in the format chosen (and a save that fails), the zoom commands and the zoom range
// dialog on either kind of chart, and the preferences reaching the history charts.
#include <gtest/gtest.h>

#include <QAction>
#include <QTableView>
#include <QItemSelectionModel>
#include <QClipboard>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "base/history_texts.h"
#include "app/main_form.h"
#include "history/history_reader.h"
#include "monitor/graph_form.h"
#include "prefs/prefs_dialog.h"
#include "support/files.h"
#include "support/history_fixture.h"
#include "support/scoped_env.h"
#include "ui/chart_widget.h"
#include "ui/colour_swatch.h"
#include "ui/message_boxes.h"
#include "ui/value_panel.h"
#include "viewing/readings_list_form.h"
#include "viewing/history_chart_form.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {

namespace fs = std::filesystem;
using fixture::FixturePen;
using fixture::HistoryFixture;
using fixture::OleDate;

double At(int h, int m, int s) { return OleDate(2026, 12, 30, h, m, s); }

FixturePen PenOf(const std::string& tag, uint8_t decimals = 1) {
  FixturePen pen;
  pen.tag = tag;
  pen.unit = "u";
  pen.decimals = decimals;
  pen.multiplier = 1;
  return pen;
}

// Three pens, one sample a minute from 10:00:00 to 10:10:00.
HistoryFixture ThreePens(HistoryFixture::Format format) {
  HistoryFixture file(format);
  file.Title("Forno");
  file.Pen(1, PenOf("Alfa")).Pen(2, PenOf("Beta")).Pen(3, PenOf("Gama"));
  for (int k = 0; k <= 10; ++k) {
    const auto v = static_cast<int16_t>(100 + 10 * k);
    file.Sample(At(10, k, 0), {v, static_cast<int16_t>(v + 1), static_cast<int16_t>(v + 2)});
  }
  return file;
}

// Twenty pens "T1" ... "T20" with data; slot k holds k * 10 + i at sample i (one decimal).
HistoryFixture TwentyPens() {
  HistoryFixture file;
  file.Title("Linha 20");
  for (int slot = 1; slot <= 20; ++slot) file.Pen(slot, PenOf("T" + std::to_string(slot)));
  file.Sample(At(10, 0, 0),
              {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200});
  file.Sample(At(10, 0, 5),
              {11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111, 121, 131, 141, 151, 161, 171, 181, 191, 201});
  file.Sample(At(10, 0, 10),
              {12, 22, 32, 42, 52, 62, 72, 82, 92, 102, 112, 122, 132, 142, 152, 162, 172, 182, 192, 202});
  return file;
}

struct SaveAsked {
  QString title, proposed, filter;
  QStringList filters;  // the dialog that offers a format by its filter
};

class MainHistoryWindow : public ::testing::Test {
 protected:
  void SetUp() override { ResetHistoryTexts(); }
  void TearDown() override {
    form_.reset();
    ResetHistoryTexts();
  }

  // The window with no translation file and the command line given, shown (the frame activates its
  // children only while it is on the screen); its dialogs answer from the fields.
  TFormMain& Form(const QString& commandLineFile = QString("")) {
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/Language.trl");
    options.commandLineFile = commandLineFile;
    form_ = std::make_unique<TFormMain>(options);
    MainFormHooks& hooks = form_->Hooks();
    hooks.chooseOpenFile = [this](QWidget*, const QString&, const QStringList&) { return openAnswer_; };
    hooks.chooseSaveFile = [this](QWidget*, const QString& title, const QString& proposed, const QString& filter) {
      saveAsked_.push_back({title, proposed, filter, {}});
      return saveAnswer_;
    };
    hooks.chooseSaveFileFormat = [this](QWidget*, const QString& title, const QString& proposed,
                                        const QStringList& filters, int) {
      saveAsked_.push_back({title, proposed, {}, filters});
      return std::pair<QString, int>{saveAnswer_, saveFilterAnswer_};
    };
    hooks.chooseColour = [this](QWidget*, TColor initial) {
      colourAsked_.push_back(initial);
      return colourAnswer_;
    };
    form_->show();
    return *form_;
  }

  // A command as the user gives it, the main timer having ticked since the windows changed.
  void Trigger(const char* name) {
    form_->TimerMainTimer();
    QObject* command = form_->findChild<QObject*>(name);
    ASSERT_NE(command, nullptr) << name;
    if (auto* item = qobject_cast<QAction*>(command)) item->trigger();
    else if (auto* button = qobject_cast<QToolButton*>(command)) button->click();
  }

  // "&Abrir" with the file chosen under filter 1 (history) or 2 (monitoring).
  void Open(const std::string& path, int filter = 1) {
    openAnswer_ = {QString::fromStdString(path), filter};
    Trigger("ItemOpen");
  }

  QList<QMdiSubWindow*> Children() const { return form_->MdiArea()->subWindowList(QMdiArea::CreationOrder); }
  HistoryChartForm* Chart(int index) const {
    return qobject_cast<HistoryChartForm*>(Children().value(index)->widget());
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  ScopedMessageBoxes boxes_;
  std::unique_ptr<TFormMain> form_;
  std::pair<QString, int> openAnswer_;
  QString saveAnswer_;
  int saveFilterAnswer_ = 1;
  std::vector<SaveAsked> saveAsked_;
  std::vector<TColor> colourAsked_;
  std::optional<TColor> colourAnswer_;
};

TEST_F(MainHistoryWindow, OpensEachFileInTheWindowOfItsKind) {
  const std::string current = scratch_.File("atual.hst"), legacy = scratch_.File("antigo.hst");
  const std::string notASetUp = scratch_.File("planta.mon");
  ThreePens(HistoryFixture::kCurrent).WriteTo(current);
  ThreePens(HistoryFixture::kLegacy).WriteTo(legacy);
  fixture::WriteText(notASetUp, "Comunicacao\r\nPorta=1\r\nBaud=9600\r\nTimeout=300\r\n[Janela1]\r\nTitulo=Linha 1\r\n"
                                "Pena1=Forno;Temperatura\r\nPena2=Forno;Umidade\r\n");
  struct Case {
    const char* how;
    std::string path;
    bool commandLine;
    const char* name;  // the window's component name
    bool rejected;
  };
  const Case cases[] = {
      {"current, command line", current, true, "FormFile", false},
      {"legacy, command line", legacy, true, "FormFileOld", false},
      {"current, Abrir", current, false, "FormFile", false},
      {"legacy, Abrir", legacy, false, "FormFileOld", false},
      // A file that is no set-up is a history file whatever its name: no version text, so a legacy
      // file, and no valid one. (A set-up opens as one under either filter: the monitoring tests.)
      {"no set-up, named .mon", notASetUp, false, "FormFileOld", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    boxes_.Clear();
    TFormMain& form = Form(c.commandLine ? QString::fromStdString(c.path) : QString(""));
    if (!c.commandLine) Open(c.path);
    ASSERT_EQ(Children().size(), 1);
    HistoryChartForm* chart = Chart(0);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->objectName().toStdString(), c.name);
    EXPECT_EQ(chart->windowTitle().toStdString(), c.path);
    EXPECT_EQ(form.State().HistoryChartCount, 1);
    EXPECT_EQ(form.ActiveHistoryWindow(), chart);
    if (c.rejected) {
      ASSERT_EQ(boxes_.Messages().size(), 1);
      EXPECT_TRUE(boxes_.Messages()[0].contains(QString::fromUtf8("Formato de Histórico inválido")));
      continue;
    }
    EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
    EXPECT_EQ(form.ChildWindows().front()->widget(), chart);
    // Activated: the pen menu names the chart's pens.
    EXPECT_TRUE(form.CommandEnabled("PenasMenuItem"));
    const auto& pens = form.PenMenuItems();
    EXPECT_EQ(pens[0]->text(), "Alfa");
    EXPECT_EQ(pens[2]->text(), "Gama");
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(pens[n - 1]->isVisible() && pens[n - 1]->isEnabled(), n <= 3) << n;
    // The timer enables the document commands for it.
    form.TimerMainTimer();
    EXPECT_TRUE(form.CommandEnabled("ItemSave"));
    EXPECT_TRUE(form.CommandEnabled("SpeedButtonSave"));
  }
}

TEST_F(MainHistoryWindow, CountAndPenMenuFollowTheWindowsAsTheyClose) {
  const std::string current = scratch_.File("atual.hst"), legacy = scratch_.File("antigo.hst");
  ThreePens(HistoryFixture::kCurrent).WriteTo(current);
  HistoryFixture one(HistoryFixture::kLegacy);
  one.Pen(1, PenOf("Solo")).Sample(At(9, 0, 0), {5}).Sample(At(9, 0, 1), {6});
  one.WriteTo(legacy);
  TFormMain& form = Form();
  Open(current);
  Open(legacy);
  ASSERT_EQ(Children().size(), 2);
  EXPECT_EQ(form.State().HistoryChartCount, 2);
  EXPECT_EQ(form.ActiveHistoryWindow(), Chart(1));
  EXPECT_EQ(form.PenMenuItems()[0]->text(), "Solo");
  EXPECT_FALSE(form.PenMenuItems()[1]->isVisible());

  // Closing the legacy one: the current one is active again, the menu names its pens.
  form.Fechar1Click();
  QApplication::processEvents();
  ASSERT_EQ(Children().size(), 1);
  EXPECT_EQ(form.State().HistoryChartCount, 1);
  EXPECT_TRUE(form.CommandEnabled("PenasMenuItem"));
  EXPECT_EQ(form.PenMenuItems()[0]->text(), "Alfa");
  EXPECT_TRUE(form.PenMenuItems()[2]->isVisible() && form.PenMenuItems()[2]->isEnabled());

  // Closing the last one, of either kind, hides the menu; the timer disables the document commands.
  form.Fechar1Click();
  QApplication::processEvents();
  EXPECT_TRUE(Children().isEmpty());
  EXPECT_EQ(form.State().HistoryChartCount, 0);
  EXPECT_FALSE(form.CommandEnabled("PenasMenuItem"));
  for (QAction* pen : form.PenMenuItems()) EXPECT_FALSE(pen->isVisible() || pen->isEnabled());
  form.TimerMainTimer();
  EXPECT_FALSE(form.CommandEnabled("ItemSave"));

  // A window closed behind the active one leaves the menu to the active one, of either kind.
  Open(current);
  Open(legacy);
  Children()[0]->close();
  QApplication::processEvents();
  ASSERT_EQ(Children().size(), 1);
  EXPECT_TRUE(form.CommandEnabled("PenasMenuItem"));
  EXPECT_TRUE(form.PenMenuItems()[0]->isVisible() && form.PenMenuItems()[0]->isEnabled());
  EXPECT_EQ(form.PenMenuItems()[0]->text(), "Solo");
  form.Fechar1Click();
  QApplication::processEvents();

  // A chart closed behind an active monitoring window leaves the menu to that window.
  Open(current);
  TFormGraph* graph = form.CreateMonitorWindow(false);
  ASSERT_NE(graph, nullptr);
  graph->FormActivate();
  ASSERT_TRUE(form.CommandEnabled("PenasMenuItem"));
  Children()[0]->close();
  QApplication::processEvents();
  EXPECT_EQ(form.State().HistoryChartCount, 0);
  EXPECT_TRUE(form.CommandEnabled("PenasMenuItem"));
  graph->SetCloseConfirmed(true);
  form.Fechar1Click();
  QApplication::processEvents();
  ASSERT_TRUE(Children().isEmpty());

  // The same with the legacy window closed last.
  Open(legacy);
  Open(current);
  form.Fechar1Click();
  QApplication::processEvents();
  EXPECT_TRUE(form.CommandEnabled("PenasMenuItem"));
  EXPECT_EQ(form.PenMenuItems()[0]->text(), "Solo");
  form.Fechar1Click();
  QApplication::processEvents();
  EXPECT_FALSE(form.CommandEnabled("PenasMenuItem"));
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
}

TEST_F(MainHistoryWindow, PenItemsChangeTheColoursOfTheActiveChart) {
  for (auto format : {HistoryFixture::kCurrent, HistoryFixture::kLegacy}) {
    SCOPED_TRACE(format);
    const std::string path = scratch_.File(format == HistoryFixture::kCurrent ? "a.hst" : "b.hst");
    ThreePens(format).WriteTo(path);
    TFormMain& form = Form();
      Open(path);
    HistoryChartForm* chart = form.ActiveHistoryWindow();
    ASSERT_NE(chart, nullptr);
    colourAsked_.clear();
    const TColor before = chart->ChartFile()->StyleOf(2).Colour;

    colourAnswer_.reset();  // cancelled: nothing changes
    form.PenMenuItems()[2]->trigger();
    EXPECT_EQ(colourAsked_, std::vector<TColor>{before});
    EXPECT_EQ(chart->ChartFile()->StyleOf(2).Colour, before);

    colourAnswer_ = 0x00123456;
    form.PenMenuItems()[2]->trigger();
    EXPECT_EQ(chart->ChartFile()->StyleOf(2).Colour, 0x00123456u);
    EXPECT_EQ(chart->Panel(3)->valueColour(), 0x00123456u);
  }
}

TEST_F(MainHistoryWindow, SavingATwentyPenFileAsLegacyWritesACopyWithPensOneToSixteen) {
  const std::string original = scratch_.File("linha.hst");
  TwentyPens().WriteTo(original);
  TFormMain& form = Form();
  Open(original);
  HistoryChartForm* chart = form.ActiveHistoryWindow();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->objectName(), "FormFile");

  // Save as proposes the window's own file; the legacy filter chosen, the name gets ".hst".
  saveAnswer_ = QString::fromStdString(scratch_.File("copia"));
  saveFilterAnswer_ = 2;
  Trigger("ItemSaveAs");
  ASSERT_EQ(saveAsked_.size(), 1u);
  EXPECT_EQ(saveAsked_[0].title, "Salvar Arquivo Como");
  EXPECT_EQ(saveAsked_[0].proposed.toStdString(), original);
  const std::string copy = scratch_.File("copia.hst");
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();

  Open(copy);
  HistoryChartForm* reopened = form.ActiveHistoryWindow();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->objectName(), "FormFileOld");
  ASSERT_NE(reopened->Record(), nullptr);
  const Device& saved = *reopened->Record();
  const Device& shown = *chart->Record();
  EXPECT_TRUE(reopened->SixteenPanels());
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(reopened->Panel(n)->tagLabel()->text().toStdString(), "T" + std::to_string(n));
    EXPECT_EQ(form.PenMenuItems()[n - 1]->text().toStdString(), "T" + std::to_string(n));
    ASSERT_EQ(saved.SampleCount[n - 1], 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(saved.Values[n - 1][i], shown.Values[n - 1][i]);
      EXPECT_DOUBLE_EQ(saved.Times[n - 1][i], shown.Times[n - 1][i]);
    }
  }
  EXPECT_EQ(reopened->ChartFile()->SeriesCount(), 16);

  // Save as takes no sixteen-pen window; save does, and proposes its name.
  saveAsked_.clear();
  Trigger("ItemSaveAs");
  EXPECT_TRUE(saveAsked_.empty());
  EXPECT_EQ(boxes_.Messages(), QStringList{"Selecione um gráfico de arquivo ou coleta!"});
  saveAnswer_.clear();  // cancelled
  Trigger("SpeedButtonSave");
  ASSERT_EQ(saveAsked_.size(), 1u);
  EXPECT_EQ(saveAsked_[0].proposed.toStdString(), copy);

  // Save as on the current-format window, in its own title.
  saveAsked_.clear();
  form.MdiArea()->setActiveSubWindow(Children()[0]);
  saveAnswer_ = QString::fromStdString(scratch_.File("outra.HST"));
  Trigger("ItemSaveAs");
  ASSERT_EQ(saveAsked_.size(), 1u);
  EXPECT_EQ(saveAsked_[0].title, "Salvar Arquivo Como");
  EXPECT_TRUE(fs::exists(scratch_.File("outra.HST.hst")));
}

// Saving never makes a file poorer: "Salvar" writes a chart read from a current-format file in that
// format, byte for byte what it read (alarm states, pens 17 to 20, device labels, parameter names,
// type texts, limits); "Salvar Como" offers the current format first and the legacy one after it.
TEST_F(MainHistoryWindow, SavingACurrentFormatFileKeepsEveryFieldUnlessTheLegacyFormatIsChosen) {
  FixturePen pen;
  pen.type = "Murlentrack";
  pen.label = "Forno 1";
  pen.parameter = "Canal 1";
  pen.tag = "Temp";
  pen.unit = "\xBA" "C";
  pen.decimals = 1;
  pen.inputType = 3;
  pen.lower = -200;
  pen.upper = 1200;
  pen.multiplier = 2;
  HistoryFixture file;
  file.Type("Murlentrack").Title("Linha 20").Serial("00120034").Firmware(160).Interval(0, 0, 5);
  for (int slot = 1; slot <= 20; ++slot) {
    if (slot == 10) continue;  // an unused slot: a record of zeros, no values
    FixturePen p = pen;
    p.label = "Dispositivo " + std::to_string(slot);
    p.parameter = "Canal " + std::to_string(slot);
    p.tag = "T" + std::to_string(slot);
    if (slot == 9) p.type = p.parameter = "Const.";
    file.Pen(slot, p);
  }
  file.Sample(At(10, 0, 0), {10, 20, 30, 40, 50, 60, 70, 80, 25, -9999, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200},
              {1, 0, -1, 0, 0, 0, 0, 0, -9999, -9999, 0, 0, 0, 0, 0, 0, 1, -1, 0, -9999});
  file.Sample(At(10, 0, 5),
              {-9999, 21, 31, 41, 51, 61, 71, 81, 25, -9999, 111, 121, 131, 141, 151, 161, 171, 181, 191, 32767},
              {-9999, 0, 0, 1, 0, 0, 0, 0, -9999, -9999, 0, 0, 0, 0, 0, 0, -1, 1, 1, 0});
  const std::string original = scratch_.File("linha.hst");
  file.WriteTo(original);
  const std::vector<uint8_t> bytes = file.Bytes();

  TFormMain& form = Form();
  Open(original);
  ASSERT_NE(form.ActiveHistoryWindow(), nullptr);
  // "Salvar" over the file it proposes: the same file again.
  saveAnswer_ = QString::fromStdString(original);
  Trigger("ItemSave");
  ASSERT_EQ(saveAsked_.size(), 1u);
  EXPECT_EQ(saveAsked_[0].proposed.toStdString(), original);
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
  EXPECT_EQ(fixture::ByteDifference(fixture::ReadBytes(original), bytes), "");

  // "Salvar Como": both formats, the current one first.
  const struct {
    int filter;
    bool legacy;
  } choices[] = {{1, false}, {2, true}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.filter);
    saveAsked_.clear();
    const std::string target = scratch_.File("como" + std::to_string(choice.filter) + ".hst");
    saveAnswer_ = QString::fromStdString(target);
    saveFilterAnswer_ = choice.filter;
    Trigger("ItemSaveAs");
    ASSERT_EQ(saveAsked_.size(), 1u);
    EXPECT_EQ(saveAsked_[0].filters, (QStringList{QString::fromUtf8("Arquivo Histórico Ostrevia (*.hst)"),
                                                  QString::fromUtf8("Arquivo Histórico Ostrevia, versões anteriores (*.hst)")}));
    EXPECT_EQ(IsLegacyHistoryFile(target), choice.legacy);
    if (!choice.legacy) {
      EXPECT_EQ(fixture::ByteDifference(fixture::ReadBytes(target), bytes), "");
    }
  }
  // The legacy copy opens in the sixteen-pen window, whose "Salvar" keeps it legacy.
  Open(scratch_.File("como2.hst"));
  ASSERT_EQ(form.ActiveHistoryWindow()->objectName(), "FormFileOld");
  saveAnswer_ = QString::fromStdString(scratch_.File("como2.hst"));
  Trigger("ItemSave");
  EXPECT_TRUE(IsLegacyHistoryFile(scratch_.File("como2.hst")));
}

TEST_F(MainHistoryWindow, ARecordTheReaderRejectedIsNotSavedOverItsFile) {
  const std::string damaged = scratch_.File("estragado.hst");
  std::string text;
  for (int k = 0; k < 20; ++k) text += "not a history file\n";  // text where the interval fields are
  fixture::WriteText(damaged, text);
  TFormMain& form = Form();
  Open(damaged);
  ASSERT_NE(form.ActiveHistoryWindow(), nullptr);
  boxes_.Clear();
  saveAnswer_ = QString::fromStdString(damaged);
  Trigger("ItemSave");
  EXPECT_TRUE(saveAsked_.empty());
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].contains(QString::fromStdString(damaged)));
  EXPECT_EQ(fixture::ReadText(damaged), text);
}

// The faults a save can meet on the way: each is told with the file's name and the reason, and the
// file that was there stays as it was, with no temporary file left beside it.
TEST_F(MainHistoryWindow, ASaveThatFailsSaysSoAndLeavesTheOldFile) {
  const std::string source = scratch_.File("origem.hst");
  ThreePens(HistoryFixture::kCurrent).WriteTo(source);
  const std::string folder = scratch_.File("destino");
  fs::create_directory(folder);
  const std::string target = folder + "/velho.hst";
  fixture::WriteText(target, "the old file");

  struct Fault {
    const char* what;
    bool skip;
    std::function<void()> set, clear;
  };
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  void (*oldHandler)(int) = SIG_DFL;
  const Fault faults[] = {
      {"a folder that cannot be written", geteuid() == 0,  // permissions do not bind root
       [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
       [&] { fs::permissions(folder, fs::perms::owner_all); }},
      {"a write cut short (the file size limit)", false,
       [&] {
         oldHandler = std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = saved;
         small.rlim_cur = 1024;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &saved);
         std::signal(SIGXFSZ, oldHandler);
       }},
  };
  TFormMain& form = Form();
  Open(source);
  ASSERT_NE(form.ActiveHistoryWindow(), nullptr);
  int tried = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    if (fault.skip) continue;
    ++tried;
    boxes_.Clear();
    saveAnswer_ = QString::fromStdString(target);
    fault.set();
    Trigger("ItemSave");
    fault.clear();
    ASSERT_EQ(boxes_.Messages().size(), 1);
    const QString said = boxes_.Messages()[0];
    EXPECT_TRUE(said.contains("\"" + QString::fromStdString(target) + "\"")) << said.toStdString();
    EXPECT_GT(said.size(), QString::fromStdString(target).size() + 30) << "no reason: " << said.toStdString();
    EXPECT_EQ(fixture::ReadText(target), "the old file");
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) (void)entry, ++entries;
    EXPECT_EQ(entries, 1);
  }
  EXPECT_GE(tried, 1);
}

TEST_F(MainHistoryWindow, ZoomCommandsActOnTheActiveChartOfEitherKind) {
  for (auto format : {HistoryFixture::kCurrent, HistoryFixture::kLegacy}) {
    SCOPED_TRACE(format);
    const std::string path = scratch_.File(format == HistoryFixture::kCurrent ? "a.hst" : "b.hst");
    ThreePens(format).WriteTo(path);
    TFormMain& form = Form();
      Open(path);
    HistoryChartForm* chart = form.ActiveHistoryWindow();
    ASSERT_NE(chart, nullptr);
    ChartWidget& plot = *chart->ChartFile();
    const double second = 1.0 / 86400;
    // 10:00:00 to 10:10:00: in shows 10:01:00 to 10:09:00, out from there 10:00:12 to 10:09:48.
    Trigger("ItemZoomIn");
    EXPECT_NEAR(plot.TimeRange().Min, At(10, 1, 0), second / 1000);
    EXPECT_NEAR(plot.TimeRange().Max, At(10, 9, 0), second / 1000);
    EXPECT_EQ(plot.Foot(), QString::fromUtf8("1ª aq.: 30/12/2026 10:01:00   Última aq.: 30/12/2026 10:09:00"));
    Trigger("SpeedButtonZoomOut");
    EXPECT_NEAR(plot.TimeRange().Min, At(10, 0, 12), second / 1000);
    EXPECT_NEAR(plot.TimeRange().Max, At(10, 9, 48), second / 1000);
    Trigger("SpeedButtonZoomIn");
    Trigger("ItemZoomOut");
    Trigger("Item100percent");
    EXPECT_DOUBLE_EQ(plot.TimeRange().Min, At(10, 0, 0));
    EXPECT_DOUBLE_EQ(plot.TimeRange().Max, At(10, 10, 0));
    EXPECT_EQ(plot.Foot(), QString::fromUtf8("1ª aq.: 30/12/2026 10:00:00   Última aq.: 30/12/2026 10:10:00"));
  }
}

TEST_F(MainHistoryWindow, ZoomCommandsOnAMonitoringWindowClearItsScaleFlag) {
  TFormMain& form = Form();
  TFormGraph* graph = form.CreateMonitorWindow(false);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(form.ActiveMonitorWindow(), graph);
  ChartWidget& plot = *graph->Chart();
  plot.SetTimeRange(At(10, 0, 0), At(10, 10, 0));
  plot.SetValueRange(0, 100);
  graph->SetAutoScale(true);
  const double span = plot.TimeRange().Max - plot.TimeRange().Min;
  Trigger("SpeedButtonZoomIn");
  EXPECT_FALSE(graph->AutoScale());
  EXPECT_TRUE(graph->Zoomed());
  const double zoomedIn = plot.TimeRange().Max - plot.TimeRange().Min;
  EXPECT_LT(zoomedIn, span);
  graph->SetAutoScale(true);
  Trigger("ItemZoomOut");
  EXPECT_FALSE(graph->AutoScale());
  EXPECT_GT(plot.TimeRange().Max - plot.TimeRange().Min, zoomedIn);
  Trigger("SpeedButton100percent");
  EXPECT_FALSE(graph->Zoomed());
}

// The range dialog runs modally: these drive it once it is up, and close it whatever happens.
class RangeDialogDriver {
 public:
  explicit RangeDialogDriver(TFormMain& form, std::function<void(TFormRange&)> drive) {
    QTimer::singleShot(0, &form, [&form, drive, this] {
      TFormRange* dialog = form.FormRange();
      if (!dialog->isVisible()) return;
      shown = true;
      drive(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
  }
  bool shown = false;
};

void SetField(TFormRange& dialog, const char* name, const QString& text) {
  auto* edit = dialog.findChild<QLineEdit*>(name);
  ASSERT_NE(edit, nullptr) << name;
  edit->setText(text);
}

void ClickOK(TFormRange& dialog) { dialog.findChild<QPushButton*>("ButtonOK")->click(); }

TEST_F(MainHistoryWindow, ZoomRangeDialogSetsTheActiveHistoryChart) {
  for (auto format : {HistoryFixture::kCurrent, HistoryFixture::kLegacy}) {
    SCOPED_TRACE(format);
    const std::string path = scratch_.File(format == HistoryFixture::kCurrent ? "a.hst" : "b.hst");
    ThreePens(format).WriteTo(path);
    TFormMain& form = Form();
      Open(path);
    HistoryChartForm* chart = form.ActiveHistoryWindow();
    ASSERT_NE(chart, nullptr);
    ChartWidget& plot = *chart->ChartFile();

    ZoomRangeTexts shownTexts;
    RangeDialogDriver ok(form, [&](TFormRange& dialog) {
      shownTexts = dialog.Texts();
      // A range wholly after the view: the maximum goes first.
      SetField(dialog, "MaskEditInitialDate", "31/12/2026");
      SetField(dialog, "MaskEditInitialTime", "08:00:00");
      SetField(dialog, "MaskEditFinishDate", "31/12/2026");
      SetField(dialog, "MaskEditFinishTime", "09:30:00");
      SetField(dialog, "MaskEditLowLimit", "-5,5");
      SetField(dialog, "MaskEditHighLimit", "40");
      ClickOK(dialog);
    });
    Trigger("SpeedButtonZoomRange");
    ASSERT_TRUE(ok.shown);
    EXPECT_EQ(shownTexts.InitialDate, "30/12/2026");
    EXPECT_EQ(shownTexts.InitialTime, "10:00:00");
    EXPECT_EQ(shownTexts.FinishTime, "10:10:00");
    EXPECT_EQ(shownTexts.LowLimit, "8,98");  // 10.0 .. 20.2, a tenth of the span beyond
    EXPECT_EQ(shownTexts.HighLimit, "21,22");
    EXPECT_DOUBLE_EQ(plot.TimeRange().Min, OleDate(2026, 12, 31, 8, 0, 0));
    EXPECT_DOUBLE_EQ(plot.TimeRange().Max, OleDate(2026, 12, 31, 9, 30, 0));
    EXPECT_DOUBLE_EQ(plot.ValueRange().Min, -5.5);
    EXPECT_DOUBLE_EQ(plot.ValueRange().Max, 40.0);
    EXPECT_EQ(plot.Foot(), QString::fromUtf8("1ª aq.: 31/12/2026 08:00:00   Última aq.: 31/12/2026 09:30:00"));
    EXPECT_EQ(form.FormRange()->Target(), nullptr);  // the dialog holds no window once closed

    // Cancel changes nothing.
    RangeDialogDriver cancel(form, [](TFormRange& dialog) {
      SetField(dialog, "MaskEditLowLimit", "1");
      dialog.findChild<QPushButton*>("ButtonCancel")->click();
    });
    Trigger("ItemZoomRange");
    ASSERT_TRUE(cancel.shown);
    EXPECT_DOUBLE_EQ(plot.ValueRange().Min, -5.5);
  }
}

TEST_F(MainHistoryWindow, ZoomRangeDialogOnAMonitoringWindowClearsItsScaleAndMarksItZoomed) {
  TFormMain& form = Form();
  TFormGraph* graph = form.CreateMonitorWindow(false);
  ASSERT_NE(graph, nullptr);
  graph->SetAutoScale(true);
  ASSERT_FALSE(graph->Zoomed());
  RangeDialogDriver ok(form, [](TFormRange& dialog) {
    SetField(dialog, "MaskEditInitialDate", "30/12/2026");
    SetField(dialog, "MaskEditInitialTime", "10:00:00");
    SetField(dialog, "MaskEditFinishDate", "30/12/2026");
    SetField(dialog, "MaskEditFinishTime", "10:05:00");
    SetField(dialog, "MaskEditLowLimit", "2,5");
    SetField(dialog, "MaskEditHighLimit", "7");
    ClickOK(dialog);
  });
  form.ItemZoomRangeClick();
  ASSERT_TRUE(ok.shown);
  EXPECT_FALSE(graph->AutoScale());
  EXPECT_TRUE(graph->Zoomed());
  EXPECT_DOUBLE_EQ(graph->Chart()->TimeRange().Min, At(10, 0, 0));
  EXPECT_DOUBLE_EQ(graph->Chart()->TimeRange().Max, At(10, 5, 0));
  EXPECT_DOUBLE_EQ(graph->Chart()->ValueRange().Min, 2.5);
  EXPECT_DOUBLE_EQ(graph->Chart()->ValueRange().Max, 7.0);
}

TEST_F(MainHistoryWindow, ZoomCommandsWithNoChartActiveDoNothing) {
  TFormMain& form = Form();
  RangeDialogDriver none(form, [](TFormRange&) {});
  for (const char* name : {"ItemZoomRange", "SpeedButtonZoomRange", "ItemZoomIn", "ItemZoomOut", "Item100percent"}) {
    Trigger(name);
  }
  QApplication::processEvents();
  EXPECT_FALSE(none.shown);
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
}

TEST_F(MainHistoryWindow, PreferencesReachTheHistoryChartsOfBothKinds) {
  const std::string current = scratch_.File("a.hst"), legacy = scratch_.File("b.hst");
  ThreePens(HistoryFixture::kCurrent).WriteTo(current);
  ThreePens(HistoryFixture::kLegacy).WriteTo(legacy);
  TFormMain& form = Form();
  Open(current);
  Open(legacy);
  ASSERT_EQ(Children().size(), 2);
  bool shown = false;
  QTimer::singleShot(0, &form, [&] {
    TFormPrefs* prefs = form.FormPrefs();
    if (!prefs->isVisible()) return;
    shown = true;
    prefs->findChild<ColourSwatch*>("ShapeColor")->setColour(0x00102030);
    prefs->findChild<ColourSwatch*>("ShapeColorGrid")->setColour(0x00405060);
    prefs->findChild<QPushButton*>("ButtonOK")->click();
    if (prefs->isVisible()) prefs->reject();
  });
  form.ItemPreferenciasClick();
  ASSERT_TRUE(shown);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ChartWidget& plot = *Chart(k)->ChartFile();
    EXPECT_EQ(plot.axisRect()->backgroundBrush().color(), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(plot.xAxis->grid()->pen().color(), QColor(0x60, 0x50, 0x40));
  }
}

}  // namespace
}  // namespace ostrevia

namespace ostrevia {
namespace {

// Overlay and join from the menu: the two open charts, the title asked, the new legacy chart in the frame.
TEST_F(MainHistoryWindow, OverlayAndJoinOfTheTwoOpenCharts) {
  const std::string first = scratch_.File("primeiro.hst"), second = scratch_.File("segundo.hst");
  ThreePens(HistoryFixture::kCurrent).WriteTo(first);
  ThreePens(HistoryFixture::kCurrent).WriteTo(second);
  TFormMain& form = Form();
  Open(first);
  Open(second);
  ASSERT_EQ(Children().size(), 2);

  auto answerTitle = [&form](const char* title) {
    QTimer::singleShot(0, &form, [&form, title] {
      QDialog* tit = form.findChild<QDialog*>("FormTit");
      ASSERT_NE(tit, nullptr);
      tit->findChild<QLineEdit*>("EditTit")->setText(title);
      tit->accept();
    });
  };
  answerTitle("Sobre");
  Trigger("ItemMergeGraphic");
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
  ASSERT_EQ(Children().size(), 3);
  HistoryChartForm* overlay = Chart(2);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->objectName(), "FormFileOld");
  EXPECT_EQ(overlay->windowTitle(), QString::fromUtf8("Gráfico Sobreposição 1"));
  EXPECT_EQ(form.State().OverlayCounter, 2);
  EXPECT_EQ(form.State().HistoryChartCount, 3);

  // Three charts open now: the join refuses with the Part's message and opens nothing.
  boxes_.Clear();
  Trigger("ItemJoinGraphic");
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_EQ(boxes_.Messages()[0], QString::fromUtf8("Não é possível realizar a Junção com mais de 2 gráficos de arquivo "
                                                     "abertos! Deixe apenas 2 gráficos!"));
  EXPECT_EQ(Children().size(), 3);
}

}  // namespace
}  // namespace ostrevia

namespace ostrevia {
namespace {

// "&Leituras" opens the list of the active chart, "&Gráfico" brings the chart back, "Exportar para XLS"
// writes the list's workbook, and the list goes with its only chart.
TEST_F(MainHistoryWindow, ReadingsListFollowsItsChartAndExportsItsWorkbook) {
  const std::string file = scratch_.File("forno.hst");
  ThreePens(HistoryFixture::kCurrent).WriteTo(file);
  TFormMain& form = Form();
  Open(file);
  ASSERT_EQ(Children().size(), 1);

  // With the chart active, the XLS export asks for a list window.
  Trigger("ItemExpXLS");
  EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Selecione uma janela com a tabela de coletas!")});
  boxes_.Clear();

  Trigger("ItemList");
  ASSERT_EQ(Children().size(), 2);
  QWidget* list = Children()[1]->widget();
  EXPECT_EQ(list->objectName(), "FormList");
  EXPECT_EQ(form.MdiArea()->currentSubWindow(), Children()[1]);

  saveAnswer_ = QString::fromStdString(scratch_.File("leituras"));
  Trigger("ItemExpXLS");
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join("|").toStdString();
  ASSERT_FALSE(saveAsked_.empty());
  EXPECT_EQ(saveAsked_.back().title, "Exportar para");
  EXPECT_EQ(saveAsked_.back().proposed, QString::fromStdString(scratch_.File("forno.xls")));
  EXPECT_EQ(saveAsked_.back().filter, "Arquivo XLS (*.xls)");
  EXPECT_EQ(fixture::ReadText(scratch_.File("leituras.xls")).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));

  // A selection of the sheet goes to the clipboard as tab-separated cells.
  auto* listForm = qobject_cast<ReadingsListForm*>(list);
  ASSERT_NE(listForm, nullptr);
  QTableView* view = listForm->SheetView(0);
  ASSERT_NE(view, nullptr);
  const WorkbookSheet& sheet = listForm->Book().Sheets[0];
  view->selectionModel()->select(QItemSelection(view->model()->index(0, 1), view->model()->index(1, 2)),
                                 QItemSelectionModel::ClearAndSelect);
  Trigger("ItemCopy");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            sheet.Cell(0, 1) + "\t" + sheet.Cell(0, 2) + "\n" + sheet.Cell(1, 1) + "\t" + sheet.Cell(1, 2) + "\n");

  Trigger("ItemGraphic");
  EXPECT_EQ(form.MdiArea()->currentSubWindow(), Children()[0]);

  // The only chart closes: its list goes with it.
  Children()[0]->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_TRUE(Children().isEmpty());
  boxes_.Clear();
  Trigger("ItemList");
  EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Não há gráficos de arquivo abertos!")});
}

}  // namespace
}  // namespace ostrevia
