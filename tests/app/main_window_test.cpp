/*
 * Drives the real main window through its public handlers, with a private settings folder and with
 * message boxes captured instead of shown. A test first writes the settings and translation files
 * it needs, because the window reads them while it is built, then builds it through the fixture,
 * calls click and timer handlers directly, and looks at child objects found by name. Those object
 * names are therefore part of what the tests hold fixed. The status text, the history texts, the
 * message box handlers and the loaded translation are shared by the whole process, so the order of
 * building and destroying windows matters.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "base/comm_status.h"
#include "base/message_catalogue.h"
#include "base/history_texts.h"
#include "app/main_form.h"
#include "ui/message_boxes.h"
#include "ui/progress_window.h"
#include "ui/window_translation.h"
#include "devices/poll_threads.h"
#include "base/settings_store.h"
#include "app/splash_window.h"
#include "base/translation.h"
#include "devices/device_reads.h"
#include "prefs/prefs_dialog.h"
#include "support/files.h"
#include "support/scoped_env.h"

namespace ostrevia {

// Stand-ins of the child window kinds: the frame tells a kind by its class name, whatever its namespace.
namespace kinds {
// Plays a monitoring window. Q_OBJECT is what gives it a class name of its own at run time;
// without it the meta-object would report QWidget and the frame could not recognise it. As the
// class is defined in a source file, the .moc include at the end supplies that data.
class TFormGraph : public QWidget {
  Q_OBJECT
};
// Plays a history window, told apart from the other kind in the same way.
class TFormFile : public QWidget {
  Q_OBJECT
};
}  // namespace kinds

namespace {

using kinds::TFormFile;
using kinds::TFormGraph;

// Gives each test a scratch settings folder and one window at a time, and collects what the window
// would tell the user. Plain messages land in messages_, while yes-or-no questions are answered
// and recorded by boxes_.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The history texts and the status text are global and may hold what an earlier test's
    // translation or error left there.
    ResetHistoryTexts();
    SetCommStatusText("");
    // boxes_ has already been constructed when SetUp runs, so this handler takes the place of the
    // one in force and only the messages are diverted.
    MessageBoxes().message = [this](QWidget*, const QString&, const QString& text, MessageIcon) { messages_ << text; };
  }
  void TearDown() override {
    // Destroyed here and not with the members, since messages_ and boxes_ are declared after form_
    // and would be gone before it.
    form_.reset();
    ResetHistoryTexts();
  }

  // The window with no command-line file and, unless given, no translation file.
  TFormMain& Form(const std::string& translation = {}, const QString& commandLineFile = QString("")) {
    const std::string path = folder_ + "/Language.trl";
    // An empty text leaves an existing Language.trl alone, so within one test the untranslated
    // window has to be built before a translated one; the other way round it would load the
    // earlier translation.
    if (!translation.empty()) fixture::WriteText(path, translation);
    MainFormOptions options;
    options.translationPath = QString::fromStdString(path);
    options.commandLineFile = commandLineFile;
    // The new window is complete before the assignment destroys the old one, so for a moment both
    // exist and a reference from an earlier call is dead afterwards.
    form_ = std::make_unique<TFormMain>(options);
    return *form_;
  }

  // Opens the file anew at each call, so a check sees what is really stored and not what a window
  // holds in memory.
  SettingsStore Store() const { return SettingsStore(SettingsStore::DefaultPath()); }
  std::string SettingsText() const { return fixture::ReadText(SettingsStore::DefaultPath()); }

  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::unique_ptr<TFormMain> form_;
  QStringList messages_;
  ScopedMessageBoxes boxes_;  // the questions; the messages go to messages_
};

// Menus carry a title and actions a text; anything else, a null pointer included, gives an empty
// string.
QString Title(QObject* command) {
  if (auto* menu = qobject_cast<QMenu*>(command)) return menu->title();
  if (auto* item = qobject_cast<QAction*>(command)) return item->text();
  return {};
}

TEST_F(MainWindow, HasEveryMenuItemAndToolButtonWithItsText) {
  TFormMain& form = Form();
  // Object names paired with built-in captions. The ampersands are part of the comparison, so
  // changing a keyboard mnemonic fails here too.
  const std::pair<const char*, const char*> captions[] = {
      {"Arquivo1", "&Arquivo"}, {"ItemOpen", "&Abrir"}, {"ItemSave", "&Salvar"}, {"ItemSaveAs", "Salvar &Como"},
      {"Fechar1", "&Fechar"}, {"FecharTodos1", "Fechar &Todos"}, {"ItemExport", "&Exportar gráfico"},
      {"ItemExpSel", "Exportar seleção do &gráfico"}, {"ItemExpXLS", "Exportar para &XLS"},
      {"ItemConfigPrinter", "Configurar Im&pressora"}, {"ItemPrint", "&Imprimir"}, {"ItemExit", "Sai&r"},
      {"Editar1", "&Editar"}, {"ItemCopy", "&Copiar"}, {"MonitorMenu", "&Monitoração"}, {"PenasMenuItem", "&Penas"},
      {"Visualizar1", "&Visualizar"}, {"ItemGraphic", "&Gráfico"}, {"ItemList", "&Leituras"},
      {"ItemMergeGraphic", "&Sobrepor Gráficos"}, {"ItemJoinGraphic", "&Juntar Gráficos"},
      {"ItemZoomRange", "&Faixa de Zoom"}, {"ItemZoomIn", "Zoom &In"}, {"ItemZoomOut", "Zoom &Out"},
      {"Item100percent", "100 &%"}, {"Dispositivo1", "&Dispositivo"}, {"ItemDeviceConfigure", "Con&figurar"},
      {"ItemDeviceUpload", "&Coletar"}, {"ItemDeviceMonitor", "&Monitorar"}, {"DumpOpc", "&Dump"},
      {"ItemConfiguracoes", "&Configurações"}, {"ItemConfiguradores", "&Configuradores"},
      {"ItemPreferencias", "&Preferências"}, {"Janela1", "&Janela"}, {"ItemCascade", "&Cascata"},
      {"ItemArrangeIcons", "Organ&izar Ícones"}, {"ItemVerticalTile", "Organizar &Verticalmente"},
      {"ItemHorizontalTile", "Organizar &Horizontalmente"}, {"ItemRestoreAll", "&Restaurar Todas as Janelas"},
      {"ItemMinimizeAll", "&Minimizar Todas as Janelas"}, {"ItemCloseAll", "&Fechar Todas as Janelas"},
      {"Ajuda1", "Aj&uda"}, {"ItemContents", "&Conteúdo"}, {"ItemAbout", "&Sobre"},
      {"ExpAll", "&Exportar gráfico"}, {"ExpSel", "Exportar seleção do &gráfico"},
      {"ExpXLS", "Exportar gráfico para &XLS"},
  };
  for (const auto& [name, caption] : captions) {
    QObject* command = form.findChild<QObject*>(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(Title(command), QString::fromUtf8(caption)) << name;
  }
  // A null hint means that only the button and its icon are checked, as for the two communication
  // buttons.
  const std::pair<const char*, const char*> hints[] = {
      {"SpeedButtonOpen", "Abrir Arquivo"}, {"SpeedButtonSave", "Salvar Arquivo"}, {"SpeedButtonExport", "Exportar"},
      {"SpeedButtonPrint", "Imprimir"}, {"SpeedButtonCopy", "Copiar"}, {"SpeedButtonGraphic", "Visualizar Gráfico"},
      {"SpeedButtonList", "Visualizar Dados"}, {"SpeedButtonMerge", "Sobrepor Gráficos"},
      {"SpeedButtonJoin", "Juntar Gráficos"}, {"SpeedButtonZoomRange", "Faixa de Zoom"},
      {"SpeedButtonZoomIn", "Zoom +"}, {"SpeedButtonZoomOut", "Zoom -"}, {"SpeedButton100percent", "100%"},
      {"SpeedButtonDeviceConfigure", "Configurar Dispositivos da Rede"},
      {"SpeedButtonDeviceUpload", "Coletar Aquisições"}, {"SpeedButtonDeviceMonitor", "Monitorar"},
      {"SpeedButtonCfg", "Executa os Configuradores de Dispositivo"}, {"SpeedButtonHelp", "Ajuda"},
      {"SButtonPlayComm", nullptr}, {"SButtonStopComm", nullptr},
  };
  for (const auto& [name, hint] : hints) {
    auto* button = form.findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_FALSE(button->icon().isNull()) << name;
    if (hint) {
      EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint)) << name;
      EXPECT_EQ(button->statusTip(), QString::fromUtf8(hint)) << name;
    }
  }
  // The export button opens the export pop-up menu.
  EXPECT_EQ(form.findChild<QToolButton*>("SpeedButtonExport")->menu(), form.findChild<QMenu*>("popExport"));
  EXPECT_NE(form.findChild<QStatusBar*>("StatusBar"), nullptr);
  auto* timer = form.findChild<QTimer*>("TimerMain");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_EQ(form.windowTitle(), "Kova Ostrevia 1.70");
  EXPECT_EQ(form.size(), QSize(818, 622));
}

TEST_F(MainWindow, StartsWithThePenMenuHiddenAndTheDebugAndManualButtonsHidden) {
  TFormMain& form = Form();
  // Names are matched with their letter case, so the small p of pena81 is needed to find the
  // eighth item.
  const char* names[] = {"Pena11", "Pena21",  "Pena31",  "Pena41",  "Pena51",  "Pena61",  "Pena71",  "pena81",
                         "Pena91", "Pena101", "Pena111", "Pena121", "Pena131", "Pena141", "Pena151", "Pena161"};
  for (int pen = 1; pen <= 16; ++pen) {
    const QString name = names[pen - 1];
    auto* item = form.findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    // The window's own list has to hold the very same objects in pen order, with pen 1 at index 0.
    EXPECT_EQ(item, form.PenMenuItems()[static_cast<size_t>(pen - 1)]);
    EXPECT_EQ(item->text(), QString("Pena %1").arg(pen));
    EXPECT_FALSE(item->isEnabled() || item->isVisible()) << name.toStdString();
  }
  EXPECT_FALSE(form.CommandEnabled("MonitorMenu"));
  EXPECT_FALSE(form.CommandEnabled("PenasMenuItem"));
  // First start: no debug flag, automatic communication.
  EXPECT_FALSE(form.CommandVisible("DumpOpc"));
  EXPECT_FALSE(form.CommandVisible("SButtonPlayComm"));
  EXPECT_FALSE(form.CommandVisible("SButtonStopComm"));
  EXPECT_FALSE(form.CommandEnabled("SButtonPlayComm"));
  ASSERT_NE(form.PollThread(), nullptr);
  EXPECT_FALSE(form.PollThread()->GetPollEnabled());
  EXPECT_EQ(form.PollThread()->GetPollPeriod(), 1000);
  EXPECT_NE(form.RecorderThread(), nullptr);
  // Building the window on an empty store already creates the program's root key. The Settings key
  // below it is a different matter, which the closing test relies on.
  EXPECT_TRUE(Store().KeyExists("\\Software\\Kova\\Ostrevia"));
}

TEST_F(MainWindow, StoredPreferencesShowTheDumpAndTheManualButtons) {
  {
    // The block ends the store's life before the window is built and reads the file itself.
    SettingsStore store = Store();
    store.WriteBool("\\Software\\Kova\\Ostrevia\\Settings\\Debug", "Enabled", true);
    store.WriteBool("\\Software\\Kova\\Ostrevia\\Settings\\Preferences", "AutoComm", false);
  }
  TFormMain& form = Form();
  EXPECT_TRUE(form.CommandVisible("DumpOpc"));
  EXPECT_TRUE(form.CommandEnabled("DumpOpc"));
  EXPECT_TRUE(form.CommandVisible("SButtonPlayComm"));
  EXPECT_TRUE(form.CommandVisible("SButtonStopComm"));
  // The play and stop buttons switch the poll.
  form.SButtonPlayCommClick();
  // The handlers update both buttons at once; no timer tick is needed between the click and the
  // checks.
  EXPECT_TRUE(form.PollThread()->GetPollEnabled());
  EXPECT_FALSE(form.CommandEnabled("SButtonPlayComm"));
  EXPECT_TRUE(form.CommandEnabled("SButtonStopComm"));
  form.SButtonStopCommClick();
  EXPECT_FALSE(form.PollThread()->GetPollEnabled());
  EXPECT_TRUE(form.CommandEnabled("SButtonPlayComm"));
  EXPECT_FALSE(form.CommandEnabled("SButtonStopComm"));
}

// One tick derives the state of two command groups from the window counts and the poll. Document
// commands follow whether any window is open. Configurator commands are switched off by a running
// poll, switched on when nothing is open, and otherwise left alone, so their earlier state is part
// of each case.
TEST_F(MainWindow, TimerEnablesDocumentCommandsAndConfigurators) {
  struct Case {
    int monitors, histories;
    bool poll, configuratorsBefore;
    bool documents, configurators;
  };
  // In the third and fourth cases one monitor window is open and the poll is off: the
  // configurators start as false and true and have to come out as false and true. In the last case
  // the poll turns true into false.
  const Case cases[] = {
      {0, 0, false, false, false, true},  // nothing open: configurators come back
      {0, 0, true, true, false, false},   // ... unless the poll runs
      {1, 0, false, false, true, false},  // a window open: configurators left as they were
      {1, 0, false, true, true, true},
      {0, 2, false, true, true, true},
      {0, 1, true, true, true, false},
  };
  TFormMain& form = Form();
  for (const Case& c : cases) {
    // The counts are set directly in the window's state, so no child windows are needed to try the
    // combinations.
    form.State().MonitorWindowCount = c.monitors;
    form.State().HistoryChartCount = c.histories;
    form.PollThread()->SetPollEnabled(c.poll);
    for (std::string_view name : kConfiguratorCommands) form.SetCommandEnabled(name, c.configuratorsBefore);
    // Document commands start as the opposite of what is expected, so a tick that did nothing
    // would fail.
    for (std::string_view name : kDocumentCommands) form.SetCommandEnabled(name, !c.documents);
    form.TimerMainTimer();
    const std::string where = std::to_string(c.monitors) + " monitors, " + std::to_string(c.histories) +
                              " histories, poll " + (c.poll ? "on" : "off");
    for (std::string_view name : kDocumentCommands) EXPECT_EQ(form.CommandEnabled(name), c.documents) << name << ", " << where;
    for (std::string_view name : kConfiguratorCommands) {
      EXPECT_EQ(form.CommandEnabled(name), c.configurators) << name << ", " << where;
    }
  }
  form.PollThread()->SetPollEnabled(false);
}

TEST_F(MainWindow, TimerShowsTheCommunicationStatusInRed) {
  TFormMain& form = Form();
  // The text is only stored here; the status bar picks it up on the next tick.
  SetCommStatusText("Erro de comunicação Código 8");
  form.TimerMainTimer();
  auto* bar = form.findChild<QStatusBar*>("StatusBar");
  EXPECT_EQ(bar->currentMessage(), "Erro de comunicação Código 8");
  EXPECT_EQ(bar->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(bar->font().pixelSize(), 11);
}

// The poll's status line takes its text from the main window's table, translated from line 86.
TEST_F(MainWindow, TheCommunicationErrorTextIsTheTablesText30) {
  {
    TFormMain& form = Form();
    // The text is composed with the table of the window that exists now, so the call has to come
    // after Form.
    EXPECT_EQ(CommErrorText(8), "Erro de comunicação Código 8");
    EXPECT_EQ(form.Messages()[kTextCommError], "Erro de comunicação Código ");
  }
  std::string file;
  for (int n = 0; n < 307; ++n) file += (n == 86 ? std::string("Communication error code ") : "L" + std::to_string(n)) + "\r\n";
  TFormMain& form = Form(file);
  SetCommStatusText(CommErrorText(8));
  form.TimerMainTimer();
  EXPECT_EQ(form.findChild<QStatusBar*>("StatusBar")->currentMessage(), "Communication error code 8");
}

// A lost port's status line: the table's texts 91 and 92 around the port number, from lines 307 and 308
// when the file has them; a complete file without them keeps the built-in texts.
TEST_F(MainWindow, TheLostPortTextIsTheTablesTexts91And92) {
  const struct {
    int lines;
    const char* expected;
  } cases[] = {{309, "Lost COM7, retrying"}, {307, "Conexão perdida na porta COM7. Tentando reconectar..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string file;
    // With 309 lines the last two are indices 307 and 308, and the text becomes "Lost COM", 7 and
    // ", retrying". With 307 lines the last index is 306, so neither replacement is there.
    for (int n = 0; n < c.lines; ++n)
      file += (n == 307 ? std::string("Lost COM") : n == 308 ? std::string(", retrying") : "L" + std::to_string(n)) + "\r\n";
    TFormMain& form = Form(file);
    SetCommStatusText(LinkLostText(7));
    form.TimerMainTimer();
    EXPECT_EQ(form.findChild<QStatusBar*>("StatusBar")->currentMessage().toStdString(), c.expected);
  }
}

TEST_F(MainWindow, CommandLineFileChoosesWhatStartsUp) {
  {
    // Values unlike the defaults, so that the checks can tell stored settings (19200, parity 2)
    // from the built-in ones (9600, parity 0).
    SettingsStore store = Store();
    const char* key = "\\Software\\Kova\\Ostrevia\\Settings\\Communication";
    store.WriteInteger(key, "Port", 0);
    store.WriteString(key, "Baud", "19200");
    store.WriteInteger(key, "Timeout", 300);
    store.WriteInteger(key, "Parity", 2);
  }
  struct Case {
    const char* argument;
    bool monitor, history, storedNetwork;
  };
  // Stored communication settings are used only when there is no argument; even a file of neither
  // kind, such as notes.txt, leaves the defaults in place. A name ending in .hst.mon counts as
  // both kinds, so the check is not confined to the last extension.
  const Case cases[] = {
      {"", false, false, true},
      {"/data/planta.mon", true, false, false},
      {"/data/PLANTA.MON", true, false, false},
      {"/data/planta.Mon", true, false, false},  // any letter case, as the desktop's file types
      {"/data/forno.hst", false, true, false},
      {"/data/FORNO.HST", false, true, false},
      {"/data/forno.Hst", false, true, false},
      {"/data/forno.hst.mon", true, true, false},  // both at once
      {"/data/notes.txt", false, false, false},
  };
  for (const Case& c : cases) {
    TFormMain& form = Form({}, c.argument);
    QStringList monitors, histories;
    // The hooks are set between building and showing, because FormShow is what opens the files.
    // They record the path and report success, so none of the files needs to exist.
    form.Hooks().loadMonitorFile = [&](const QString& p) { monitors << p; return LoadOutcome::Done; };
    form.Hooks().openHistoryWindow = [&](const QString& p) { histories << p; return LoadOutcome::Done; };
    form.FormShow();
    EXPECT_EQ(monitors, c.monitor ? QStringList{c.argument} : QStringList{}) << c.argument;
    EXPECT_EQ(histories, c.history ? QStringList{c.argument} : QStringList{}) << c.argument;
    EXPECT_EQ(form.State().Communication.Baud, c.storedNetwork ? "19200" : "9600") << c.argument;
    EXPECT_EQ(form.State().Communication.Parity, c.storedNetwork ? 2 : 0) << c.argument;
    EXPECT_EQ(form.PollThread()->GetPollPeriod(), 1000);
    EXPECT_EQ(form.State().StartFolder, QDir::currentPath().toStdString());
  }
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(MainWindow, CommandLineFilesThatAreNotThereAreReported) {
  // The program's own loaders, on files that are not there.
  TFormMain& form = Form({}, "/data/planta.mon");
  form.FormShow();
  EXPECT_EQ(messages_, QStringList{"Arquivo /data/planta.mon não existe!"});

  // A history file the reader rejects: it says so, and its chart window stays, empty (a file with
  // no version text at its start is taken for a legacy one).
  messages_.clear();
  TFormMain& other = Form({}, "/data/forno.hst");
  other.FormShow();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains("Formato de Histórico inválido")) << messages_[0].toStdString();
  // The failed load still leaves one child window, and the history count includes it, so commands
  // that depend on open windows see it.
  ASSERT_EQ(other.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(other.MdiArea()->subWindowList()[0]->widget()->objectName().toStdString(), "FormFileOld");
  EXPECT_EQ(other.State().HistoryChartCount, 1);
}

TEST_F(MainWindow, ADamagedSettingsFileIsToldOnceAndWhatReadsIsKept) {
  const std::string damaged =
      "Windows Registry Editor Version 5.00\n[Software\\Kova\\Ostrevia\\Settings\\Communication]\n"
      "\"Port\"=dword:00000000\n\"Baud\"=\"19200\"\n\"Timeout\"=dword:00000096\n\"Parity\"=dword:00000002\n"
      "\"Note\"=qword:5\n";
  fixture::WriteText(SettingsStore::DefaultPath(), damaged);
  Form().FormShow();
  ASSERT_EQ(messages_.size(), 1);
  // Told in the program's language, as every other message of the window.
  EXPECT_EQ(messages_[0].toStdString(),
            "O arquivo de configurações " + SettingsStore::DefaultPath() +
                " estava danificado: 1 linha(s) não puderam ser lidas (linha 7); essas configurações voltam aos "
                "valores padrão. O arquivo danificado foi guardado como " +
                SettingsStore::DefaultPath() + ".damaged.");
  // Baud and parity come from the readable lines, which shows that one bad line does not throw the
  // others away.
  EXPECT_EQ(form_->State().Communication.Baud, "19200");
  EXPECT_EQ(form_->State().Communication.Parity, 2);
  // The copy set aside holds the original text exactly, bad line included.
  EXPECT_EQ(fixture::ReadText(SettingsStore::DefaultPath() + ".damaged"), damaged);

  messages_.clear();
  // The second start finds a file that reads without trouble, so nothing is told, and the baud
  // rate is still the one recovered before.
  Form().FormShow();
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_EQ(form_->State().Communication.Baud, "19200");
}

// A settings file that gives nothing to read is told in Portuguese too, with what became of it.
TEST_F(MainWindow, ASettingsFileThatCannotBeUsedIsToldInTheProgramsLanguage) {
  const std::string path = SettingsStore::DefaultPath();
  // An empty file is moved aside and replaced by empty settings. A folder in its place cannot be
  // read or replaced, so the message warns that nothing will be saved this time.
  const struct {
    const char* what;
    std::function<void()> make;
    std::string told;
  } cases[] = {
      {"empty", [&] { fixture::WriteText(path, ""); },
       "O arquivo de configurações " + path + " estava danificado (está vazio) e foi guardado como " + path +
           ".damaged; as configurações começam vazias."},
      {"a folder in its place", [&] { std::filesystem::create_directories(path); },
       "Não foi possível ler o arquivo de configurações " + path +
           " (não é um arquivo comum); as configurações não serão salvas desta vez."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears both the settings path and the copy left by the round before. The path may be a
    // folder, hence the recursive removal.
    std::filesystem::remove_all(path);
    std::filesystem::remove(path + ".damaged");
    c.make();
    messages_.clear();
    Form().FormShow();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0].toStdString(), c.told);
    // Ends this round's window before the next round changes the path beneath it.
    form_.reset();
  }
  std::filesystem::remove_all(path);
}

TEST_F(MainWindow, TranslationReplacesCaptionsHintsAndTheAutoCommName) {
  std::string file;
  for (int n = 0; n < 307; ++n) file += "L" + std::to_string(n) + "\r\n";
  {
    SettingsStore store = Store();
    store.WriteBool("\\Software\\Kova\\Ostrevia\\Settings\\Preferences", "L300", false);
  }
  TFormMain& form = Form(file);
  EXPECT_EQ(form.findChild<QMenu*>("ItemConfiguracoes")->title(), "L21");
  EXPECT_EQ(form.findChild<QAction*>("ItemDeviceConfigure")->text(), "L21");
  EXPECT_EQ(form.findChild<QMenu*>("PenasMenuItem")->title(), "L277");
  EXPECT_EQ(form.findChild<QToolButton*>("SpeedButtonOpen")->toolTip(), "L37");
  EXPECT_EQ(form.Messages()[kTextAutoCommName], "L300");
  // The preference was read under the translated name: manual communication.
  EXPECT_TRUE(form.CommandVisible("SButtonPlayComm"));
}

TEST_F(MainWindow, ShortTranslationKeepsTheBuiltInTexts) {
  std::string file;
  for (int n = 0; n < 30; ++n) file += "L" + std::to_string(n) + "\n";
  TFormMain& form = Form(file);
  EXPECT_EQ(form.findChild<QMenu*>("Arquivo1")->title(), "L0");
  EXPECT_EQ(form.findChild<QAction*>("ItemCloseAll")->text(), "&Fechar Todas as Janelas");  // line 32
  EXPECT_EQ(form.findChild<QAction*>("Fechar1")->text(), "&Fechar");                        // line 152
  // Messages follow the same rule as captions: a text whose line is missing keeps its built-in
  // wording, and the rest is still translated.
  EXPECT_EQ(form.Messages()[kTextFilePrefix], "Arquivo ");
}

TEST_F(MainWindow, LaterWindowsTranslateThemselvesFromTables) {
  std::string file;
  for (int n = 0; n < 307; ++n) file += "L" + std::to_string(n) + "\r\n";
  Form(file);  // loads the program's translation
  QDialog window;
  // The table addresses the window by its own object name in the same way as its controls; here
  // that sets the title.
  window.setObjectName("FormProbe");
  auto* label = new QLabel("Timeout (mseg):", &window);
  label->setObjectName("Label1");
  auto* ok = new QPushButton("&OK", &window);
  ok->setObjectName("ButtonOK");
  auto* cancel = new QPushButton("&Cancelar", &window);
  cancel->setObjectName("ButtonCancel");
  auto* group = new QGroupBox("Paridade", &window);
  group->setObjectName("RadioGroupParity");
  // Each entry gives an object name, a line number and, if wanted, a suffix to put after the line,
  // so Label1 becomes L102 plus a colon. An unknown name or a line past the end of the file is
  // passed over without touching anything.
  const TranslationTarget captions[] = {
      {"FormProbe", 235}, {"Label1", 102, ":"}, {"ButtonOK", 104}, {"RadioGroupParity", 303},
      {"NoSuchControl", 5}, {"ButtonCancel", 400},  // the file has no line 400
  };
  const TranslationTarget hints[] = {{"ButtonOK", 41}};
  const MessageLine messages[] = {{1, 90}, {2, 500}};
  MessageTable table(std::vector<std::string>{"", "Nenhum", "built in"});
  TranslateWindow(&window, captions, hints, messages, &table);
  EXPECT_EQ(window.windowTitle(), "L235");
  EXPECT_EQ(label->text(), "L102:");
  EXPECT_EQ(ok->text(), "L104");
  EXPECT_EQ(ok->toolTip(), "L41");
  EXPECT_EQ(group->title(), "L303");
  EXPECT_EQ(cancel->text(), "&Cancelar");
  EXPECT_EQ(table[1], "L90");
  EXPECT_EQ(table[2], "built in");
}

// A settings file that cannot be written: the preferences' OK says so with the main window's texts 71
// and 70, as the translation gives them.
TEST_F(MainWindow, PreferencesThatCannotBeStoredAreReportedWithTheTranslatedTexts) {
  std::string file;
  for (int n = 0; n < 320; ++n) file += "L" + std::to_string(n) + "\n";
  TFormMain& form = Form(file);
  const std::string settings = SettingsStore::DefaultPath();
  // A folder with a file inside takes the place of the settings file. It can be neither opened for
  // writing nor replaced by a file, so storing has to fail. This is done after the window is
  // built, so that only the storing meets it.
  std::filesystem::remove(settings);
  std::filesystem::create_directory(settings);
  fixture::WriteText(settings + "/in-the-way", "x");
  QStringList shown;
  // Replaces the fixture's handler, which drops the caption, because the caption is checked here
  // as well.
  MessageBoxes().message = [&](QWidget*, const QString& caption, const QString& text, MessageIcon) {
    shown << caption + ": " + text;
  };
  bool asked = false;
  // Runs inside the modal preferences dialog, which is why it is set up before the click handler
  // that opens it.
  QTimer::singleShot(0, &form, [&] {
    TFormPrefs* prefs = form.FormPrefs();
    if (!prefs->isVisible()) return;
    asked = true;
    prefs->findChild<QPushButton*>("ButtonOK")->click();
    // The dialog may stay open after a failed save; rejecting it lets the click handler return.
    if (prefs->isVisible()) prefs->reject();
  });
  form.ItemPreferenciasClick();
  ASSERT_TRUE(asked);
  EXPECT_EQ(shown, QStringList{"L163: L260"});
  std::filesystem::remove_all(settings);
}

TEST_F(MainWindow, FirstActivationShowsTheSplashOnce) {
  TFormMain& form = Form();
  form.FormActivate();
  // The second activation must not create another splash; the window's FirstActivation flag is
  // cleared by the first.
  form.FormActivate();
  const auto splashes = form.findChildren<TSplashForm*>();
  ASSERT_EQ(splashes.size(), 1);
  EXPECT_EQ(splashes[0]->windowTitle(), "Iniciando o Ostrevia.   Aguarde.........");
  EXPECT_EQ(splashes[0]->size(), QSize(469, 369));
  EXPECT_TRUE(splashes[0]->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(form.State().FirstActivation);

  std::string file;
  // 181 lines make 180 the last index, the very line the splash title is taken from.
  for (int n = 0; n < 181; ++n) file += "L" + std::to_string(n) + "\n";
  TFormMain& translated = Form(file);
  translated.FormActivate();
  ASSERT_EQ(translated.findChildren<TSplashForm*>().size(), 1);
  EXPECT_EQ(translated.findChild<TSplashForm*>()->windowTitle(), "L180");
}

TEST_F(MainWindow, WindowCommandsActOnEveryChild) {
  TFormMain& form = Form();
  // The window has to be shown so that the area and its children have real sizes to arrange.
  form.show();
  QMdiArea* area = form.MdiArea();
  QList<QMdiSubWindow*> children;
  for (int i = 0; i < 3; ++i) {
    QMdiSubWindow* child = area->addSubWindow(new QWidget);
    // A closed child then leaves the area's list, which the counts at the end depend on, instead
    // of staying in it hidden.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->resize(200, 150);
    child->show();
    children << child;
  }
  form.ItemMinimizeAllClick();
  for (QMdiSubWindow* child : children) EXPECT_TRUE(child->isMinimized());
  // One child is maximised while the other two stay minimised, so a single restore has to handle
  // both states.
  children[0]->showMaximized();
  form.ItemRestoreAllClick();  // minimised and maximised alike
  for (QMdiSubWindow* child : children) EXPECT_FALSE(child->isMinimized() || child->isMaximized());

  const QSize viewport = area->viewport()->size();
  form.ItemVerticalTileClick();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(children[i]->geometry().top(), 0) << i;
    EXPECT_EQ(children[i]->geometry().height(), viewport.height()) << i;
    // Vertical tiling gives full-height columns. Multiplying before dividing spreads the rounding:
    // a width of 800 gives left edges 0, 266 and 533.
    EXPECT_EQ(children[i]->geometry().left(), viewport.width() * i / 3) << i;
  }
  form.ItemHorizontalTileClick();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(children[i]->geometry().left(), 0) << i;
    EXPECT_EQ(children[i]->geometry().width(), viewport.width()) << i;
    // Horizontal tiling gives full-width rows, with top edges worked out in the same way from the
    // height.
    EXPECT_EQ(children[i]->geometry().top(), viewport.height() * i / 3) << i;
  }

  // The close command acts on the active child only, so two of the three remain.
  area->setActiveSubWindow(children[1]);
  form.Fechar1Click();
  QApplication::processEvents();
  EXPECT_EQ(area->subWindowList().size(), 2);
  form.ItemCloseAllClick();
  QApplication::processEvents();
  EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(MainWindow, TellsChildWindowKindsApart) {
  TFormMain& form = Form();
  QMdiArea* area = form.MdiArea();
  auto* monitor = new kinds::TFormGraph;
  auto* history = new kinds::TFormFile;
  area->addSubWindow(monitor);
  area->addSubWindow(history);
  // The window passed in is left out of the search, so a monitor asking about others finds none.
  // Passing the history window leaves out no monitor, and the answer is yes.
  EXPECT_FALSE(form.AnotherMonitorWindowExists(monitor));
  EXPECT_TRUE(form.AnotherMonitorWindowExists(history));
  // A null pointer leaves out nothing, so this asks whether there is any history window at all.
  EXPECT_TRUE(form.AnotherHistoryWindowExists(nullptr));
  EXPECT_FALSE(form.AnotherHistoryWindowExists(history));
  // The items are made visible first, as they start hidden and the check would otherwise pass
  // without HidePenMenu doing anything.
  for (QAction* pen : form.PenMenuItems()) pen->setVisible(true);
  form.SetCommandEnabled("PenasMenuItem", true);
  form.HidePenMenu();
  for (QAction* pen : form.PenMenuItems()) EXPECT_FALSE(pen->isVisible() || pen->isEnabled());
  EXPECT_FALSE(form.CommandEnabled("PenasMenuItem"));
}

TEST_F(MainWindow, HelpCommandsAndF1OpenTheManualsIndex) {
  TFormMain& form = Form();
  QList<QUrl> opened;
  form.Hooks().openHelpUrl = [&](const QUrl& url) {
    opened << url;
    return true;
  };
  // Without a viewer the contents command goes to the manual and does not depend on what is
  // installed on the machine.
  form.Hooks().findHelpViewer = [] { return QString(); };
  form.ItemContentsClick();
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(&form, &f1);
  qobject_cast<QToolButton*>(form.findChild<QObject*>("SpeedButtonHelp"))->click();
  const QUrl index = QUrl::fromLocalFile(QString::fromStdString(ExecutableFolder() + "/manual/index.html"));
  EXPECT_EQ(opened, (QList<QUrl>{index, index, index}));
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  // A desktop that cannot open it is told.
  form.Hooks().openHelpUrl = [](const QUrl&) { return false; };
  form.ItemContentsClick();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains("manual/index.html")) << messages_[0].toStdString();
}

TEST_F(MainWindow, ClosingAsksTheFirstUnconfirmedMonitoringWindowOnceAnAttempt) {
  TFormMain& form = Form();
  auto* first = new kinds::TFormGraph;
  first->setObjectName("FormGraph1");
  auto* second = new kinds::TFormGraph;
  second->setObjectName("FormGraph2");
  // A window may bring its own question through this property; one without it, like the first,
  // gets the general text.
  second->setProperty("CloseQuestion", "Parar a segunda?");
  auto* history = new kinds::TFormFile;
  history->setObjectName("FormFile1");
  for (QWidget* child : {static_cast<QWidget*>(history), static_cast<QWidget*>(first), static_cast<QWidget*>(second)}) {
    form.MdiArea()->addSubWindow(child);
  }
  const QString question =
      "Você tem certeza que deseja interromper a monitoração? O registro histórico será interrompido!";
  // Answers are used up in order, one for each question. Clearing the recorder at the start of
  // each round drops the recorded questions but not the answers still waiting.
  boxes_.Answer({false, true, true});
  struct Attempt {
    bool closes;
    QString asked;
    bool firstConfirmed, secondConfirmed;
  };
  // The children are visited topmost first: the last added is asked first.
  const Attempt attempts[] = {
      {false, "Parar a segunda?", false, false},
      {true, "Parar a segunda?", false, true},
      {true, question, true, true},
      {true, "", true, true},  // everyone confirmed: no question
  };
  for (const Attempt& a : attempts) {
    boxes_.Clear();
    EXPECT_EQ(form.FormCloseQuery(), a.closes) << a.asked.toStdString();
    EXPECT_EQ(boxes_.Questions(), a.asked.isEmpty() ? QStringList{} : QStringList{a.asked});
    EXPECT_EQ(first->property("CloseConfirmed").toBool(), a.firstConfirmed) << a.asked.toStdString();
    EXPECT_EQ(second->property("CloseConfirmed").toBool(), a.secondConfirmed) << a.asked.toStdString();
  }
}

TEST_F(MainWindow, OwnsTheOneProgressWindowHidden) {
  TFormMain& form = Form();
  ASSERT_NE(form.FormProgress(), nullptr);
  EXPECT_EQ(form.findChildren<TFormProgress*>().size(), 1);
  // Being a child of the main window, the progress window is destroyed along with it and needs no
  // clean-up of its own.
  EXPECT_EQ(form.FormProgress()->parent(), &form);
  EXPECT_FALSE(form.FormProgress()->isVisible());
}

TEST_F(MainWindow, CloseStopsTheThreadsAndWritesTheDebugFlagOnlyOnceSettingsExist) {
  {
    TFormMain& form = Form();
    // Closing takes down the threads, the settings and the loaded translation, not just the window
    // on screen, so the pointers handed out before have to read null afterwards.
    form.FormClose();
    EXPECT_EQ(form.PollThread(), nullptr);
    EXPECT_EQ(form.RecorderThread(), nullptr);
    EXPECT_EQ(form.Settings(), nullptr);
    EXPECT_FALSE(form.MainTimer()->isActive());
    EXPECT_FALSE(ProgramTranslation().Loaded());
  }
  // Building the window created the root key only. Closing writes the debug flag just when the
  // Settings key exists, so a first run that stored nothing must not leave that key behind.
  EXPECT_FALSE(Store().KeyExists("\\Software\\Kova\\Ostrevia\\Settings"));

  // Storing one communication value creates the Settings key on the way, which is the condition
  // for the flag to be written at the next close.
  Store().WriteString("\\Software\\Kova\\Ostrevia\\Settings\\Communication", "Baud", "9600");
  // Goes through Qt's close event, not the handler directly, so the path from the close request to
  // the written flag is covered as well.
  Form().close();  // through the close query, with no child windows
  EXPECT_EQ(Store().ReadBool("\\Software\\Kova\\Ostrevia\\Settings\\Debug", "Enabled"), false);
}

}  // namespace
}  // namespace ostrevia

#include "main_window_test.moc"
