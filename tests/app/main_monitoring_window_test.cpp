// The main window's monitoring: windows opened from the menu with the pen set-up dialog, the limit of
// eight, the close of the last one, and a .mon file loaded against the simulator over a pseudo-terminal,
// charted, recorded, saved and loaded again into the same windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <thread>

#include "app/main_form.h"
#include "devices/poll_threads.h"
#include "base/settings_store.h"
#include "devices/driver_interface.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "monitor/graph_form.h"
#include "monitor/pen_setup_dialog.h"
#include "simulator.h"
#include "support/files.h"
#include "support/gui/event_wait.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

constexpr unsigned kSimPort = 7;

class MainMonitoring : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDefaultDriverFolders();
    MessageBoxes().message = [this](QWidget*, const QString&, const QString& text, MessageIcon) { messages_ << text; };
  }
  void TearDown() override {
    form_.reset();
    DDM_CloseDriver();
  }

  TFormMain& Form(const QString& commandLineFile = QString("")) {
    form_.reset();
    MainFormOptions options;
    options.translationPath = QString::fromStdString(folder_ + "/Language.trl");
    options.commandLineFile = commandLineFile;
    form_ = std::make_unique<TFormMain>(options);
    return *form_;
  }

  QList<TFormGraph*> Windows() const {
    QList<TFormGraph*> windows;
    for (QMdiSubWindow* child : form_->ChildWindows()) {
      if (auto* graph = qobject_cast<TFormGraph*>(child->widget())) windows << graph;
    }
    return windows;
  }

  // Runs the event loop until `done` holds or the time is up.
  static bool Until(const std::function<bool()>& done, int ms = 15000) {
    return fixture::RunEventsUntil(done, ms);
  }
  static void DeleteClosedWindows() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  void Trigger(const char* name) {
    auto* item = form_->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<TFormMain> form_;
  QStringList messages_;
  ScopedMessageBoxes boxes_{true};  // every question answered Yes
};

TEST_F(MainMonitoring, MenuWindowsShowThePenDialogUpToEightAndTheLastCloseStopsThePoll) {
  TFormMain& form = Form();
  form.FormShow();
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    Trigger("ItemDeviceMonitor");
    ASSERT_EQ(Windows().size(), n);
    EXPECT_TRUE(form.FormConfMonitor()->isVisible());
    EXPECT_EQ(form.FormConfMonitor()->windowTitle(), QString::fromUtf8("Configuração de Penas"));
    EXPECT_EQ(form.State().MonitorWindowCount, n);
  }
  EXPECT_EQ(Windows().front()->windowTitle(), QString::fromUtf8("Monitoração 8"));  // the front one, last made
  EXPECT_TRUE(messages_.isEmpty());
  // The window menu lists the child windows; a click brings one forward.
  auto* janela = form.findChild<QMenu*>("Janela1");
  ASSERT_NE(janela, nullptr);
  emit janela->aboutToShow();
  QList<QAction*> listed = janela->actions();
  listed = listed.mid(listed.indexOf(form.findChild<QAction*>("JanelaChildren")) + 1);
  ASSERT_EQ(listed.size(), 8);
  EXPECT_EQ(listed[0]->text(), QString::fromUtf8("&1 Monitoração 1"));
  EXPECT_TRUE(listed[7]->isChecked());
  listed[0]->trigger();
  EXPECT_EQ(form.MdiArea()->currentSubWindow()->windowTitle(), QString::fromUtf8("Monitoração 1"));

  Trigger("ItemDeviceMonitor");
  ASSERT_EQ(Windows().size(), 8);
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("O número máximo de Gráficos de monitoração que podem ser abertos é 8(oito)!")});

  // The poll runs and the communication buttons are on while windows are open.
  form.PollThread()->SetPollEnabled(true);
  form.SetCommandEnabled("SButtonPlayComm", true);
  form.SetCommandEnabled("SButtonStopComm", true);
  // After closing one, a new window is accepted and named after the count.
  Windows().back()->parentWidget()->close();
  DeleteClosedWindows();
  ASSERT_EQ(Windows().size(), 7);
  EXPECT_TRUE(form.PollThread()->GetPollEnabled());
  Trigger("ItemDeviceMonitor");
  EXPECT_EQ(Windows().front()->windowTitle(), QString::fromUtf8("Monitoração 8"));

  boxes_.Clear();
  form.TimerMainTimer();  // the periodic timer enables the document commands
  Trigger("FecharTodos1");
  DeleteClosedWindows();
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_EQ(boxes_.Questions().size(), 8);  // each window asks once
  EXPECT_EQ(form.State().MonitorWindowCount, 0);
  EXPECT_FALSE(form.PollThread()->GetPollEnabled());
  EXPECT_FALSE(form.CommandEnabled("SButtonPlayComm"));
  EXPECT_FALSE(form.CommandEnabled("SButtonStopComm"));
  EXPECT_FALSE(form.CommandEnabled("MonitorMenu"));
  EXPECT_FALSE(form.FormConfMonitor()->isVisible());
}

TEST_F(MainMonitoring, AMonitoringFileIsChartedRecordedSavedAndLoadedBackIntoTheSameWindows) {
  std::string error;
  std::unique_ptr<sim::Simulator> simulator = sim::Simulator::Start({{2, "Vextrano"}, {3, "K740"}}, {}, &error);
  ASSERT_NE(simulator, nullptr) << error;
  ASSERT_TRUE(simulator->SetRegister(3, 1, 1234));  // the controller's temperature, raw
  {
    SettingsStore store(SettingsStore::DefaultPath());
    ASSERT_TRUE(PortMap(store).Tie(kSimPort, simulator->SlavePath()));
  }
  const std::string first = folder_ + "/forno.hst", second = folder_ + "/linha.hst";
  const std::string mon = folder_ + "/planta.mon";
  fixture::WriteText(mon, "[Comm Config]\nPort=" + std::to_string(kSimPort) +
                              "\nBaud=19200\nTimeout=100\nDev_1=2|Vextrano|IO|\nDev_2=3|K740|Forno|\n"
                              "[Graph 1]\nPen1=Forno|Temperatura|T1|C|2|255|0|1|0|10|20|0|\nTitleGraph=Forno\n"
                              "HistoryFileName=" + first + "\nScanToSave=1\nMode=0\n"
                              "[Graph 2]\nPen1=IO|Entrada Analógica 1|AI1| |0|16711680|\n"
                              "Pen2=Forno|Temperatura|T2|C|1|32768|\nTitleGraph=Linha\n"
                              "HistoryFileName=" + second + "\nScanToSave=1\nMode=0\n");

  TFormMain& form = Form(QString::fromStdString(mon));
  form.FormShow();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  QList<TFormGraph*> windows = Windows();
  ASSERT_EQ(windows.size(), 2);
  // Front to back: the last one made is in front.
  TFormGraph* forno = windows[1];
  TFormGraph* linha = windows[0];
  EXPECT_EQ(forno->windowTitle(), QString::fromStdString(first + " - Monitoração e Aquisição"));
  EXPECT_EQ(forno->Model().Title, "Forno");
  EXPECT_TRUE(form.PollThread()->GetPollEnabled());

  // Raw 1234 from the controller: 12.34 with 2 decimals in the first window, 123.4 with 1 in the second;
  // between the Lo limit 10 and the Hi limit 20 there is no alarm.
  auto value = [](TFormGraph* w, int pen) { return w->findChild<QLabel*>(QString("LabelValueCh%1").arg(pen))->text(); };
  ASSERT_TRUE(Until([&] { return value(forno, 1) == "12.34" && value(linha, 2) == "123.4"; }))
      << value(forno, 1).toStdString() << " " << value(linha, 2).toStdString();
  EXPECT_FALSE(forno->findChild<QLabel*>("LabelAlr1")->isVisible());
  // Above the Hi limit the mark shows.
  ASSERT_TRUE(simulator->SetRegister(3, 1, 2500));
  ASSERT_TRUE(Until([&] { return value(forno, 1) == "25.00"; }));
  EXPECT_EQ(forno->findChild<QLabel*>("LabelAlr1")->text(), " Hi ");
  // Both windows record.
  ASSERT_TRUE(Until([&] { return !fixture::ReadText(first).empty() && !fixture::ReadText(second).empty(); }));

  // Saved from the two windows, front to back.
  const std::string saved = folder_ + "/salvo";
  form.Hooks().chooseSaveFile = [&](QWidget*, const QString& title, const QString& proposed, const QString& filter) {
    EXPECT_EQ(title, QString::fromUtf8("Salvar Arquivo"));
    EXPECT_EQ(proposed, "Linha.mon");
    EXPECT_EQ(filter, QString::fromUtf8("Monitoração Ostrevia (*.mon)"));
    return QString::fromStdString(saved);
  };
  form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(linha->parentWidget()));
  Trigger("ItemSave");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  const std::vector<MonitoringSetup> before = {SetupOfWindow(linha->Model()), SetupOfWindow(forno->Model())};

  // A second monitoring file is refused while windows are open.
  form.Hooks().chooseOpenFile = [&](QWidget*, const QString&, const QStringList&) {
    return std::pair{QString::fromStdString(saved + ".mon"), 2};
  };
  Trigger("ItemOpen");
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("Não é possível abrir mais de um arquivo de Monitoração (.mon).")});
  messages_.clear();

  // Loaded again by a new program: the same windows, pens and recorders.
  form_.reset();
  DDM_CloseDriver();
  TFormMain& again = Form();
  again.FormShow();
  again.Hooks().chooseOpenFile = [&](QWidget*, const QString& title, const QStringList& filters) {
    EXPECT_EQ(title, "Abrir Arquivo");
    EXPECT_EQ(filters, (QStringList{QString::fromUtf8("Arquivo Histórico Ostrevia (*.hst)"),
                                    QString::fromUtf8("Monitoração Ostrevia (*.mon)")}));
    return std::pair{QString::fromStdString(saved + ".mon"), 2};
  };
  Trigger("ItemOpen");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  windows = Windows();
  ASSERT_EQ(windows.size(), 2);
  const std::vector<MonitoringSetup> after = {SetupOfWindow(windows[1]->Model()), SetupOfWindow(windows[0]->Model())};
  for (size_t w = 0; w < 2; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(after[w].Title, before[w].Title);
    EXPECT_EQ(after[w].HistoryFileName, before[w].HistoryFileName);
    EXPECT_EQ(after[w].RateSeconds, before[w].RateSeconds);
    for (int k = 0; k < kMonitorPens; ++k) {
      SCOPED_TRACE(k);
      const PenSetup &a = after[w].Pens[k], &b = before[w].Pens[k];
      EXPECT_EQ(a.DeviceName, b.DeviceName);
      EXPECT_EQ(a.ParameterName, b.ParameterName);
      EXPECT_EQ(a.Tag, b.Tag);
      EXPECT_EQ(a.Decimals, b.Decimals);
      EXPECT_EQ(a.Colour, b.Colour);
      EXPECT_EQ(a.LoEnabled, b.LoEnabled);
      EXPECT_EQ(a.HiEnabled, b.HiEnabled);
      EXPECT_EQ(a.HiLimit, b.HiLimit);
    }
  }
  EXPECT_TRUE(windows[1]->Model().Recorder);
  EXPECT_TRUE(windows[0]->Model().Recorder);
  // The file holds the windows front to back and loading makes them in that order, so the window in
  // front before (Linha) is now behind; the controller's pen reads on.
  EXPECT_EQ(windows[0]->Model().Title, "Forno");
  ASSERT_TRUE(Until([&] { return value(windows[0], 1) == "25.00"; })) << value(windows[0], 1).toStdString();
}

TEST_F(MainMonitoring, ASaveThatFailsSaysWhyAndAFileThatIsNotThereChangesNothing) {
  TFormMain& form = Form();
  form.FormShow();
  Trigger("ItemDeviceMonitor");
  form.FormConfMonitor()->hide();
  form.Hooks().chooseSaveFile = [&](QWidget*, const QString&, const QString& proposed, const QString&) {
    EXPECT_EQ(proposed, QString::fromUtf8("Monitoração 1.mon"));
    return QString::fromStdString(folder_ + "/no/such/folder/x");
  };
  form.TimerMainTimer();
  Trigger("ItemSave");
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith(QString::fromStdString("Não foi possível salvar \"" + folder_ + "/no/such/folder/x.mon\": ")))
      << messages_[0].toStdString();

  // Nothing to save without a window: the plain message.
  messages_.clear();
  Windows().front()->parentWidget()->close();
  DeleteClosedWindows();
  Trigger("ItemSave");
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("Selecione um gráfico de arquivo ou coleta!")});

  // A monitoring file that cannot be read: the message, and the stored network stays.
  messages_.clear();
  form.Hooks().chooseOpenFile = [&](QWidget*, const QString&, const QStringList&) {
    return std::pair{QString::fromStdString(folder_ + "/missing.mon"), 2};
  };
  Trigger("ItemOpen");
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("Arquivo não existe!")});
  EXPECT_TRUE(Windows().isEmpty());
}

}  // namespace
}  // namespace ostrevia
