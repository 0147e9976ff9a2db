#include "app/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <cmath>

#include "app/about_dialog.h"
#include "base/comm_status.h"
#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "base/preferences.h"
#include "base/settings_store.h"
#include "app/splash_window.h"
#include "base/translation.h"
#include "devices/advance_dialog.h"
#include "devices/configure_dialog.h"
#include "devices/network_config.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "publish/publish_service.h"
#include "prefs/preferences_edit.h"
#include "prefs/prefs_dialog.h"
#include "ui/chart_preferences.h"
#include "ui/message_boxes.h"
#include "ui/progress_window.h"
#include "ui/qt_text.h"

namespace ostrevia {
namespace {

// The closest sans face to the original's status-bar font this machine has.
QFont StatusBarFont() {
  const QStringList families = QFontDatabase::families();
  QFont font;
  for (const char* wanted : {"Tahoma", "DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"}) {
    if (families.contains(wanted, Qt::CaseInsensitive)) {
      font.setFamily(wanted);
      break;
    }
  }
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------------

TFormMain::TFormMain(const MainFormOptions& options, QWidget* parent) : QMainWindow(parent) {
  // The machine's serial ports are asked for now and numbered when the stored network is applied.
  portsAhead_ = QtSerialPortsAhead();
  setObjectName("FormMain");
  setWindowTitle("Kova Ostrevia 1.70");
  setAttribute(Qt::WA_QuitOnClose, true);
  translationPath_ = options.translationPath;
  commandLineFile_ = options.commandLineFile;
  if (commandLineFile_.isNull() && options.useApplicationArguments) {
    commandLineFile_ = QCoreApplication::arguments().value(1);
  }

  // The components.
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName("MDIClient");
  mdiArea_->setBackground(QColor(0x80, 0x80, 0x80));
  setCentralWidget(mdiArea_);
  BuildMenus();
  BuildToolBar();
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar");
  statusBar_->setSizeGripEnabled(true);
  statusBar_->setFont(StatusBarFont());
  setStatusBar(statusBar_);
  timerMain_ = new QTimer(this);
  timerMain_->setObjectName("TimerMain");
  timerMain_->setInterval(1000);
  connect(timerMain_, &QTimer::timeout, this, &TFormMain::TimerMainTimer);

  resize(818, 622);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(818 / 2, 622 / 2));
  }

  // 1. The built-in message texts.
  messages_ = MessageTable(MainBuiltInTexts());
  // 2. The translation: a file beside the program, else the language the preferences chose (by default
  // the locale's). The settings store is opened first for that choice; FormCreate reads the rest.
  settingsStore_ = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
  if (translationPath_.isEmpty()) translationPath_ = ToQString(TranslationFilePath(LoadLanguageChoice(*settingsStore_)));
  TranslationList& translation = ProgramTranslation();
  translation.Load(translationPath_.toStdString());
  // 3. Translated when it was read.
  if (translation.Loaded()) Language();
  // The poll's status line begins with this table's text 30.
  SetCommErrorPrefix(messages_[kTextCommError]);
  SetLinkLostTexts(messages_[kTextLinkLost], messages_[kTextLinkRetrying]);
  // 4. Counters and references.
  ResetCounters(state_);
  // 5.
  state_.FirstActivation = true;
  // 6. The pen menu starts hidden; the window that uses it shows it.
  for (QAction* pen : penMenuItems_) {
    pen->setEnabled(false);
    pen->setVisible(false);
  }
  SetCommandEnabled("MonitorMenu", false);
  SetCommandEnabled("PenasMenuItem", false);
  // 7. ConstantLines: created with the monitoring environment (FormCreate), once the threads exist.

  FormCreate();
}

TFormMain::~TFormMain() {
  destroying_ = true;
  // Closing without FormClose (a test, an error): the threads still stop before anything goes.
  if (recorderThread_) recorderThread_->Suspend();
  if (pollThread_) pollThread_->Suspend();
  // The child windows go while the lists and the environment their models use are still there (the
  // members go before the widgets the base class frees).
  if (mdiArea_) qDeleteAll(mdiArea_->subWindowList());
}

// --- Creation, show, activation ----------------------------------------------------------------------

void TFormMain::FormCreate() {
  // 1-3. The settings store, the program key (with the one-time migration), the preferences.
  if (!settingsStore_) settingsStore_ = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
  if (!settingsStore_->LoadError().empty()) {
    qWarning("ostrevia: %s", settingsStore_->LoadError().c_str());
  }
  SettingsNames names;
  names.AutoComm = messages_[kTextAutoCommName];
  OpenProgramKey(*settingsStore_, names);
  state_.Preferences = LoadPreferences(*settingsStore_, names);
  SetCommandVisible("DumpOpc", state_.Preferences.DebugEnabled);
  SetCommandEnabled("DumpOpc", state_.Preferences.DebugEnabled);
  SetCommandVisible("SButtonPlayComm", !state_.Preferences.AutoComm);
  SetCommandVisible("SButtonStopComm", !state_.Preferences.AutoComm);
  // Port numbers resolve through the port map of this program's own store.
  Link().SetPortResolver(PortResolverFor(*settingsStore_));
  // 4.
  timerMain_->start();
  // 5. DeviceList and RecorderList, with the network configuration dialogs.
  network_ = std::make_unique<DeviceNetwork>();
  formConfigure_ = new TFormConfigure(*network_, this);
  formConfigure_->SetStore(settingsStore_.get());
  formConfigure_->UsePortsAhead(std::move(portsAhead_));
  formConfigure_->showHelp = [this] { ItemContentsClick(); };
  formConfigure_->FormAdvance()->pollPeriod = [this] { return pollThread_ ? pollThread_->GetPollPeriod() : 1000; };
  formConfigure_->FormAdvance()->setPollPeriod = [this](int ms, const QString& text) {
    state_.AcquisitionIntervalText = text.toStdString();
    if (pollThread_) pollThread_->SetPollPeriod(ms);
  };
  formProgress_ = new TFormProgress(this);
  formPrefs_ = new TFormPrefs(this);
  formPrefs_->showHelp = [this] { OpenHelp(); };
  connect(qobject_cast<QAction*>(commands_.value("ItemPreferencias")), &QAction::triggered, this,
          &TFormMain::ItemPreferenciasClick);
  for (const char* name : {"ItemDeviceConfigure", "SpeedButtonDeviceConfigure"}) {
    QObject* command = commands_.value(name);
    if (auto* item = qobject_cast<QAction*>(command)) {
      connect(item, &QAction::triggered, this, &TFormMain::ItemDeviceConfigureClick);
    } else if (auto* button = qobject_cast<QToolButton*>(command)) {
      connect(button, &QToolButton::clicked, this, &TFormMain::ItemDeviceConfigureClick);
    }
  }
  // 6. Both threads run from now on; their steps are attached by the poll and the recorder.
  pollThread_ = std::make_unique<uThreadMain>();
  recorderThread_ = std::make_unique<uThreadHist>();
  pollThread_->Start();
  recorderThread_->Start();
  formConfigure_->SetPollThread(pollThread_.get());
  BuildMonitoring();
  BuildHistory();
  ConnectCollectCommands();
  ConnectCombineCommands();
  ConnectListCommands();
  BuildTools();
  ConnectPrintCommands();
  BuildPublishing();
}

void TFormMain::ItemDeviceConfigureClick() {
  formConfigure_->exec();
  state_.Communication = network_->Config.Settings();
  FollowNetworkSettings();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
    // A program just started takes the focus, so its first activation follows even where no
    // window manager hands it over.
    QTimer::singleShot(0, this, [this] {
      if (!isActiveWindow()) activateWindow();
    });
  }
}

void TFormMain::FormShow() {
  // A damaged settings file is told once: the store kept a copy of it and rewrote it with what it read.
  if (const std::string said = settingsStore_->LoadMessage(messages_); !said.empty()) ShowMessage(ToQString(said));
  const QString& p = commandLineFile_;
  if (!p.isEmpty()) {
    const StartupFile kind = ClassifyStartupArgument(p.toStdString());
    const LoadOutcome monitor = kind.monitorFile ? hooks_.loadMonitorFile(p) : LoadOutcome::Done;
    if (monitor == LoadOutcome::Failed) {
      ShowMessage(ToQString(messages_[kTextFilePrefix]) + p + ToQString(messages_[kTextNotExistSuffix]));
    }
    // A history file the reader rejects has said so itself, in its window.
    if (kind.historyFile) hooks_.openHistoryWindow(p);
    // The active child's activation handler runs once so that the menus follow it.
    if (QMdiSubWindow* active = mdiArea_->activeSubWindow()) {
      QWidget* child = active->widget();
      if (IsWindowOfClass(child, "TFormGraph") || IsWindowOfClass(child, "TFormFile") || IsWindowOfClass(child, "TFormFileOld")) {
        QMetaObject::invokeMethod(child, "FormActivate", Qt::DirectConnection);
      }
    }
  } else {
    // The stored network, and its devices. The stored "Port" is an index into the machine's port list,
    // which is therefore filled first.
    formConfigure_->FillPortList();
    state_.Communication = LoadCommunicationSettings(*settingsStore_);
    const ApplyResult applied = network_->Load(state_.Communication, pollThread_.get());
    formConfigure_->ShowSettings();
    FollowNetworkSettings();
    if (!applied.ok) ShowMessage(QString::fromStdString(applied.error));
  }
  pollThread_->SetPollPeriod(PollPeriodFromText(state_.AcquisitionIntervalText));
  state_.StartFolder = QDir::currentPath().toStdString();
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFormMain::FormActivate() {
  if (!state_.FirstActivation) return;
  state_.FirstActivation = false;
  const TranslationList& translation = ProgramTranslation();
  QString caption = ToQString(kSplashCaption);
  if (translation.Loaded()) {
    TranslationPass pass(translation);
    std::string text;
    if (pass.Text(kSplashCaptionLine, {}, text)) caption = ToQString(text);
    const std::string warning = pass.WarningOnce();
    if (!warning.empty()) qWarning("ostrevia: %s", warning.c_str());
  }
  auto* splash = new TSplashForm(caption, this);
  splash->show();
}

// --- The main timer ------------------------------------------------------------------------------------

void TFormMain::TimerMainTimer() {
  QPalette palette = statusBar_->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  statusBar_->setPalette(palette);
  statusBar_->showMessage(ToQString(CommStatusText()));
  ShowPublishStatus();

  const TimerEnables enables =
      MainTimerEnables(state_.MonitorWindowCount, state_.HistoryChartCount, pollThread_ && pollThread_->GetPollEnabled());
  for (std::string_view name : kDocumentCommands) SetCommandEnabled(name, enables.documentCommands);
  if (enables.configurators) {
    for (std::string_view name : kConfiguratorCommands) SetCommandEnabled(name, *enables.configurators);
  }
}

void TFormMain::SButtonPlayCommClick() {
  if (!pollThread_) return;
  if (!pollThread_->GetPollEnabled()) pollThread_->SetPollEnabled(true);
  SetCommandEnabled("SButtonPlayComm", false);
  SetCommandEnabled("SButtonStopComm", true);
}

void TFormMain::SButtonStopCommClick() {
  if (!pollThread_) return;
  if (pollThread_->GetPollEnabled()) pollThread_->SetPollEnabled(false);
  SetCommandEnabled("SButtonPlayComm", true);
  SetCommandEnabled("SButtonStopComm", false);
}

// --- Help and about --------------------------------------------------------------------------------------

void TFormMain::ItemContentsClick() { OpenHelp(); }

void TFormMain::ItemAboutClick() {
  auto* about = findChild<TFormAbout*>("FormAbout");
  if (!about) about = new TFormAbout(this);
  about->exec();
}

void TFormMain::FormKeyDown(int key) {
  if (key == Qt::Key_F1) OpenHelp();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    FormKeyDown(event->key());
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TFormMain::ShowMessage(const QString& text) {
  ostrevia::ShowMessage(this, text);
}

// --- Shutdown ----------------------------------------------------------------------------------------------

void TFormMain::ItemExitClick() { close(); }

// --- Preferences ---------------------------------------------------------------------------------------

void TFormMain::ItemPreferenciasClick() {
  formPrefs_->Load(EditFromState(state_.Preferences));
  if (formPrefs_->exec() == QDialog::Accepted) ApplyPreferences(formPrefs_->Edit());
}

void TFormMain::ApplyPreferences(const PreferencesEdit& edit) {
  ApplyEdit(edit, state_.Preferences);
  FollowNetworkSettings();
  const bool polling = pollThread_ && pollThread_->GetPollEnabled();
  const CommunicationButtons buttons =
      CommunicationAfterOk(state_.Preferences.AutoComm, state_.MonitorWindowCount, polling);
  SetCommandVisible("SButtonPlayComm", buttons.shown);
  SetCommandVisible("SButtonStopComm", buttons.shown);
  if (buttons.changeEnabled) {
    SetCommandEnabled("SButtonPlayComm", buttons.playEnabled);
    SetCommandEnabled("SButtonStopComm", buttons.stopEnabled);
  }
  if (buttons.startPolling) pollThread_->SetPollEnabled(true);
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
    if (auto* chart = dynamic_cast<ChartPreferencesTarget*>(sub->widget())) {
      sub->widget()->setUpdatesEnabled(false);
      chart->ApplyChartPreferences(state_.Preferences);
      sub->widget()->setUpdatesEnabled(true);
    }
  }
  SettingsNames names;
  names.AutoComm = messages_[kTextAutoCommName];
  if (!SavePreferences(*settingsStore_, names, state_.Preferences)) {
    ostrevia::ShowMessage(this, ToQString(messages_[kTextSaveSettingsError]), MessageIcon::Warning,
                          ToQString(messages_[kTextAttention]));
  }
}

bool TFormMain::FormCloseQuery() {
  // One question per attempt, to the first unconfirmed monitoring window.
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    if (!w || !w->objectName().contains("FormGraph") || w->property("CloseConfirmed").toBool()) continue;
    const QVariant own = w->property("CloseQuestion");
    const bool yes = Confirm(this, own.isValid() ? own.toString() : ToQString(messages_[kTextCloseMonitoring]));
    w->setProperty("CloseConfirmed", yes);
    return yes;
  }
  return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // Then every child is asked, as the platform does; a child that refuses keeps everything open.
  for (QMdiSubWindow* child : ChildWindows()) {
    QWidget* w = child->widget();
    bool canClose = true;
    if (w && w->metaObject()->indexOfMethod("FormCloseQuery()") >= 0) {
      QMetaObject::invokeMethod(w, "FormCloseQuery", Qt::DirectConnection, Q_RETURN_ARG(bool, canClose));
    }
    if (!canClose) {
      event->ignore();
      return;
    }
  }
  FormClose();
  event->accept();
}

void TFormMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  // 1.
  timerMain_->stop();
  // 2. The monitoring windows learn that the program is closing.
  for (QMdiSubWindow* child : ChildWindows()) {
    if (QWidget* w = child->widget(); w && w->objectName().contains("FormGraph")) w->setProperty("Closing", true);
  }
  // 3.
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    if (DDM_IfDriverExist()) DDM_CloseDriver();
  }
  // 4. No poll step runs from here on.
  pollThread_->Suspend();
  // The publisher says "offline" and keeps in its queue what the broker has not taken.
  if (publishing_) publishing_->Stop();
  // 5-6. The devices of the applied labels, then the two lists.
  network_->RemoveAppliedDevices();
  {
    std::lock_guard<std::mutex> lock(NetworkLock());
    network_->Devices.Clear();
    network_->Recorders.Clear();
  }
  // 7.
  ProgramTranslation().Clear();
  // 8. The debug flag goes back only once settings were ever saved.
  if (settingsStore_->KeyExists(messages_[59])) WriteDebugFlag(*settingsStore_, state_.Preferences.DebugEnabled);
  // 9.
  settingsStore_.reset();
  // 10-11. The recorder first, then the poll; each ends its current step and its loop.
  recorderThread_->Suspend();
  recorderThread_->Terminate();
  recorderThread_->Join();
  recorderThread_.reset();
  pollThread_->Terminate();
  pollThread_->Join();
  pollThread_.reset();
  // 12. ConstantLines go with the monitoring windows' shared record (not built yet).
}

}  // namespace ostrevia
