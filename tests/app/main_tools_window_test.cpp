// The main window's tools: the configurator launcher (its paths under the Configurator key, the program
// started as itself whatever its path holds, the link closed first, refused while the poll runs), the
// memory dump against the simulated network on a pseudo-terminal tied to COM9 (only with DebugEnabled;
// the simulator sees the 112 and 114 reads; the words shown and saved), and the help pages the dialogs'
// "Ajuda" and F1 open.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "app/main_form.h"
#include "devices/poll_threads.h"
#include "base/settings_names.h"
#include "base/settings_store.h"
#include "base/translation.h"
#include "devices/configurator_dialog.h"
#include "devices/dump_dialog.h"
#include "devices/network_config.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "logger_device.h"
#include "simulator.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"
#include "viewing/zoom_range_dialog.h"

namespace ostrevia {
namespace {

using fixture::Find;

namespace fs = std::filesystem;

// Every test gets its own settings folder, message box recorder and list of opened help pages,
// while the serial link belongs to the whole process. Tests build the window through Form, reach
// its commands by object name through Trigger, and answer modal dialogs through WithDialog.
class MainTools : public ::testing::Test {
 protected:
  // The link is reached through free functions and outlives a test, so it is closed on both sides;
  // a port left open would otherwise change what the next test's DDM_IfDriverExist reports.
  void SetUp() override { DDM_CloseDriver(); }
  void TearDown() override {
    // The window goes first, because opened_ and boxes_ are declared after form_ and would be
    // destroyed before it, leaving its hooks pointing at dead members.
    form_.reset();
    DDM_CloseDriver();
  }

  // Builds the window the way a program start does. The debug flag has to be in the settings
  // before the constructor runs, since the visibility of DumpOpc is decided from it; writing it
  // afterwards would not show the command.
  TFormMain& Form(bool debug = false) {
    if (debug) {
      SettingsStore store(SettingsStore::DefaultPath());
      store.WriteBool("\\Software\\Kova\\Ostrevia\\Settings\\Debug", "Enabled", true);
    }
    MainFormOptions options;
    // No test creates none.trl, so the window keeps its built-in Portuguese texts, which the
    // expectations compare against.
    options.translationPath = QString::fromStdString(folder_ + "/none.trl");
    options.commandLineFile = "";
    form_ = std::make_unique<TFormMain>(options);
    // Records the address and reports success, so no browser is started and the order of openings
    // can be checked.
    form_->Hooks().openHelpUrl = [this](const QUrl& url) {
      opened_ << url;
      return true;
    };
    // An empty path means that no viewer was found, which sends help to the manual's pages.
    form_->Hooks().findHelpViewer = [] { return QString(); };
    return *form_;
  }

  // Finds a command by object name, be it a menu action or a tool button. The ASSERT leaves only
  // this function, so a caller goes on after a missing name, with the failure recorded.
  void Trigger(const char* name) {
    QObject* command = form_->findChild<QObject*>(name);
    ASSERT_NE(command, nullptr) << name;
    if (auto* item = qobject_cast<QAction*>(command)) item->trigger();
    else if (auto* button = qobject_cast<QToolButton*>(command)) button->click();
  }

  // Runs a command that shows `dialog` modally, answering it with `answer`; a dialog left open is closed.
  void WithDialog(const char* command, QDialog* dialog, const std::function<void()>& answer) {
    // The timer is armed before the command because a modal command does not return until its
    // dialog closes; the zero-delay shot then fires inside the dialog's own event loop. If the
    // dialog never opened, shown_ stays false and the answer is not run, so callers check shown_
    // to know that their expectations were reached.
    shown_ = false;
    QTimer::singleShot(0, [&, dialog] {
      shown_ = dialog->isVisible();
      if (shown_) answer();
      // Without this a dialog that the answer left open would keep Trigger from returning and hang
      // the test.
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    Trigger(command);
  }

  // The manual's pages are looked for beside the running executable, so the expected address is
  // built from the same folder.
  QUrl Page(const char* name) const {
    return QUrl::fromLocalFile(QString::fromStdString(ExecutableFolder() + "/manual/" + name));
  }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  // Members are initialised in declaration order, so folder_ has to stand above this line, which
  // uses its text.
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<TFormMain> form_;
  ScopedMessageBoxes boxes_;
  QList<QUrl> opened_;
  bool shown_ = false;
};

TEST_F(MainTools, ConfiguratorPathsAreKeptUnderTheConfiguratorKeyAndReadBack) {
  TFormMain& form = Form();
  TFormCfg& cfg = *form.FormCfg();
  EXPECT_EQ(cfg.windowTitle(), "Executa o Configurador");
  QStringList filters;
  // Takes the place of the file chooser, keeps the filters it was offered and returns a path with
  // a space in it, which has to survive storing and reading whole.
  cfg.chooseProgram = [&](QWidget*, const QString&, const QString&, const QStringList& offered) {
    filters = offered;
    return QString("/opt/vextrano/bin/vextrano config");
  };
  WithDialog("ItemConfiguradores", &cfg, [&] {
    auto* combo = Find<QComboBox>(&cfg, "ComboCfg");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Murlen Track");
    EXPECT_EQ(combo->itemText(1), "Vextrano");
    // The path belongs to the program chosen in the combo: browsing with entry 1 fills the path of
    // Vextrano, and going back to entry 0 has to show an empty one.
    combo->setCurrentIndex(1);
    Find<QPushButton>(&cfg, "ButtonBrowse")->click();
    EXPECT_EQ(Find<QLineEdit>(&cfg, "EditPath")->text(), "/opt/vextrano/bin/vextrano config");
    combo->setCurrentIndex(0);
    EXPECT_EQ(Find<QLineEdit>(&cfg, "EditPath")->text(), "");
  });
  ASSERT_TRUE(shown_);
  EXPECT_EQ(filters, (QStringList{"Programas (*.exe)", QString::fromUtf8("Programas executáveis (*)")}));
  // Read back from the file, as the next start of the program reads it.
  SettingsStore store(SettingsStore::DefaultPath());
  // The dialog was closed by WithDialog's reject and not by running anything, so this also shows
  // that a chosen path is stored without a confirmation.
  EXPECT_EQ(store.ReadString(settings_names::kConfiguratorKey, "Vextrano"), "/opt/vextrano/bin/vextrano config");
  // A program that was given no path leaves no value behind, not even an empty one.
  EXPECT_FALSE(store.ReadString(settings_names::kConfiguratorKey, "Murlen Track"));
  // Destroys the old window before the next one is built. Form alone would construct the new
  // window first and only then drop the old one, which is not what a restart does.
  form_.reset();
  TFormMain& again = Form();
  // This time the dialog is opened from the toolbar button, so both ways in are covered.
  WithDialog("SpeedButtonCfg", again.FormCfg(), [&] {
    Find<QComboBox>(again.FormCfg(), "ComboCfg")->setCurrentIndex(1);
    EXPECT_EQ(Find<QLineEdit>(again.FormCfg(), "EditPath")->text(), "/opt/vextrano/bin/vextrano config");
  });
  EXPECT_TRUE(shown_);
}

TEST_F(MainTools, TheProgramRunsAsItselfWhateverItsPathHoldsAfterTheLinkCloses) {
  // A folder whose name a shell would split and expand, with a script that leaves a marker beside it.
  const fs::path weird = fs::path(folder_) / "Meus programas; rm -rf $HOME $(touch pwned)";
  fs::create_directories(weird);
  const fs::path script = weird / "config urador.sh";
  const fs::path marker = fs::path(folder_) / "marker";
  // The script writes its working directory without a line end, so the marker's text can be
  // compared exactly. The odd folder name reaches it only through PWD, not through the script's
  // own text.
  fixture::WriteText(script.string(), "#!/bin/sh\nprintf 'ran %s' \"$PWD\" > '" + marker.string() + "'\n");
  ::chmod(script.c_str(), 0755);

  std::string error;
  auto sim = sim::Simulator::Start({{1, "Murlentrack"}}, {}, &error);
  ASSERT_TRUE(sim) << error;
  // The link is opened beforehand so that there is something for the launcher to close.
  ASSERT_TRUE(Link().OpenDriverPath(sim->SlavePath(), 19200));

  TFormMain& form = Form();
  TFormCfg& cfg = *form.FormCfg();
  bool linkOpenAtStart = true;
  // The dialog's own starter is kept and called from the wrapper, so the program really runs; the
  // wrapper only samples the link at the moment of the start, which proves that closing came first
  // and not merely at some point.
  auto start = cfg.startProgram;
  cfg.startProgram = [&](const QString& program, const QString& where, QString* reason) {
    linkOpenAtStart = DDM_IfDriverExist();
    return start(program, where, reason);
  };
  WithDialog("ItemConfiguradores", &cfg, [&] {
    Find<QLineEdit>(&cfg, "EditPath")->setText(QString::fromStdString(script.string()));
    Find<QPushButton>(&cfg, "ButtonRun")->click();
    EXPECT_FALSE(cfg.isVisible());  // a started program closes the launcher
  });
  ASSERT_TRUE(shown_);
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();
  EXPECT_FALSE(linkOpenAtStart);
  EXPECT_FALSE(DDM_IfDriverExist());
  // The program runs detached and nothing reports its end, so the marker is polled for at most 200
  // times 10 ms, about two seconds.
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(marker));
  // It ran in its own folder, and nothing of its path was run as a command.
  EXPECT_EQ(fixture::ReadText(marker.string()), "ran " + weird.string());
  // A touch run by a shell would write relative to wherever that shell stood, so both the test's
  // folder and the process's current one are looked at.
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  // The combo was left at its first entry, so running stored the typed path under Murlen Track.
  EXPECT_EQ(SettingsStore(SettingsStore::DefaultPath()).ReadString(settings_names::kConfiguratorKey, "Murlen Track"),
            script.string());
}

TEST_F(MainTools, AProgramThatCannotStartIsToldAndTheLinkStaysOpen) {
  std::string error;
  auto sim = sim::Simulator::Start({{1, "Murlentrack"}}, {}, &error);
  ASSERT_TRUE(sim) << error;
  ASSERT_TRUE(Link().OpenDriverPath(sim->SlavePath(), 19200));
  const std::string text = folder_ + "/leia-me.txt";
  fixture::WriteText(text, "texto");
  ::chmod(text.c_str(), 0644);
  TFormMain& form = Form();
  TFormCfg& cfg = *form.FormCfg();
  int started = 0;
  // Counts the calls and claims success, so a path that slipped past the launcher's own checks
  // would show up in started.
  cfg.startProgram = [&](const QString&, const QString&, QString*) { return ++started, true; };
  struct Case {
    std::string path;
    QString told;
  };
  // One path for each refusal: nothing typed, a file that does not exist, and an existing file
  // whose mode 0644 gives no execute permission.
  const Case cases[] = {
      {"", QString::fromUtf8("Informe o programa do configurador!")},
      {folder_ + "/nao existe", QString::fromUtf8("o arquivo não existe.")},
      {text, QString::fromUtf8("não tem permissão de execução")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes_.Clear();
    WithDialog("ItemConfiguradores", &cfg, [&] {
      Find<QLineEdit>(&cfg, "EditPath")->setText(QString::fromStdString(c.path));
      Find<QPushButton>(&cfg, "ButtonRun")->click();
      // After a refusal the dialog stays open so that the path can be corrected, unlike after a
      // successful start.
      EXPECT_TRUE(cfg.isVisible());
    });
    ASSERT_EQ(boxes_.Messages().size(), 1);
    EXPECT_TRUE(boxes_.Messages()[0].contains(c.told)) << boxes_.Messages()[0].toStdString();
  }
  EXPECT_EQ(started, 0);
  // The path is checked before the link is closed, so a refused start costs the user no
  // connection.
  EXPECT_TRUE(DDM_IfDriverExist());
  // The start itself failing is told with the platform's reason.
  fixture::WriteText(folder_ + "/vazio", "");
  ::chmod((folder_ + "/vazio").c_str(), 0755);
  // The real starter replaces the counter. An empty file with execute permission passes the
  // launcher's checks and fails only when the system tries to run it.
  cfg.startProgram = StartDetachedProgram;
  boxes_.Clear();
  WithDialog("ItemConfiguradores", &cfg, [&] {
    Find<QLineEdit>(&cfg, "EditPath")->setText(QString::fromStdString(folder_ + "/vazio"));
    Find<QPushButton>(&cfg, "ButtonRun")->click();
  });
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].startsWith(QString::fromUtf8("Não foi possível executar o programa \"") +
                                               QString::fromStdString(folder_ + "/vazio\": ")))
      << boxes_.Messages()[0].toStdString();
}

TEST_F(MainTools, TheLauncherIsRefusedWhileThePollRuns) {
  TFormMain& form = Form();
  form.PollThread()->SetPollEnabled(true);
  // The commands' state follows the poll on a timer tick; calling the tick directly spares the
  // test a wait for the timer.
  form.TimerMainTimer();
  EXPECT_FALSE(form.CommandEnabled("ItemConfiguradores"));
  EXPECT_FALSE(form.CommandEnabled("SpeedButtonCfg"));
  form.ItemConfiguradoresClick();  // reached between two ticks: nothing opens
  EXPECT_FALSE(form.FormCfg()->isVisible());
  form.PollThread()->SetPollEnabled(false);
  form.TimerMainTimer();
  EXPECT_TRUE(form.CommandEnabled("ItemConfiguradores"));
}

// Adds a simulated network with loggers at addresses 1 and 5 and another kind of device at 2, so
// that a list of loggers has something to leave out and a list position differs from an address.
class MainDump : public MainTools {
 protected:
  void SetUp() override {
    MainTools::SetUp();
    std::string error;
    sim_ = sim::Simulator::Start({{1, "Murlentrack"}, {2, "Vextrano"}, {5, "Murlentrack"}}, {}, &error);
    ASSERT_TRUE(sim_) << error;
    sim_->With<sim::LoggerDevice>(5, [&](sim::LoggerDevice& d) {
      // Each calibration word gets a value that tells its position, 1000 plus the index, so a word
      // shown in the wrong row is noticed: word 75 holds 1075, or 0x0433.
      for (uint16_t i = 0; i < kDumpCalibrationWords; ++i) d.Calibration()[i] = static_cast<uint16_t>(1000 + i);
      // Kept for comparing with the words the dump shows and saves.
      memory_ = d.Memory();
    });
    Link().line.Timeout = 40;
  }
  // Ties COM9 to the simulator's terminal and fills in the network as a user would, then applies
  // it. The tie comes first so that COM9 leads to the simulator by the time the network is
  // applied. The port list has a single entry, so index 0 is COM9, and the device rows are counted
  // from 1.
  void Network(TFormMain& form) {
    ASSERT_TRUE(PortMap(*form.Settings()).Tie(9, sim_->SlavePath()));
    NetworkConfig& config = form.Network()->Config;
    config.SetPorts({{9, "Simulador (COM9)"}});
    config.PortIndex = 0;
    config.Baud = "19200";
    const char* rows[][3] = {{"1", "Murlentrack", "Estufa"}, {"2", "Vextrano", "Modulo"}, {"5", "Murlentrack", "Camara"}};
    int n = 1;
    for (auto& r : rows) {
      config.SetCell(kColumnAddress, n, r[0]);
      config.SetCell(kColumnDevice, n, r[1]);
      config.SetCell(kColumnLabel, n, r[2]);
      ++n;
    }
    ASSERT_TRUE(form.Network()->Apply(form.PollThread()).ok);
  }
  std::unique_ptr<sim::Simulator> sim_;
  std::vector<uint16_t> memory_;
};

TEST_F(MainDump, OfferedOnlyWithDebugEnabled) {
  TFormMain& form = Form(false);
  EXPECT_FALSE(form.CommandVisible("DumpOpc"));
  EXPECT_FALSE(form.CommandEnabled("DumpOpc"));
  // Calling the handler directly gets around the hidden command, so the handler has to check the
  // flag itself, and it does so without a message.
  form.DumpOpcClick();
  EXPECT_FALSE(form.FrmDump()->isVisible());
  EXPECT_TRUE(boxes_.Messages().isEmpty());
}

TEST_F(MainDump, ReadsTheChosenLoggerShowsItsWordsAndSavesThem) {
  TFormMain& form = Form(true);
  ASSERT_TRUE(form.CommandVisible("DumpOpc"));
  Network(form);
  // Switched on so that the end of the test can see the poll restored after the dump.
  form.PollThread()->SetPollEnabled(true);
  TfrmDump& dump = *form.FrmDump();
  const std::string saved = folder_ + "/dump camara.txt";
  QString proposed;
  dump.chooseSaveFile = [&](QWidget*, const QString&, const QString& name, const QString&) {
    proposed = name;
    return QString::fromStdString(saved);
  };
  // A fixed clock makes the heading of the saved file comparable.
  dump.clockText = [] { return std::string("02/06/2025 08:00:00"); };
  QStringList offered;
  int rows = 0;
  QStringList shown;
  WithDialog("DumpOpc", &dump, [&] {
    EXPECT_EQ(dump.windowTitle(), "Debug Form - Dump Memory");
    auto* combo = Find<QComboBox>(&dump, "ComboDevName");
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    // Entry 1 is Camara at address 5, because the Vextrano device at address 2 is not offered.
    combo->setCurrentIndex(1);
    // One block holds at most 2048 words here, so 2100 forces a second, partial block of 52.
    Find<QSpinBox>(&dump, "SpinWords")->setValue(2100);
    // Forgets earlier requests so that the counts below cover this reading alone.
    sim_->ClearServedRequests();
    Find<QPushButton>(&dump, "ButtonRead")->click();
    QAbstractItemModel* model = Find<QTableView>(&dump, "GridWords")->model();
    rows = model->rowCount();
    // First and last calibration rows, then first and last memory rows: memory starts at row 76,
    // so word 2099 is in row 2175.
    for (int row : {0, 75, 76, 76 + 2099}) {
      QStringList cells;
      for (int c = 0; c < 4; ++c) cells << model->index(row, c).data().toString();
      shown << cells.join(' ');
    }
    Find<QPushButton>(&dump, "ButtonSave")->click();
  });
  ASSERT_TRUE(shown_);
  EXPECT_EQ(offered, (QStringList{"Estufa (1)", "Camara (5)"}));
  EXPECT_TRUE(boxes_.Messages().isEmpty()) << boxes_.Messages().join('\n').toStdString();

  // The simulator saw the calibration area read word by word, then the memory in two blocks.
  const std::vector<sim::ServedRequest> served = sim_->ServedRequests();
  // 76 single-word calibration reads plus 2 memory blocks.
  ASSERT_EQ(served.size(), 78u);
  for (uint32_t i = 0; i < 76; ++i) EXPECT_EQ(served[i], (sim::ServedRequest{5, 112, i, 0})) << i;
  EXPECT_EQ(served[76], (sim::ServedRequest{5, 114, 0, 2048}));
  EXPECT_EQ(served[77], (sim::ServedRequest{5, 114, 2048, 52}));

  EXPECT_EQ(rows, 76 + 2100);
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[0], QString::fromUtf8("Calibração 0 0x03E8 1000"));
  EXPECT_EQ(shown[1], QString::fromUtf8("Calibração 75 0x0433 1075"));
  EXPECT_EQ(shown[2], QString::fromUtf8("Memória 0 %1 %2").arg(QString::fromStdString(HexWord(memory_[0]))).arg(memory_[0]));
  EXPECT_EQ(shown[3],
            QString::fromUtf8("Memória 2099 %1 %2").arg(QString::fromStdString(HexWord(memory_[2099]))).arg(memory_[2099]));

  EXPECT_EQ(proposed, "dump_Camara.txt");
  const std::string text = fixture::ReadText(saved);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // heading opens the file.
  EXPECT_EQ(text.rfind("Dump de memória do Murlentrack \"Camara\", endereço 5, lido em 02/06/2025 08:00:00\n", 0), 0u);
  EXPECT_NE(text.find("\nCalibração\t75\t0x0433\t1075\n"), std::string::npos);
  EXPECT_NE(text.find("\nMemória\t2099\t" + HexWord(memory_[2099]) + "\t" + std::to_string(memory_[2099]) + "\n"),
            std::string::npos);
  // The poll runs again; the link the dump opened is closed again.
  EXPECT_TRUE(form.PollThread()->GetPollEnabled());
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(MainDump, ACancelWhileTheMemoryIsReadKeepsWhatWasRead) {
  TFormMain& form = Form(true);
  Network(form);
  TfrmDump& dump = *form.FrmDump();
  // Slow replies, so that the cancel lands while the memory is read.
  sim::SimOptions options = sim_->Options();
  options.reply_delay = std::chrono::milliseconds(3);
  sim_->SetOptions(options);
  bool readingSeen = false;
  QString status;
  WithDialog("DumpOpc", &dump, [&] {
    // 400 full blocks at 3 ms or more each take over a second, which leaves ample time for a timer
    // that ticks every 5 ms to cancel.
    Find<QSpinBox>(&dump, "SpinWords")->setValue(2048 * 400);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
      // Waits until the last request served was a 114 read. By then the calibration area is
      // complete, which is why all 76 of its words are expected in the result.
      if (dump.Reading() && !sim_->ServedRequests().empty() && sim_->ServedRequests().back().function == 114) {
        readingSeen = true;
        EXPECT_FALSE(Find<QPushButton>(&dump, "ButtonClose")->isEnabled());
        Find<QPushButton>(&dump, "ButtonCancel")->click();
        cancel.stop();
      }
    });
    cancel.start(5);
    // The click returns only when the reading has ended, yet the cancel timer fires meanwhile, so
    // the reading has to keep handling events.
    Find<QPushButton>(&dump, "ButtonRead")->click();
    status = Find<QLabel>(&dump, "LabelStatus")->text();
  });
  ASSERT_TRUE(readingSeen);
  ASSERT_TRUE(dump.Result());
  EXPECT_TRUE(dump.Result()->Cancelled);
  EXPECT_EQ(dump.Result()->Calibration.size(), 76u);
  EXPECT_LT(dump.Result()->Memory.size(), 2048u * 400);
  EXPECT_TRUE(status.startsWith("Leitura cancelada")) << status.toStdString();
  EXPECT_FALSE(DDM_IfDriverExist());
}

TEST_F(MainDump, WithNoLoggerInTheNetworkItSaysSo) {
  TFormMain& form = Form(true);
  // No network was applied, so there is no logger to offer: the handler tells so and returns
  // without opening the dialog, and no WithDialog is needed.
  form.DumpOpcClick();
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].contains("Murlentrack")) << boxes_.Messages()[0].toStdString();
  EXPECT_FALSE(form.FrmDump()->isVisible());
}

TEST_F(MainTools, EachDialogsHelpOpensItsPage) {
  TFormMain& form = Form(true);
  WithDialog("ItemConfiguradores", form.FormCfg(), [&] { Find<QPushButton>(form.FormCfg(), "ButtonHelp")->click(); });
  ASSERT_TRUE(shown_);
  form.FrmDump()->showHelp();
  // F1 is sent to the main window itself, which has to lead to the manual's index and not to a
  // dialog's page.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(&form, &f1);
  form.FormRange()->showHelp();
  ASSERT_EQ(opened_.size(), 4);
  EXPECT_EQ(opened_[0].toString().toStdString(), Page("configuradores.html").toString().toStdString());
  EXPECT_EQ(opened_[1].toString().toStdString(), Page("dump.html").toString().toStdString());
  EXPECT_EQ(opened_[2].toString().toStdString(), Page("index.html").toString().toStdString());
  // The zoom dialog has no page of its own; it opens a section of the history page, named by the
  // fragment.
  QUrl zoom = Page("historico.html");
  zoom.setFragment("zoom");
  EXPECT_EQ(opened_[3].toString().toStdString(), zoom.toString().toStdString());
  // The local path leaves the fragment out, so the check works for the zoom address as well.
  for (const QUrl& url : opened_) EXPECT_TRUE(fs::exists(url.toLocalFile().toStdString())) << url.toString().toStdString();
  EXPECT_TRUE(boxes_.Messages().isEmpty());
}

TEST_F(MainTools, AHelpFileBesideTheProgramOpensInItsViewerElseTheManual) {
  // A program folder of the test's own, with a manual and a stand-in help file.
  const std::string bin = folder_ + "/bin";
  fs::create_directories(bin + "/manual");
  fixture::WriteText(bin + "/manual/index.html", "<html></html>");
  fixture::WriteText(bin + "/manual/coleta.html", "<html></html>");
  fixture::WriteText(bin + "/Lumeno.chm", "ITSF stand-in");
  TFormMain& form = Form();
  // Points the help lookup at the test's folder, so the result does not depend on what lies beside
  // the test program.
  form.Hooks().helpFolder = [bin] { return bin; };
  QStringList started;
  form.Hooks().startHelpViewer = [&](const QString& viewer, const QString& file) {
    started << viewer + " " + file;
    return true;
  };
  form.Hooks().findHelpViewer = [] { return QString("/usr/bin/xchm"); };
  form.ItemContentsClick();
  // With a help file and a viewer at hand the page asked for plays no part: the viewer is given
  // the same file as for the contents.
  form.OpenHelpPage("coleta.html");
  EXPECT_EQ(started, (QStringList{QString::fromStdString("/usr/bin/xchm " + bin + "/Lumeno.chm"),
                                  QString::fromStdString("/usr/bin/xchm " + bin + "/Lumeno.chm")}));
  EXPECT_TRUE(opened_.isEmpty());
  // No viewer: the manual's page.
  form.Hooks().findHelpViewer = [] { return QString(); };
  form.OpenHelpPage("coleta.html");
  ASSERT_EQ(opened_.size(), 1);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(bin + "/manual/coleta.html")));
  // A viewer that does not start is told.
  form.Hooks().findHelpViewer = [] { return QString("/usr/bin/xchm"); };
  // A start that fails has to produce one message naming the help file.
  form.Hooks().startHelpViewer = [](const QString&, const QString&) { return false; };
  form.ItemContentsClick();
  ASSERT_EQ(boxes_.Messages().size(), 1);
  EXPECT_TRUE(boxes_.Messages()[0].contains("Lumeno.chm"));
}

}  // namespace
}  // namespace ostrevia
