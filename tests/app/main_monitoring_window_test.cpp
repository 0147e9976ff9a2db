// The main window's monitoring: windows opened from the menu with the pen set-up dialog, the limit of
// eight, the close of the last one, and a .mon file loaded against the simulator over a pseudo-terminal,
// charted, recorded, saved and loaded again into the same windows.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSpinBox>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/main_form.h"
#include "devices/poll_threads.h"
#include "base/settings_store.h"
#include "base/text_codec.h"
#include "devices/driver_interface.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "monitor/graph_form.h"
#include "monitor/pen_setup_dialog.h"
#include "simulator.h"
#include "support/files.h"
#include "support/gui/event_wait.h"
#include "support/scoped_env.h"
#include "ui/chart_widget.h"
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

  // The simulator's controller ("Forno 1", address 3) and I/O module ("IO", address 2) on the port of
  // the .mon files below; the controller's temperature reads raw 1234.
  void StartSimulator() {
    std::string error;
    simulator_ = sim::Simulator::Start({{2, "Vextrano"}, {3, "K740"}}, {}, &error);
    ASSERT_NE(simulator_, nullptr) << error;
    ASSERT_TRUE(simulator_->SetRegister(3, 1, 1234));
    SettingsStore store(SettingsStore::DefaultPath());
    ASSERT_TRUE(PortMap(store).Tie(kSimPort, simulator_->SlavePath()));
  }
  std::string CommConfig() const {
    return "[Comm Config]\nPort=" + std::to_string(kSimPort) +
           "\nBaud=19200\nTimeout=100\nDev_1=2|Vextrano|IO|\nDev_2=3|K740|Forno 1|\n";
  }
  // A program that loaded `mon` from its command line.
  TFormMain& Loaded(const std::string& name, const std::string& text) {
    const std::string mon = folder_ + "/" + name;
    fixture::WriteText(mon, Utf8ToCp1252(text));
    TFormMain& form = Form(QString::fromStdString(mon));
    form.FormShow();
    return form;
  }

  // The pen set-up dialog's controls by name.
  template <typename T>
  T* Control(const char* name) const {
    auto* control = form_->FormConfMonitor()->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Row `pen` (1-based) of the dialog set to a device, as the user picks it from the list.
  void ChoosePen(int pen, const char* device) {
    auto* list = Control<QComboBox>(QString("ComboDevNamePen%1").arg(pen).toLatin1().constData());
    list->setCurrentIndex(list->findText(QString::fromUtf8(device)));
  }
  void ChooseHistory(const std::string& file) {
    auto* check = Control<QCheckBox>("CheckHistory");
    if (!check->isChecked()) check->click();
    Control<QLineEdit>("EditHistFileName")->setText(QString::fromStdString(file));
    Control<QSpinBox>("SpinSecToSave")->setValue(1);
  }
  void ClickApply() { Control<QPushButton>("ButtonApply")->click(); }

  // The time stamps of a current-format history file's samples; empty when the file does not hold a
  // header and whole samples only.
  static std::vector<double> SampleTimes(const std::string& file) {
    const std::string bytes = fixture::ReadText(file);
    constexpr size_t kHead = 84 + 20 * 98, kSample = 88;
    std::vector<double> times;
    if (bytes.size() < kHead || (bytes.size() - kHead) % kSample != 0) return times;
    for (size_t at = kHead; at < bytes.size(); at += kSample) {
      double t;
      std::memcpy(&t, bytes.data() + at, sizeof t);
      times.push_back(t);
    }
    return times;
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<sim::Simulator> simulator_;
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

// Closing the program with several unconfirmed monitoring windows: the frame asks the first, then
// every other unconfirmed window asks its own question; one No keeps the program and every window open.
TEST_F(MainMonitoring, ClosingTheProgramAsksEveryUnconfirmedMonitoringWindow) {
  TFormMain& form = Form();
  form.FormShow();
  for (int n = 0; n < 3; ++n) Trigger("ItemDeviceMonitor");
  form.FormConfMonitor()->hide();
  ASSERT_EQ(Windows().size(), 3);
  const QString question = QString::fromUtf8(
      "Você tem certeza que deseja interromper a monitoração? O registro histórico será interrompido!");

  // The frame's question to the front window, Yes; the next window's own question, No.
  boxes_.Answer({true, false});
  EXPECT_FALSE(form.close());
  EXPECT_EQ(boxes_.Questions(), (QStringList{question, question}));
  ASSERT_EQ(Windows().size(), 3);
  EXPECT_NE(form.PollThread(), nullptr);
  EXPECT_EQ(Windows()[0]->CloseConfirmed(), true);
  EXPECT_EQ(Windows()[1]->CloseConfirmed(), false);
  EXPECT_EQ(Windows()[2]->CloseConfirmed(), false);

  // Again: the window that said No and the last one are asked; the confirmed one is not asked again.
  boxes_.Clear();
  boxes_.Answer({true, true});
  EXPECT_TRUE(form.close());
  EXPECT_EQ(boxes_.Questions(), (QStringList{question, question}));
  EXPECT_EQ(form.PollThread(), nullptr);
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

// "&Abrir" opens a monitoring set-up as one whatever filter is selected: by its content, else (a file
// that cannot be read) by its extension.
TEST_F(MainMonitoring, AMonitoringFileChosenUnderTheHistoryFilterOpensAsASetUp) {
  StartSimulator();
  const std::string mon = folder_ + "/planta.mon";
  fixture::WriteText(mon, CommConfig() + "[Graph 1]\nTitleGraph=Sala\n");
  TFormMain& form = Form();
  form.FormShow();
  QString chosen;
  form.Hooks().chooseOpenFile = [&](QWidget*, const QString&, const QStringList&) { return std::pair{chosen, 1}; };
  chosen = QString::fromStdString(mon);
  Trigger("ItemOpen");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_EQ(form.ChildWindows().size(), 1);
  EXPECT_EQ(Windows().size(), 1);

  // One that is not there: taken by its name, and said as a set-up that is missing.
  for (QMdiSubWindow* child : form.ChildWindows()) qobject_cast<TFormGraph*>(child->widget())->SetCloseConfirmed(true);
  form.MdiArea()->closeAllSubWindows();
  DeleteClosedWindows();
  chosen = QString::fromStdString(folder_ + "/ausente.mon");
  Trigger("ItemOpen");
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("Arquivo não existe!")});
  EXPECT_TRUE(form.ChildWindows().isEmpty());
}

TEST_F(MainMonitoring, TwoWindowsMadeOneAfterTheOtherRecordIntoTwoFilesAndNeverShareOne) {
  StartSimulator();
  TFormMain& form = Loaded("rede.mon", CommConfig());
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  const std::string first = folder_ + "/mon2.hst", second = folder_ + "/mon3.hst";

  Trigger("ItemDeviceMonitor");
  ChoosePen(1, "Forno 1");
  ChooseHistory(first);
  ClickApply();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_EQ(Windows().size(), 1);
  TFormGraph* one = Windows()[0];
  ASSERT_TRUE(one->Model().Recorder);

  // The second window's dialog starts empty: every row at "Nenhum", the history group cleared.
  Trigger("ItemDeviceMonitor");
  ASSERT_EQ(Windows().size(), 2);
  EXPECT_TRUE(form.FormConfMonitor()->isVisible());
  for (int pen = 1; pen <= kMonitorPens; ++pen) {
    SCOPED_TRACE(pen);
    EXPECT_EQ(Control<QComboBox>(QString("ComboDevNamePen%1").arg(pen).toLatin1().constData())->currentText(), "Nenhum");
  }
  EXPECT_FALSE(Control<QCheckBox>("CheckHistory")->isChecked());
  EXPECT_TRUE(Control<QLineEdit>("EditHistFileName")->text().isEmpty());
  EXPECT_FALSE(Control<QLineEdit>("EditHistFileName")->isEnabled());
  EXPECT_EQ(Control<QSpinBox>("SpinSecToSave")->value(), 5);

  // The first window's file, named another way, is refused with the window that records it, and so is
  // a name that is no file (".hst" is not added to make it one); the pens are applied and the window
  // charts without recording.
  TFormGraph* two = Windows()[0];
  std::filesystem::create_directory(folder_ + "/sub");
  const std::string fifo = folder_ + "/linha";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::pair<std::string, QString> refused[] = {
      {folder_ + "/./sub/../mon2", QString::fromStdString("já está sendo gravado pela janela \"" + first +
                                                           " - Monitoração e Aquisição\"")},
      {fifo, QString::fromUtf8("não pode ser gravado: não é um arquivo comum (é um FIFO)")},
  };
  for (const auto& [name, says] : refused) {
    SCOPED_TRACE(name);
    two->FormActivate();
    ChoosePen(1, "Forno 1");
    ChooseHistory(name);
    ClickApply();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(says)) << messages_[0].toStdString();
    EXPECT_TRUE(boxes_.Questions().isEmpty()) << boxes_.Questions().join('\n').toStdString();  // nothing asked
    EXPECT_FALSE(two->Model().Recorder);
    EXPECT_TRUE(two->Model().ChartTimerRunning);
    EXPECT_EQ(two->windowTitle(), QString::fromUtf8("Monitoração 2"));
    messages_.clear();
  }
  EXPECT_FALSE(std::filesystem::exists(fifo + ".hst"));

  // A file of its own records.
  two->FormActivate();
  ChooseHistory(second);
  ClickApply();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_TRUE(two->Model().Recorder);
  EXPECT_EQ(two->windowTitle(), QString::fromStdString(second + " - Monitoração e Aquisição"));

  ASSERT_TRUE(Until([&] { return SampleTimes(first).size() >= 4 && SampleTimes(second).size() >= 3; }))
      << fixture::ReadText(first).size() << " " << fixture::ReadText(second).size();
  for (const std::string& file : {first, second}) {
    SCOPED_TRACE(file);
    const std::vector<double> times = SampleTimes(file);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << i;  // each second once
  }
}

// Slot `slot`'s (1-based) raw value in the last sample of a current-format history file.
int16_t LastRaw(const std::string& file, int slot) {
  const std::string bytes = fixture::ReadText(file);
  int16_t raw = 0;
  if (bytes.size() >= 84 + 20 * 98 + 88) std::memcpy(&raw, bytes.data() + bytes.size() - 88 + 8 + 4 * (slot - 1), 2);
  return raw;
}

TEST_F(MainMonitoring, ALoadedSetUpAppliedAgainKeepsItsConstantLinesAndItsWholeTagsAndTitle) {
  StartSimulator();
  const std::string history = folder_ + "/linha.hst";
  // A file written by hand: tags and a title longer than the dialog lets one type.
  TFormMain& form = Loaded("linha.mon", CommConfig() +
                                            "[Graph 1]\nPen1=Forno 1|Temperatura|Temperatura|C|2|255|0|1|0| | |0|\n"
                                            "Pen2=IO|Entrada Analógica 1|Entrada Analógica 1|V|0|32768|0|1|0| | |0|\n"
                                            "Const0=1|800|Lim|C|Limite|65280|2|1|\n"
                                            "Const1=1|50|Baixo|C|Minimo|255|0|2|\n"
                                            "TitleGraph=Linha de produção 1\nHistoryFileName=" + history +
                                            "\nScanToSave=1\n");
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_EQ(Windows().size(), 1);
  TFormGraph* window = Windows()[0];
  ASSERT_TRUE(Until([&] { return SampleTimes(history).size() >= 1; }));
  EXPECT_EQ(LastRaw(history, 9), 800);
  EXPECT_EQ(LastRaw(history, 10), 50);

  // The dialog, opened on the window, holds the loaded constants group and the whole texts.
  window->Chart1DblClick();
  ASSERT_TRUE(form.FormConfMonitor()->isVisible());
  EXPECT_TRUE(Control<QCheckBox>("CheckConst")->isChecked());
  const struct {
    const char *name, *value, *tag, *unit;
  } constants[] = {{"Limite", "800", "Lim", "C"}, {"Minimo", "50", "Baixo", "C"}};
  const auto text = [&](const QString& name) {
    return Control<QLineEdit>(name.toLatin1().constData())->text().toStdString();
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QString n = QString::number(i + 1);
    EXPECT_EQ(text("EditConstName" + n), constants[i].name);
    EXPECT_EQ(text("EditConstValue" + n), constants[i].value);
    EXPECT_EQ(text("EditConstTag" + n), constants[i].tag);
    EXPECT_EQ(text("EditConstUnit" + n), constants[i].unit);
  }
  EXPECT_EQ(Control<QLineEdit>("EditTag1")->text().toStdString(), "Temperatura");
  EXPECT_EQ(Control<QLineEdit>("EditTag2")->text().toStdString(), "Entrada Analógica 1");
  EXPECT_EQ(Control<QLineEdit>("EditTitle")->text().toStdString(), "Linha de produção 1");

  // Applied again with nothing changed: both lines stay in the chart and the history file, and every
  // text stays whole.
  const size_t samples = SampleTimes(history).size();
  ClickApply();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  EXPECT_TRUE(window->Model().Constants[0].Visible);
  EXPECT_TRUE(window->Model().Constants[1].Visible);
  EXPECT_TRUE(window->Chart()->StyleOf(kConstantSeries1).Visible);
  EXPECT_TRUE(window->Chart()->StyleOf(kConstantSeries1 + 1).Visible);
  EXPECT_EQ(window->Model().Pens[0].TagLabel, "Temperatura");
  EXPECT_EQ(window->Model().Pens[1].TagLabel, "Entrada Analógica 1");
  EXPECT_EQ(window->Model().Title, "Linha de produção 1");
  EXPECT_EQ(window->findChild<QLabel*>("LabelTagCh2")->text().toStdString(), "Entrada Analógica 1");
  ASSERT_TRUE(Until([&] { return SampleTimes(history).size() >= samples + 2; }));
  EXPECT_EQ(LastRaw(history, 9), 800);
  EXPECT_EQ(LastRaw(history, 10), 50);

  // The next save keeps both lines; the file's tag field holds 8 characters, the window its whole tag.
  const std::string saved = folder_ + "/salvo.mon";
  form.Hooks().chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QString::fromStdString(saved);
  };
  form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
  Trigger("ItemSave");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  const std::string file = Cp1252ToUtf8(fixture::ReadText(saved));
  for (const char* line : {"Const0=1|800|Lim|C|Limite|65280|2|1|", "Const1=1|50|Baixo|C|Minimo|255|0|2|",
                           "Pen1=Forno 1|Temperatura|Temperat|C|2|", "Pen2=IO|Entrada Analógica 1|Entrada |V|0|"})
    EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
  EXPECT_EQ(window->Model().Pens[0].TagLabel, "Temperatura");

  // A window made from the menu: an empty tag takes the parameter name, whole, and keeps it when the
  // dialog is filled from the window and applied again.
  Trigger("ItemDeviceMonitor");
  TFormGraph* menu = Windows()[0];
  ASSERT_NE(menu, window);
  ChoosePen(1, "IO");
  ClickApply();
  EXPECT_EQ(menu->Model().Pens[0].TagLabel, "Entrada Analógica 1");
  menu->Chart1DblClick();
  EXPECT_EQ(Control<QLineEdit>("EditTag1")->text().toStdString(), "Entrada Analógica 1");
  ClickApply();
  EXPECT_EQ(menu->Model().Pens[0].TagLabel, "Entrada Analógica 1");
  // What the user types is still held to 8 characters.
  menu->Chart1DblClick();
  auto* tag = Control<QLineEdit>("EditTag1");
  tag->selectAll();
  for (const QChar c : QString("ABCDEFGHIJ")) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'A'), Qt::NoModifier, QString(c));
    QApplication::sendEvent(tag, &key);
  }
  EXPECT_EQ(tag->text().toStdString(), "ABCDEFGH");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

}  // namespace
}  // namespace ostrevia
