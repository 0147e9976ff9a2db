// The main window's collect command against the simulated network on a pseudo-terminal (tied to port
// COM9 in the window's own port map), and its text export commands on the chart the collection opens:
// the dialog offers the loggers only, the chosen one is read with the poll paused and the link opened on
// demand, its chart is a child window, and both exports write the core's report bytes or say why not.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "app/main_form.h"
#include "devices/poll_threads.h"
#include "collect/collect_dialog.h"
#include "collect/collect_session.h"
#include "devices/network_config.h"
#include "history/history_report.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "ui/chart_widget.h"
#include "ui/message_boxes.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_test_support.h"

namespace ostrevia {
namespace {

constexpr double kSecond = 1.0 / 86400;

sim::LoggerSetup Logger(const std::string& title, uint32_t intervals) {
  sim::LoggerSetup s;
  s.title = title;
  s.channels[0].enabled = true;
  s.channels[0].tag = "Temp";
  s.channels[0].input_type = 8;
  s.channels[1].enabled = true;
  s.channels[1].tag = "Pressao";
  s.channels[1].multiplier = 2;
  s.runs = {{{2025, 6, 2, 8, 0, 0}, intervals}};
  return s;
}

struct Row {
  const char* address;
  const char* type;
  const char* label;
};

class MainCollect : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = sim::Simulator::Start({{1, "Murlentrack"}, {2, "Vextrano"}, {3, "Murlentrack"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    sim_->With<sim::LoggerDevice>(1, [](sim::LoggerDevice& d) { ASSERT_EQ(d.Load(Logger("Estufa", 300)), ""); });
    sim_->With<sim::LoggerDevice>(3, [](sim::LoggerDevice& d) { ASSERT_EQ(d.Load(Logger("Camara fria", 700)), ""); });
    DDM_CloseDriver();
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/none.trl");
    options.commandLineFile = "";
    form_ = std::make_unique<TFormMain>(options);
    form_->Hooks().historyHost = [this] { return &host_; };
    ASSERT_TRUE(PortMap(*form_->Settings()).Tie(9, sim_->SlavePath()));
    NetworkConfig& config = form_->Network()->Config;
    config.SetPorts({{9, "Simulador (COM9)"}});
    config.PortIndex = 0;
    config.Baud = "19200";
    Link().line.Timeout = 40;
  }
  void TearDown() override {
    form_.reset();
    DDM_CloseDriver();
  }

  void Network(std::initializer_list<Row> rows) {
    NetworkConfig& config = form_->Network()->Config;
    int n = 1;
    for (const Row& r : rows) {
      config.SetCell(kColumnAddress, n, r.address);
      config.SetCell(kColumnDevice, n, r.type);
      config.SetCell(kColumnLabel, n, r.label);
      ++n;
    }
    ASSERT_TRUE(form_->Network()->Apply(form_->PollThread()).ok);
  }

  void Trigger(const char* name) {
    QObject* command = form_->findChild<QObject*>(name);
    ASSERT_NE(command, nullptr) << name;
    if (auto* item = qobject_cast<QAction*>(command)) item->trigger();
    else if (auto* button = qobject_cast<QToolButton*>(command)) button->click();
  }

  // Runs the collect command, answering its dialog with `answer` (which must close it); a dialog left open
  // is cancelled so that the test goes on.
  void Collect(const char* command, const std::function<void(TFormCollect&)>& answer) {
    bool answered = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TFormCollect& dialog = *form_->FormCollect();
      answered = dialog.isVisible();
      if (answered) answer(dialog);
      if (dialog.isVisible()) dialog.reject();
    });
    timer.start(0);
    Trigger(command);
    timer.stop();
    dialogShown_ = answered;
  }

  static void Choose(TFormCollect& dialog, const QString& label, bool erase = false) {
    auto* combo = dialog.findChild<QComboBox*>("ComboDevName");
    combo->setCurrentIndex(combo->findText(label));
    if (erase) dialog.findChild<QCheckBox*>("ckEraseAcquis")->click();
    dialog.findChild<QPushButton*>("ButtonOK")->click();
  }

  QList<HistoryChartForm*> Charts() const {
    QList<HistoryChartForm*> charts;
    for (QMdiSubWindow* child : form_->MdiArea()->subWindowList()) {
      if (auto* chart = qobject_cast<HistoryChartForm*>(child->widget())) charts << chart;
    }
    return charts;
  }

  // What the core collects from the logger at `address`.
  Device CoreRecord(uint8_t address) {
    Device logger;
    logger.Name = "x";
    logger.TypeName = "Murlentrack";
    logger.SlaveAddress = address;
    Device record;
    const CollectOutcome outcome = CollectLogger(logger, record, nullptr, [this] {
      return Link().OpenDriverPath(sim_->SlavePath(), 19200);
    });
    EXPECT_EQ(outcome.result, 0);
    return record;
  }

  // The collection of "Camara" as the user runs it, its chart active.
  HistoryChartForm* CollectCamara() {
    Network({{"1", "Murlentrack", "Estufa"}, {"2", "Vextrano", "Modulo"}, {"3", "Murlentrack", "Camara"}});
    Collect("ItemDeviceUpload", [](TFormCollect& d) { Choose(d, "Camara"); });
    const QList<HistoryChartForm*> charts = Charts();
    if (charts.size() != 1) return nullptr;
    form_->MdiArea()->setActiveSubWindow(form_->MdiArea()->subWindowList().front());
    // The fake host counts the chart windows in this test.
    form_->State().HistoryChartCount = host_.count;
    form_->TimerMainTimer();  // the document commands follow the count
    return charts.front();
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<sim::Simulator> sim_;
  viewing_test::FakeHost host_;
  std::unique_ptr<TFormMain> form_;
  ScopedMessageBoxes boxes_;
  bool dialogShown_ = false;
};

TEST_F(MainCollect, OffersTheLoggersAndChartsTheChosenOne) {
  Network({{"1", "Murlentrack", "Estufa"}, {"2", "Vextrano", "Modulo"}, {"3", "Murlentrack", "Camara"}});
  form_->PollThread()->SetPollEnabled(true);
  QStringList offered;
  QString type;
  Collect("SpeedButtonDeviceUpload", [&](TFormCollect& dialog) {
    auto* combo = dialog.findChild<QComboBox*>("ComboDevName");
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    Choose(dialog, "Camara");
    type = dialog.findChild<QLabel*>("PanelDev")->text();
  });
  ASSERT_TRUE(dialogShown_);
  EXPECT_EQ(offered, (QStringList{"Estufa", "Camara"}));
  EXPECT_EQ(type, "Murlentrack");
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();

  const QList<HistoryChartForm*> charts = Charts();
  ASSERT_EQ(charts.size(), 1);
  EXPECT_EQ(charts[0]->objectName(), "FormFile");
  EXPECT_EQ(charts[0]->windowTitle(), "Camara fria");
  // The poll runs again as before, and the link the collection opened is closed again.
  EXPECT_TRUE(form_->PollThread()->GetPollEnabled());
  EXPECT_FALSE(DDM_IfDriverExist());

  const Device expected = CoreRecord(3);
  const Device& shown = *charts[0]->Record();
  ASSERT_EQ(expected.SampleCount[0], 700u);
  EXPECT_EQ(shown.Title, expected.Title);
  EXPECT_EQ(shown.SlaveAddress, 3);
  for (size_t slot = 0; slot < expected.Values.size(); ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(shown.SampleCount[slot], expected.SampleCount[slot]);
    EXPECT_EQ(shown.Values[slot], expected.Values[slot]);
    EXPECT_EQ(shown.Times[slot], expected.Times[slot]);
  }

  // The next collection offers the same logger first.
  QString first;
  Collect("ItemDeviceUpload", [&](TFormCollect& dialog) {
    first = dialog.findChild<QComboBox*>("ComboDevName")->currentText();
  });
  EXPECT_EQ(first, "Camara");
}

TEST_F(MainCollect, ANetworkWithoutLoggersSaysSoAndACancelReadsNothing) {
  Network({{"2", "Vextrano", "Modulo"}});
  Collect("ItemDeviceUpload", [](TFormCollect&) {});
  EXPECT_FALSE(dialogShown_);
  EXPECT_EQ(boxes_.Messages(),
            QStringList{QString::fromUtf8("Não há Murlentrack na rede para coletar! Inclua-o em Dispositivo > Configurar.")});

  Network({{"1", "Murlentrack", "Estufa"}});
  boxes_.Clear();
  Collect("ItemDeviceUpload", [](TFormCollect& dialog) { dialog.findChild<QPushButton*>("ButtonCancel")->click(); });
  EXPECT_TRUE(dialogShown_);
  EXPECT_TRUE(Charts().isEmpty());
  EXPECT_TRUE(boxes_.Messages().isEmpty());
  EXPECT_EQ(sim_->RequestCount(1), 0u);
}

TEST_F(MainCollect, ExportsTheWholeChartAndTheShownSpan) {
  HistoryChartForm* chart = CollectCamara();
  ASSERT_NE(chart, nullptr);
  const Device& record = *chart->Record();
  QStringList asked;
  QString answer;
  form_->Hooks().chooseSaveFile = [&](QWidget*, const QString& title, const QString& proposed, const QString& filter) {
    asked << title << proposed << filter;
    return answer;
  };

  // The whole record; ".txt" is added to a name without it.
  answer = QString::fromStdString(folder_ + "/camara");
  Trigger("ItemExport");
  EXPECT_EQ(asked, (QStringList{"Exportar para", "Camara fria.txt", "Arquivo Texto (*.txt)"}));
  ReportOptions whole;
  whole.decimalComma = LocaleDecimalComma();
  const std::string wholeName = folder_ + "/camara.txt";
  EXPECT_EQ(fixture::ReadText(wholeName), HistoryReportText(record, wholeName, whole));

  // The span the chart shows, its ends cut to whole seconds: samples 11 to 30 of the 10-second intervals.
  const double first = record.FirstTime;
  chart->ChartFile()->SetTimeRange(first + 105.4 * kSecond, first + 305.6 * kSecond);
  answer = QString::fromStdString(folder_ + "/span.txt");
  Trigger("ExpSel");
  ReportOptions span;
  span.spanStart = first + 105 * kSecond;
  span.spanEnd = first + 305 * kSecond;
  const std::string spanText = fixture::ReadText(folder_ + "/span.txt");
  EXPECT_EQ(spanText, HistoryReportText(record, folder_ + "/span.txt", span));
  EXPECT_NE(spanText.find("\r\n0011 "), std::string::npos);
  EXPECT_NE(spanText.find("\r\n0030 "), std::string::npos);
  EXPECT_EQ(spanText.find("\r\n0031 "), std::string::npos);

  // A cancelled dialog writes nothing; the menu's twin of the whole export writes the same.
  answer.clear();
  Trigger("ExpAll");
  EXPECT_EQ(fixture::ReadText(wholeName), HistoryReportText(record, wholeName, whole));
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
}

TEST_F(MainCollect, AFailedExportSaysWhyAndLeavesTheOldFile) {
  HistoryChartForm* chart = CollectCamara();
  ASSERT_NE(chart, nullptr);
  QString answer;
  form_->Hooks().chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) { return answer; };

  // No such folder.
  answer = QString::fromStdString(folder_ + "/nenhuma/camara.txt");
  Trigger("ItemExport");
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].startsWith(QString::fromUtf8("Não foi possível exportar para \"") + answer + "\": "))
      << boxes_.Messages()[0].toStdString();
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/nenhuma"));

  // A disk that fills up while the report is written (a file-size limit stands for it): the old file stays.
  const std::string old = folder_ + "/antigo.txt";
  fixture::WriteText(old, "relatório anterior\r\n");
  answer = QString::fromStdString(old);
  boxes_.Clear();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Trigger("ExpSel");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].contains(answer)) << boxes_.Messages()[0].toStdString();
  EXPECT_EQ(fixture::ReadText(old), "relatório anterior\r\n");
  // Nothing is left beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    if (entry.path().extension() == ".txt" || entry.path().filename().string().find("antigo") != std::string::npos)
      names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"antigo.txt"});
}

TEST_F(MainCollect, ExportsTellAReadingsListFromAChart) {
  HistoryChartForm* chart = CollectCamara();
  ASSERT_NE(chart, nullptr);
  int dialogs = 0;
  form_->Hooks().chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
    ++dialogs;
    return QString();
  };
  auto* list = new QWidget;
  list->setObjectName("FormList");
  QMdiSubWindow* child = form_->MdiArea()->addSubWindow(list);
  child->show();
  form_->MdiArea()->setActiveSubWindow(child);
  for (const char* command : {"ItemExport", "ItemExpSel"}) {
    SCOPED_TRACE(command);
    boxes_.Clear();
    Trigger(command);
    EXPECT_EQ(boxes_.Messages(), QStringList{QString::fromUtf8("Selecione um gráfico de arquivo ou coleta!")});
  }
  // With no chart counted, the whole export does nothing at all (its menu item is disabled then; the
  // pop-up menu's twin is not).
  form_->State().HistoryChartCount = 0;
  boxes_.Clear();
  Trigger("ExpAll");
  EXPECT_TRUE(boxes_.Messages().isEmpty());
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace ostrevia
