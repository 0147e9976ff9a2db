#pragma once
// TFormMain: the program's multiple-document frame. It holds the monitoring, history chart and
// readings list windows as children, the menus and tool bar, the status line, the main timer and the
// two background threads. Its state and the rules it follows live in app/main_state.h.
//
// What a child window (the widget inside its QMdiSubWindow) offers the frame:
//   - its class name tells its kind (TFormGraph, TFormFile, ...; any namespace, any letter case);
//   - an invokable FormActivate() runs when the frame makes it follow the command line;
//   - an invokable bool FormCloseQuery() is asked before the program closes (false keeps it open);
//   - monitoring windows (object name containing "FormGraph") carry the properties CloseConfirmed
//     (bool, set by the frame's close question), Closing (set as the program closes) and, optionally,
//     CloseQuestion (their own text of the close question).
// The loaders of the command-line file are Hooks().loadMonitorFile and Hooks().openHistoryWindow.
// The history chart windows (TFormFile, TFormFileOld) have the frame as their HistoryHost; the
// frame's history side (app/main_history_form.cpp) opens and saves them and runs the zoom range dialog.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "app/main_state.h"
#include "base/message_catalogue.h"
#include "link/port_map.h"
#include "monitor/constant_lines.h"
#include "monitor/history_recorder.h"
#include "monitor/monitor_host.h"
#include "monitor/poll_walk.h"
#include "publish/publish_settings.h"
#include "viewing/combine.h"
#include "viewing/list_host.h"
#include "viewing/history_chart_form.h"
#include "viewing/history_host.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QUrl;

namespace ostrevia {

class SettingsStore;
class uThreadMain;
class uThreadHist;
class DeviceNetwork;
class HistoryHost;
class TFormCfg;
class TFormCollect;
class TFormConfigure;
class TFormConfConst;
class TFormConfMonitor;
class TFormTit;
class TFormList;
class TFormListOld;
class ReadingsListForm;
class TFormGraph;
class TFormPenConf;
class TFormProgress;
class TFormPrefs;
class TFormPublish;
class PublishService;
class TFormRange;
class TfrmDump;
class HelpWindow;
struct PreferencesEdit;

enum class LoadOutcome { Done, Failed };

// What the window does through the outside world; tests replace these. Its message boxes go through
// ui/message_boxes.h.
struct MainFormHooks {
  std::function<LoadOutcome(const QString& path)> loadMonitorFile;    // a ".mon" set-up
  std::function<LoadOutcome(const QString& path)> openHistoryWindow;  // a ".hst" history chart
  // The open dialog: the chosen file and the filter it was chosen with (1 history, 2 monitoring);
  // an empty name when the user cancelled. `filters` holds the two filters in that order.
  std::function<std::pair<QString, int>(QWidget* parent, const QString& title, const QStringList& filters)> chooseOpenFile;
  // The save dialogs: the chosen name, empty when the user cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)>
      chooseSaveFile;
  // The save dialog that offers several filters (a format each), `selected` (1 for the first) chosen
  // when it opens: the chosen name and the filter it was chosen with; an empty name when the user
  // cancelled.
  std::function<std::pair<QString, int>(QWidget* parent, const QString& title, const QString& proposed,
                                        const QStringList& filters, int selected)>
      chooseSaveFileFormat;
  // The colour dialog preset to `initial`: the colour confirmed, none on a cancel.
  std::function<std::optional<TColor>(QWidget* parent, TColor initial)> chooseColour;
  // The host of the history chart windows the collect command opens; none: the main window itself.
  std::function<HistoryHost*()> historyHost;
  // The help (main_tools_form.cpp): a page of the manual shown (a file URL with the topic after "#"; none:
  // the program's help window), a viewer of the help file found on the system (empty: none) and that
  // viewer started on the file.
  std::function<bool(const QUrl& url)> openHelpUrl;
  std::function<QString()> findHelpViewer;
  std::function<bool(const QString& viewer, const QString& file)> startHelpViewer;
  // The folder the help is looked for from (help_files.h); none: the program's own folder.
  std::function<std::string()> helpFolder;
};

// The filters of the message table's text ("Name (*.hst)|*.hst", pairs of description and pattern) in
// the form the file dialogs take: one "Name (*.hst)" per pair.
QStringList DialogFilters(const std::string& text);

// The size a new chart window opens with inside the frame: room for its chart and its value panels.
inline constexpr QSize kChildWindowSize{640, 420};

struct MainFormOptions {
  QString translationPath;  // empty: TranslationFilePath() of the language the preferences chose
  // The command line's file argument; null: the application's first argument.
  QString commandLineFile;
  bool useApplicationArguments = true;
};

class TFormMain : public QMainWindow, public MonitorHost, public HistoryHost, public ListHost {
  Q_OBJECT

 public:
  explicit TFormMain(const MainFormOptions& options = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  MainWindowState& State() { return state_; }
  const MessageTable& Messages() const { return messages_; }
  MainFormHooks& Hooks() { return hooks_; }
  uThreadMain* PollThread() const { return pollThread_.get(); }
  uThreadHist* RecorderThread() const { return recorderThread_.get(); }
  // The device network (DeviceList, RecorderList, the network configuration) and its dialog.
  DeviceNetwork* Network() const { return network_.get(); }
  TFormConfigure* FormConfigure() const { return formConfigure_; }
  // The one progress window that long operations show.
  TFormProgress* FormProgress() const { return formProgress_; }
  TFormPrefs* FormPrefs() const { return formPrefs_; }
  // Publishing the monitoring readings to an MQTT broker (main_publish_form.cpp): the dialog and the
  // one publisher every monitoring window's updates go through.
  TFormPublish* FormPublish() const { return formPublish_; }
  PublishService* Publishing() const { return publishing_.get(); }
  // The collect dialog, created hidden with the window.
  TFormCollect* FormCollect() const { return formCollect_; }
  // The configurator launcher and the memory dump (main_tools_form.cpp), created hidden with the window.
  TFormCfg* FormCfg() const { return formCfg_; }
  TfrmDump* FrmDump() const { return frmDump_; }
  // Opens a page of the manual ("page.html" or "page.html#part", help_files.h), or the help file.
  void OpenHelpPage(std::string_view page);
  // The one window the manual's pages are shown in, made at the first help request.
  HelpWindow* FormHelp() const { return helpWindow_; }
  SettingsStore* Settings() const { return settingsStore_.get(); }
  QMdiArea* MdiArea() const { return mdiArea_; }
  QTimer* MainTimer() const { return timerMain_; }
  const std::array<QAction*, 16>& PenMenuItems() const { return penMenuItems_; }
  void SetCommandLineFile(const QString& path) { commandLineFile_ = path; }

  // Monitoring: the shared record of the constant lines, the dialogs, the windows.
  TConstantLines& ConstantLines() { return *constantLines_; }
  TFormConfMonitor* FormConfMonitor() const { return formConfMonitor_; }
  TFormPenConf* FormPenConf() const { return formPenConf_; }
  TFormConfConst* FormConfConst() const { return formConfConst_; }
  TFormGraph* LastMonitorWindow() const;
  // A new monitoring window (the eighth is the last one allowed), with or without the pen set-up dialog.
  TFormGraph* CreateMonitorWindow(bool showPenDialog);
  // The monitoring window of the active child, if it is one.
  TFormGraph* ActiveMonitorWindow() const;
  // LoadMonitoringFile: the network and the windows of a .mon file; Failed when it cannot be opened.
  LoadOutcome LoadMonitoringFile(const QString& path);
  // SaveMonitoringFile from the monitoring windows, front to back; false with the reason when it failed.
  bool SaveMonitoringFile(const QString& path, QString* error);

  // MonitorHost.
  MonitorEnvironment& Environment() override { return *monitorEnv_; }
  const PreferenceState& Preferences() const override { return state_.Preferences; }
  PenSetupEditor& PenSetup() override;
  std::optional<PenEdit> EditPen(const PenEdit& edit) override;
  TFormConfConst& ConstantsDialog() override { return *formConfConst_; }
  void ShowMonitorPenMenu(const std::array<PenMenuItem, kMonitorPens>& items) override;
  void MonitorWindowClosed(TFormGraph& window) override;
  void Beep() override;
  void MonitorWindowUpdated(const MonitorWindow& window, const WindowUpdate& update) override;

  // History chart windows. OpenHistoryChart puts the window for `source` in a sub-window of its own
  // and shows it; nullptr when the window closed itself while opening.
  HistoryChartForm* OpenHistoryChart(HistoryChartSource source);
  LoadOutcome OpenHistoryFile(const QString& path);
  // The history chart window of the active child, if it is one (either kind).
  HistoryChartForm* ActiveHistoryWindow() const;
  TFormRange* FormRange() const { return formRange_; }
  // The printer that print and the printer set-up share (main_print_form.cpp): it keeps the set-up.
  QPrinter& Printer();

  // HistoryHost (Preferences() above serves both hosts).
  int HistoryChartCount() const override { return state_.HistoryChartCount; }
  void HistoryChartOpened() override;
  void HistoryChartClosed(HistoryChartForm& window) override;
  void ShowHistoryPenMenu(const std::array<PenMenuItem, 16>& items) override;
  void LinkReadingsList(HistoryChartForm& window, const std::string& caption) override;
  // ListHost.
  std::vector<HistoryChartForm*> HistoryChartWindows() const override;
  void ReadingsListClosed(ReadingsListForm& list) override;
  void ShowListHelp() override;
  Progress& ProgressWindow() override;
  std::optional<TColor> ChooseColour(TColor initial) override;

  // Any command by component name: a menu item, a sub-menu or a tool button.
  void SetCommandEnabled(std::string_view name, bool enabled);
  bool CommandEnabled(std::string_view name) const;
  void SetCommandVisible(std::string_view name, bool visible);
  bool CommandVisible(std::string_view name) const;
  QString Caption(std::string_view name) const;
  QString Hint(std::string_view name) const;

  // Child-window bookkeeping for the child windows.
  bool AnotherMonitorWindowExists(const QWidget* except) const;
  bool AnotherHistoryWindowExists(const QWidget* except) const;
  void HidePenMenu();
  // The children as the window commands visit them: the topmost first.
  QList<QMdiSubWindow*> ChildWindows() const;

 public slots:
  void FormShow();
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void FormKeyDown(int key);
  void TimerMainTimer();

  void ItemCascadeClick();
  void ItemArrangeIconsClick();
  void ItemVerticalTileClick();
  void ItemHorizontalTileClick();
  void ItemMinimizeAllClick();
  void ItemRestoreAllClick();
  void ItemCloseAllClick();
  void Fechar1Click();
  void FecharTodos1Click();
  void ItemExitClick();
  void ItemContentsClick();
  void ItemAboutClick();
  void ItemPreferenciasClick();
  void ItemPublicacaoClick();
  void SButtonPlayCommClick();
  void SButtonStopCommClick();
  void ItemDeviceConfigureClick();
  void ItemDeviceMonitorClick();
  void MonitorMenuClick();
  void PenItemClick(int pen);  // "Pena 1" ... "Pena 16", pen from 1
  void ItemOpenClick();
  void ItemSaveClick();
  void ItemSaveAsClick();
  void ItemZoomInClick();
  void ItemZoomOutClick();
  void Item100percentClick();
  void ItemZoomRangeClick();
  void ItemDeviceUploadClick();  // also SpeedButtonDeviceUpload
  void ItemExportClick();        // also ExpAll
  void ItemExpSelClick();        // also ExpSel
  void ItemExpCsvClick();        // also ExpCsv: the CSV of the span in view
  void ItemConfiguradoresClick();  // also SpeedButtonCfg
  void DumpOpcClick();
  void ItemPrintClick();         // also SpeedButtonPrint
  void ItemConfigPrinterClick();
  void ItemCopyClick();          // also SpeedButtonCopy

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  QAction* AddItem(QMenu* menu, const char* name);
  QToolButton* AddButton(const char* name, const QIcon& icon);
  void SetCaption(std::string_view name, const QString& text);
  void SetHint(std::string_view name, const QString& text);
  void Language();
  void FormCreate();
  void ShowMessage(const QString& text);
  // OK of the preferences: the state, the play and stop buttons, every chart window, the store.
  void ApplyPreferences(const PreferencesEdit& edit);
  void Tile(bool vertical);
  void BuildMonitoring();
  void ConnectMonitoringCommands();
  void ConnectCommand(const char* name, void (TFormMain::*slot)());
  void SaveActiveWindow(bool saveAs);
  void BuildHistory();
  // Save and save as of a history chart window: the legacy writer, and a message when it fails.
  void SaveHistoryWindow(HistoryChartForm& window, bool saveAs);
  // The link settings the pen set-up's apply opens with follow the network configuration.
  void FollowNetworkSettings();
  void OpenHelp();
  // The collect dialog and command, and the text export commands (main_collect_form.cpp, main_export_form.cpp).
  void ConnectCollectCommands();
  HistoryHost* HistoryWindowsHost();
  // A history chart window into the frame: a sub-window of its own, activated with it.
  void PlaceHistoryWindow(HistoryChartForm* chart);
  // Overlay and join (main_combine_form.cpp).
  void ConnectCombineCommands();
  void ItemMergeGraphicClick();  // also SpeedButtonMerge
  void ItemJoinGraphicClick();   // also SpeedButtonJoin
  void CombineOpenCharts(CombineKind kind);
  TFormTit* formTit_ = nullptr;
  // The readings lists (main_list_form.cpp): ListWindow and LegacyListWindow.
  void ConnectListCommands();
  void ItemListClick();     // also SpeedButtonList
  void ItemGraphicClick();  // also SpeedButtonGraphic
  void ExpXLSClick();       // also ExpXLS
  ReadingsListForm* ListOfKind(const HistoryChartForm& chart) const;
  // Held as their common base: a list tells its closing from the base's destructor, when it is no
  // TFormList or TFormListOld any more.
  QPointer<ReadingsListForm> listWindow_;        // a TFormList
  QPointer<ReadingsListForm> legacyListWindow_;  // a TFormListOld
  void ExportActiveChart(bool selection);
  // The active history chart window an export acts on; none (after saying why, for a readings list).
  HistoryChartForm* ActiveExportChart();
  // Runs an export on a helper while the screen stays drawn; a failure is told with the file's name.
  void RunExport(const std::string& fileName, const std::function<bool(std::string* error)>& write);
  // The configurator launcher, the memory dump and the help pages of the dialogs (main_tools_form.cpp).
  void BuildTools();
  // The print and copy commands (main_print_form.cpp).
  void ConnectPrintCommands();
  // Publishing (main_publish_form.cpp): the dialog, the publisher started from the stored settings,
  // restarted when they change, and its state in the status line.
  void BuildPublishing();
  void RestartPublishing(const PublishSettings& settings);
  void ShowPublishStatus();

  MainWindowState state_;
  MessageTable messages_;
  MainFormHooks hooks_;
  QString translationPath_;
  QString commandLineFile_;
  bool shown_ = false;
  bool closed_ = false;
  bool destroying_ = false;  // the destructor frees the children: they tell nothing more

  QMdiArea* mdiArea_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QTimer* timerMain_ = nullptr;
  QMenu* popExport_ = nullptr;
  QHash<QString, QObject*> commands_;         // component name -> QAction, QMenu or QToolButton
  QHash<QString, QAction*> toolBarActions_;   // tool button name -> its place on the tool bar
  std::array<QAction*, 16> penMenuItems_{};

  std::unique_ptr<SettingsStore> settingsStore_;
  std::unique_ptr<uThreadMain> pollThread_;
  std::unique_ptr<uThreadHist> recorderThread_;
  std::unique_ptr<DeviceNetwork> network_;
  TFormConfigure* formConfigure_ = nullptr;
  TFormProgress* formProgress_ = nullptr;
  TFormPrefs* formPrefs_ = nullptr;
  TFormRange* formRange_ = nullptr;
  std::future<std::vector<MachinePort>> portsAhead_;  // until the configuration dialog takes it

  std::unique_ptr<TConstantLines> constantLines_;
  std::unique_ptr<MonitorEnvironment> monitorEnv_;
  PollCursor pollCursor_;
  std::unique_ptr<RecordingStatus> recordingStatus_;
  TFormConfMonitor* formConfMonitor_ = nullptr;
  TFormPenConf* formPenConf_ = nullptr;
  TFormConfConst* formConfConst_ = nullptr;
  QPointer<QWidget> lastMonitorWindow_;  // a TFormGraph

  TFormCollect* formCollect_ = nullptr;
  std::string lastCollected_;  // the label of the logger collected last

  TFormCfg* formCfg_ = nullptr;
  TfrmDump* frmDump_ = nullptr;
  HelpWindow* helpWindow_ = nullptr;
  std::shared_ptr<QPrinter> printer_;  // made when first used

  TFormPublish* formPublish_ = nullptr;
  std::unique_ptr<PublishService> publishing_;
  std::optional<PublishSettings> publishSettings_;  // those the publisher runs with
  std::string publishProblem_;                      // why the stored settings cannot be used
  QLabel* publishStatus_ = nullptr;
};

// Window kinds are told apart by class name ("TFormGraph", "TFormFile"), without regard to letter case or
// namespace.
bool IsWindowOfClass(const QWidget* widget, const char* className);

}  // namespace ostrevia
