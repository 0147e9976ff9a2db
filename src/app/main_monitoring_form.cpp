// The main window's monitoring side: the shared constant lines and monitoring environment, the poll and
// recorder steps of its two threads, the monitoring windows and their dialogs, the file commands'
// monitoring branches, the pen menu and the zoom commands (each passing a history chart window on to
// the history side, app/main_history_form.cpp).
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include "base/file_name.h"
#include "app/main_form.h"
#include "app/open_file_kind.h"
#include "base/ole_datetime.h"
#include "devices/poll_threads.h"
#include "devices/configure_dialog.h"
#include "devices/network_config.h"
#include "link/serial_link.h"
#include "monitor/constants_dialog.h"
#include "monitor/graph_form.h"
#include "monitor/mon_file.h"
#include "monitor/monitoring_loader.h"
#include "monitor/pen_dialog.h"
#include "monitor/pen_setup_dialog.h"
#include "monitor/poll_loop.h"
#include "monitor/recorder_schedule.h"
#include "ui/message_boxes.h"
#include "ui/progress_window.h"
#include "ui/qt_text.h"

namespace ostrevia {

// Reads the text as alternating name and pattern parts, two per filter. "Data|*.hst" becomes "Data
// (*.hst)", while "Data (*.hst)|*.hst" keeps its name as it is, so the pattern is not shown twice.
// A last part without a partner is dropped by the i + 1 bound.
QStringList DialogFilters(const std::string& text) {
  const QStringList parts = ToQString(text).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& name = parts[i];
    const QString pattern = parts[i + 1];
    filters << (name.contains("(" + pattern + ")") ? name : name + " (" + pattern + ")");
  }
  // Text with no '|' yields no pair and is used whole as a single filter; empty text gives an
  // empty list.
  if (filters.isEmpty() && !text.empty()) filters << ToQString(text);
  return filters;
}

namespace {

// Returns the path with the 1-based position of the filter left selected. Cancelling gives an
// empty path and 0, and so does indexOf's -1 for the position when the selected filter is not in
// the list, so 0 means no known filter.
std::pair<QString, int> PlatformOpenFile(QWidget* parent, const QString& title, const QStringList& filters) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix("hst");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().first(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

// An empty string means cancelled; callers must test for it before adding an extension, or the
// result would be a file named by the extension alone.
QString PlatformSaveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({filter});
  dialog.selectFile(proposed);
  // The commands add the extension themselves (only when the name lacks it), and ask nothing more: an
  // existing file is replaced, as the user chose it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

// Needs the network, both threads, the progress window and the preferences in place, since it
// dereferences them all. The constant lines are made before the environment because the
// environment is initialised from them.
void TFormMain::BuildMonitoring() {
  constantLines_ = std::make_unique<TConstantLines>();
  monitorEnv_ = std::make_unique<MonitorEnvironment>(
      MonitorEnvironment{network_->Devices, network_->Recorders, *constantLines_, *pollThread_,
                         state_.Preferences.AutoComm, 0, {}, {}, {}, 0, {}});
  FollowNetworkSettings();

  // The threads hand what they have to tell to the user-interface thread and go on without waiting.
  auto tell = [this](const std::string& text) {
    // Runs in whichever thread calls it. The text is converted into the lambda's own QString
    // because the caller's string may be gone when the queued call is run. With this as the
    // context object, the message is shown in the window's thread, and is discarded if the window
    // is destroyed first.
    QMetaObject::invokeMethod(this, [this, message = ToQString(text)] { ShowMessage(message); }, Qt::QueuedConnection);
  };
  recordingStatus_ = std::make_unique<RecordingStatus>(tell);
  // The device list is looked up at each call instead of being captured here, so devices replaced
  // by a loaded file are met at the next poll. pollCursor_ is a member so that its value lasts
  // from one call to the next.
  pollThread_->SetPollDevices([this, tell] { PollDevices(network_->Devices, pollCursor_, tell); });
  recorderThread_->SetRunRecorders(
      [this] { RunRecorders(network_->Recorders, network_->Devices, ProcessClockMs(), Now(), *recordingStatus_); });

  formConfMonitor_ = new TFormConfMonitor(*monitorEnv_, *network_, *formProgress_, this);
  formConfMonitor_->showHelp = [this] { OpenHelp(); };
  formConfMonitor_->afterHide = [this] {
    // Without automatic communication, a hidden pen set-up leaves a way to start the poll.
    if (!state_.Preferences.AutoComm && !CommandEnabled("SButtonPlayComm") && !CommandEnabled("SButtonStopComm")) {
      SetCommandEnabled("SButtonPlayComm", true);
    }
  };
  formPenConf_ = new TFormPenConf(this);
  formConfConst_ = new TFormConfConst(this);

  hooks_.loadMonitorFile = [this](const QString& path) { return LoadMonitoringFile(path); };
  // The choosers are filled in only when empty, so ones supplied before this call stay in use.
  if (!hooks_.chooseOpenFile) hooks_.chooseOpenFile = PlatformOpenFile;
  if (!hooks_.chooseSaveFile) hooks_.chooseSaveFile = PlatformSaveFile;
  ConnectMonitoringCommands();
}

// Copies the line settings the monitoring windows work with from the network and the preferences.
// It has to be called again whenever those change, as the file loading does. Before
// BuildMonitoring has made the environment it does nothing.
void TFormMain::FollowNetworkSettings() {
  if (!monitorEnv_) return;
  const int port = network_->Config.PortNumber();
  // The environment keeps the port in one byte, with 0 for no usable port. The range is tested
  // before the cast because 257 would otherwise wrap round to port 1.
  monitorEnv_->PortNumber = port >= 1 && port <= 255 ? static_cast<uint8_t>(port) : 0;
  monitorEnv_->BaudText = network_->Config.Baud;
  monitorEnv_->AutoComm = state_.Preferences.AutoComm;
}

// Looks the command up by name and connects the signal that fits its kind, triggered for an action
// and clicked for a tool button. A name that is not in commands_, or is of another kind, is passed
// over without a message, so a misspelt name shows only as a command that does not respond.
void TFormMain::ConnectCommand(const char* name, void (TFormMain::*slot)()) {
  QObject* command = commands_.value(QString::fromLatin1(name));
  if (auto* item = qobject_cast<QAction*>(command)) {
    connect(item, &QAction::triggered, this, slot);
  } else if (auto* button = qobject_cast<QToolButton*>(command)) {
    connect(button, &QToolButton::clicked, this, slot);
  }
}

void TFormMain::ConnectMonitoringCommands() {
  ConnectCommand("ItemDeviceMonitor", &TFormMain::ItemDeviceMonitorClick);
  ConnectCommand("SpeedButtonDeviceMonitor", &TFormMain::ItemDeviceMonitorClick);
  ConnectCommand("MonitorMenu", &TFormMain::MonitorMenuClick);
  ConnectCommand("ItemOpen", &TFormMain::ItemOpenClick);
  ConnectCommand("SpeedButtonOpen", &TFormMain::ItemOpenClick);
  ConnectCommand("ItemSave", &TFormMain::ItemSaveClick);
  ConnectCommand("SpeedButtonSave", &TFormMain::ItemSaveClick);
  ConnectCommand("ItemSaveAs", &TFormMain::ItemSaveAsClick);
  ConnectCommand("ItemZoomIn", &TFormMain::ItemZoomInClick);
  ConnectCommand("SpeedButtonZoomIn", &TFormMain::ItemZoomInClick);
  ConnectCommand("ItemZoomOut", &TFormMain::ItemZoomOutClick);
  ConnectCommand("SpeedButtonZoomOut", &TFormMain::ItemZoomOutClick);
  ConnectCommand("Item100percent", &TFormMain::Item100percentClick);
  ConnectCommand("SpeedButton100percent", &TFormMain::Item100percentClick);
  // Pens are numbered from 1 here while the array starts at 0. Each lambda takes its own copy of
  // the number; a reference would outlive the loop variable.
  for (int pen = 1; pen <= static_cast<int>(penMenuItems_.size()); ++pen) {
    if (QAction* item = penMenuItems_[static_cast<size_t>(pen - 1)]) {
      connect(item, &QAction::triggered, this, [this, pen] { PenItemClick(pen); });
    }
  }
}

// --- Monitoring windows ---------------------------------------------------------------------------------

TFormGraph* TFormMain::CreateMonitorWindow(bool showPenDialog) {
  // The limit is tested before the count or the window area is touched, so a refusal leaves
  // nothing to undo. The user is told here, and callers only need to stop on null.
  if (state_.MonitorWindowCount >= kMaxMonitorWindows) {
    ShowMessage(ToQString(messages_[kTextMaxMonitors]));
    return nullptr;
  }
  // Counted before the caption is built, so the first window is numbered 1. MonitorWindowClosed
  // takes the count back.
  ++state_.MonitorWindowCount;
  const std::string caption = messages_[kTextMonitorCaption] + std::to_string(state_.MonitorWindowCount);
  auto* graph = new TFormGraph(*this, caption, showPenDialog);
  QMdiSubWindow* child = mdiArea_->addSubWindow(graph);
  // Closing the child destroys it together with the graph inside, so a pointer to the graph must
  // not be kept past that.
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->resize(kChildWindowSize);
  child->show();
  lastMonitorWindow_ = graph;
  return graph;
}

TFormGraph* TFormMain::LastMonitorWindow() const { return qobject_cast<TFormGraph*>(lastMonitorWindow_.data()); }

// Gives null both when no child is active and when the active one is of another kind. The pen,
// save and zoom commands rely on this to go on to the history chart.
TFormGraph* TFormMain::ActiveMonitorWindow() const {
  QMdiSubWindow* child = mdiArea_->currentSubWindow();
  return child ? qobject_cast<TFormGraph*>(child->widget()) : nullptr;
}

void TFormMain::ItemDeviceMonitorClick() {
  formConfMonitor_->SetContinueHistory(false);
  if (!CreateMonitorWindow(true)) return;
  formConfMonitor_->setWindowTitle(ToQString(messages_[kTextPenSetupCaption]));
  formConfMonitor_->ShowEditor();
}

void TFormMain::MonitorMenuClick() {
  if (TFormGraph* graph = ActiveMonitorWindow()) graph->Chart1DblClick();
}

// The number from the menu starts at 1 and the dialog's index at 0, so item 3 opens pen 2. With a
// monitoring window in front, numbers above kMonitorPens are ignored; a history chart receives any
// number unchanged.
void TFormMain::PenItemClick(int pen) {
  if (TFormGraph* graph = ActiveMonitorWindow()) {
    if (pen <= kMonitorPens) graph->OpenPenDialog(pen - 1);
    return;
  }
  if (HistoryChartForm* chart = ActiveHistoryWindow()) chart->PenCommand(pen);
}

PenSetupEditor& TFormMain::PenSetup() { return *formConfMonitor_; }

// The same dialog serves every edit, so Load must come before exec to replace what the previous
// pen left in it. An empty result means cancelled, which the caller can tell from an edit accepted
// without changes.
std::optional<PenEdit> TFormMain::EditPen(const PenEdit& edit) {
  formPenConf_->Load(edit);
  if (formPenConf_->exec() != QDialog::Accepted) return std::nullopt;
  return formPenConf_->Edit();
}

// Goes through the menu's items rather than the window's pens, because the menu is shared with the
// history charts and may be longer. Items past the last monitoring pen are hidden and disabled, so
// none is left over from a chart shown earlier.
void TFormMain::ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>& items) {
  for (size_t k = 0; k < penMenuItems_.size(); ++k) {
    QAction* item = penMenuItems_[k];
    const bool shown = k < items.size() && items[k].Shown;
    if (k < items.size()) item->setText(ToQString(items[k].Caption));
    item->setEnabled(shown);
    item->setVisible(shown);
  }
  SetCommandEnabled("MonitorMenu", true);
  SetCommandEnabled("PenasMenuItem", true);
}

// Takes back what the window held in the main window: its place in the count, the pen set-up
// editor, the poll buttons and the pen menu. The window must still exist during the call, as its
// address is compared and passed on.
void TFormMain::MonitorWindowClosed(TFormGraph& window) {
  if (state_.MonitorWindowCount > 0) --state_.MonitorWindowCount;
  // The editor knows its window as a PenSetupTarget, so the address is converted to that base
  // before comparing. When it is the closing window, the editor's pointer is cleared so that it
  // does not refer to a destroyed object.
  if (formConfMonitor_->EditedWindow() == static_cast<PenSetupTarget*>(&window)) {
    formConfMonitor_->HideEditor();
    formConfMonitor_->SetEditedWindow(nullptr);
  } else {
    formConfMonitor_->HideEditor();
  }
  // The poll serves all monitoring windows together, so it stops only when the last one goes, and
  // neither button is then offered.
  if (state_.MonitorWindowCount == 0) {
    SetCommandEnabled("SButtonPlayComm", false);
    SetCommandEnabled("SButtonStopComm", false);
    pollThread_->SetPollEnabled(false);
  }
  // The closing window is handed over so that it can be left out of the search. The pen menu also
  // serves the history charts, and stays while one of them remains.
  if (!AnotherMonitorWindowExists(&window)) {
    SetCommandEnabled("MonitorMenu", false);
    if (!AnotherHistoryWindowExists(&window)) HidePenMenu();
  }
}

void TFormMain::Beep() { QApplication::beep(); }

// --- The .mon file ----------------------------------------------------------------------------------------

LoadOutcome TFormMain::LoadMonitoringFile(const QString& path) {
  MonitoringFile file;
  // The ostrevia:: prefix is needed: inside the class the plain name means this method, which
  // hides the free function that reads the file.
  const MonitoringLoadResult read = ostrevia::LoadMonitoringFile(path.toStdString(), file);
  // A file that cannot be read changes nothing: the old network stays.
  if (read.outcome == MonitoringLoadResult::kNotOpened) return LoadOutcome::Failed;

  QStringList said;
  {
    // Lasts to the end of this block. The poll thread goes through network_->Devices, so the
    // devices are removed and rebuilt, and the line settings changed, only while the pause is
    // held.
    const MonitorPollPause pause(*pollThread_, state_.Preferences.AutoComm);
    network_->RemoveAppliedDevices();
    // The port number from the file is turned into an entry of the port list, so an empty list has
    // to be filled before the lookup.
    if (network_->Config.Ports().empty()) formConfigure_->FillPortList();
    network_->Config.PortIndex = network_->Config.PortEntryOfNumber(file.PortNumber);
    network_->Config.Baud = file.Comm.Baud;
    // A file that gave no timeout leaves the current one in force.
    if (read.TimeoutRead) network_->Config.Timeout = file.Comm.Timeout;
    network_->PushLineSettings(false);
    if (read.NetworkRead) {
      network_->Config.Table = file.Comm.Rows;
      const ApplyResult applied = network_->Apply();
      // A network that cannot be applied does not end the loading: the reason is kept for the
      // closing message and the windows are still created.
      if (!applied.ok) said << ToQString(applied.error);
    }
  }
  // The stored state, the configuration dialog and the monitoring environment each hold these
  // settings, so all three are refreshed from the network once it has its final values.
  state_.Communication = network_->Config.Settings();
  formConfigure_->ShowSettings();
  FollowNetworkSettings();
  if (read.outcome == MonitoringLoadResult::kStopped) said << ToQString(read.message);

  TFormGraph* current = nullptr;
  // LoadMonitoringWindows drives these steps. current links them: CreateWindow stores the new
  // graph, and WindowApplied tells that same graph its model has been filled. It is captured by
  // reference, so the steps must not be used after this method returns. At the window limit
  // CreateWindow hands back null.
  MonitoringWindowSteps steps;
  steps.CreateWindow = [this, &current]() -> MonitorWindow* {
    current = CreateMonitorWindow(false);
    return current ? &current->Model() : nullptr;
  };
  steps.WindowApplied = [&current](MonitorWindow&) {
    if (current) current->ModelApplied();
  };
  steps.ShowInDialog = [this](const MonitoringSetup& setup) { formConfMonitor_->ShowLoadedSetup(setup); };
  steps.Say = [&said](const std::string& text) { said << ToQString(text); };
  LoadMonitoringWindows(file, read, steps);
  formConfMonitor_->HideEditor();

  // The end of a loading: with automatic communication the poll runs; without it the play button is
  // offered when neither button is enabled.
  if (state_.Preferences.AutoComm) {
    if (!pollThread_->GetPollEnabled()) pollThread_->SetPollEnabled(true);
  } else if (!CommandEnabled("SButtonPlayComm") && !CommandEnabled("SButtonStopComm")) {
    SetCommandEnabled("SButtonPlayComm", true);
  }
  // Everything said on the way is shown in one box, one message to a line. The outcome is Done
  // even then; Failed is kept for a file that could not be opened, which ItemOpenClick reports
  // itself.
  if (!said.isEmpty()) ShowMessage(said.join('\n'));
  return LoadOutcome::Done;
}

// Gathers the line settings, the poll period and one set-up for each open monitoring window, in
// the order of ChildWindows, skipping other kinds of child. error may be null when the caller does
// not want the reason.
bool TFormMain::SaveMonitoringFile(const QString& path, QString* error) {
  MonitoringFile file;
  file.PortNumber = network_->Config.PortNumber();
  file.Comm = network_->Config.Settings();
  file.PollPeriod = pollThread_->GetPollPeriod();
  for (QMdiSubWindow* child : ChildWindows()) {
    if (auto* graph = qobject_cast<TFormGraph*>(child->widget())) file.Windows.push_back(SetupOfWindow(graph->Model()));
  }
  std::string why;
  if (ostrevia::SaveMonitoringFile(path.toStdString(), file, &why)) return true;
  if (error) *error = ToQString(why);
  return false;
}

// --- File commands ----------------------------------------------------------------------------------------

void TFormMain::ItemOpenClick() {
  // The history filters must come first: the test for filter 2 below takes the second position as
  // the monitoring one, which holds while the history text gives a single filter.
  const QStringList filters = DialogFilters(messages_[kTextFilterHst]) + DialogFilters(messages_[kTextFilterMon]);
  const auto [path, filter] = hooks_.chooseOpenFile(this, ToQString(messages_[kTextOpenTitle]), filters);
  if (path.isEmpty()) return;
  // The file is opened as what it is, whichever filter was left selected.
  if (KindOfOpenedFile(path.toStdString(), filter == 2) == OpenedFileKind::History) {
    // A readings list in front: a chart window comes forward first.
    if (state_.HistoryChartCount != 0 && mdiArea_->currentSubWindow() &&
        mdiArea_->currentSubWindow()->widget()->objectName().contains("FormList")) {
      for (QMdiSubWindow* child : ChildWindows()) {
        if (child->widget()->objectName().contains("FormFile")) {
          mdiArea_->setActiveSubWindow(child);
          break;
        }
      }
    }
    hooks_.openHistoryWindow(path);
    return;
  }
  // Looks through all children, not just the active one, and refuses before anything is read,
  // because loading would replace the network that the open windows are using.
  for (QMdiSubWindow* child : ChildWindows()) {
    if (qobject_cast<TFormGraph*>(child->widget())) {
      // Qualified because the member ShowMessage hides the free function, which also takes the
      // icon and the title.
      ostrevia::ShowMessage(this, ToQString(messages_[kTextOneMonitoringFile]), MessageIcon::Error, ToQString(messages_[kTextAttention]));
      return;
    }
  }
  if (LoadMonitoringFile(path) == LoadOutcome::Failed) ShowMessage(ToQString(messages_[kTextFileMissing]));
}

void TFormMain::ItemSaveClick() { SaveActiveWindow(false); }
void TFormMain::ItemSaveAsClick() { SaveActiveWindow(true); }

// For a monitoring window, saving and saving under a new name differ only in the dialog's title,
// as the path is asked for each time. The active window supplies just the proposed name; the file
// receives every open monitoring window.
void TFormMain::SaveActiveWindow(bool saveAs) {
  const QString title = ToQString(messages_[saveAs ? kTextSaveAsTitle : kTextSaveTitle]);
  TFormGraph* graph = ActiveMonitorWindow();
  if (!graph) {
    if (HistoryChartForm* chart = ActiveHistoryWindow()) {
      SaveHistoryWindow(*chart, saveAs);
      return;
    }
    ShowMessage(ToQString(messages_[kTextSelectChart]));
    return;
  }
  // A window without a title of its own is proposed under its caption.
  const std::string& named = graph->Model().Title.empty() ? graph->Model().Caption : graph->Model().Title;
  const QString proposed = ToQString(RepairFileName(named)) + ".mon";
  QString chosen = hooks_.chooseSaveFile(this, title, proposed, DialogFilters(messages_[kTextFilterMon]).value(0));
  if (chosen.isEmpty()) return;
  if (!chosen.contains(".mon")) chosen += ".mon";
  // A save that fails says so, with the file and the reason, instead of nothing.
  QString error;
  if (!SaveMonitoringFile(chosen, &error)) {
    ostrevia::ShowMessage(this, "Não foi possível salvar \"" + chosen + "\": " + error, MessageIcon::Warning,
                          ToQString(messages_[kTextAttention]));
  }
}

// --- Zoom ---------------------------------------------------------------------------------------------------

void TFormMain::ItemZoomInClick() {
  // The monitoring window is tried first and the history chart only when there is none; with
  // neither active the command does nothing.
  if (TFormGraph* graph = ActiveMonitorWindow()) graph->ZoomIn();
  else if (HistoryChartForm* chart = ActiveHistoryWindow()) chart->ZoomIn();
}

void TFormMain::ItemZoomOutClick() {
  if (TFormGraph* graph = ActiveMonitorWindow()) graph->ZoomOut();
  else if (HistoryChartForm* chart = ActiveHistoryWindow()) chart->ZoomOut();
}

void TFormMain::Item100percentClick() {
  if (TFormGraph* graph = ActiveMonitorWindow()) graph->Zoom100();
  else if (HistoryChartForm* chart = ActiveHistoryWindow()) chart->Zoom100();
}

}  // namespace ostrevia
