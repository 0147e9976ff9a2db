#pragma once
// TFormGraph ("FormGraph"): a monitoring window, a child of the main window's frame that charts up to
// eight pens live. It shows its MonitorWindow model (monitor/monitor_model.h, which holds the pens,
// alarms, recorder and update rules; monitor/graph_rules.h the rest that is not about widgets):
//   - Chart1, a ChartWidget with Series1 ... Series8 (the pens), Series9/Series10 (the constant lines)
//     and Series11/Series12 (the Lo and Hi limits of the selected pen), its time axis spanning the
//     chart interval preference and following the updates, its value axis ranged on the shown series
//     unless the user zoomed;
//   - PanelValues, the column of eight value panels (tag, unit, value, alarm mark), with the button
//     BtnConfConst "&Constantes" below them (the constants dialog);
//   - PanelStatus: the update count, the time of the last update and btnRecognizeAlarm
//     "&Reconhecer Alarmes", which acknowledges latched alarms.
// TimerGrafico runs the update once per poll period while an apply found a device; a window never
// talks to the link. The program around it (the main window) is a MonitorHost: the pen set-up dialog,
// the single-pen and constants dialogs, the pen menu, the beep, and the count of monitoring windows.
// Closing asks whether to stop the monitoring (unless CloseConfirmed), gives back the devices' use
// counts and tells the host; the window then deletes itself (its QMdiSubWindow with it).
#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "base/message_catalogue.h"
#include "monitor/monitor_host.h"
#include "monitor/monitor_model.h"
#include "monitor/pen_setup_target.h"
#include "ui/chart_preferences.h"
#include "viewing/zoom_range.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace ostrevia {

class ChartWidget;
class ValueColumn;

// The series of Chart1, by index.
inline constexpr int kConstantSeries1 = 8;   // Series9
inline constexpr int kLoLimitSeries = 10;    // Series11
inline constexpr int kHiLimitSeries = 11;    // Series12
inline constexpr int kGraphSeries = 12;

class TFormGraph : public QWidget, public PenSetupTarget, public ChartPreferencesTarget, public ZoomRangeTarget {
  Q_OBJECT
  Q_PROPERTY(bool CloseConfirmed READ CloseConfirmed WRITE SetCloseConfirmed)
  Q_PROPERTY(bool Closing READ Closing WRITE SetClosing)
  Q_PROPERTY(QString CloseQuestion READ CloseQuestion)

 public:
  // The window's message table.
  enum Message { kMsgNone, kMsgData, kMsgAcquisition, kMsgPenSetup, kMsgCloseQuestion, kMessages };

  TFormGraph(MonitorHost& host, const std::string& caption, bool openPenDialogOnCreate, QWidget* parent = nullptr);
  ~TFormGraph() override;

  // PenSetupTarget.
  MonitorWindow& Model() override { return model_; }
  std::string WindowCaption() const override;
  void ModelApplied() override;
  void CloseRequested() override;

  // ChartPreferencesTarget: back and grid colours, the scale flag, the chart interval (a respan).
  void ApplyChartPreferences(const PreferenceState& preferences) override;

  bool CloseConfirmed() const { return closeConfirmed_; }
  void SetCloseConfirmed(bool on) { closeConfirmed_ = on; }
  bool Closing() const { return model_.Closing; }
  void SetClosing(bool on);
  QString CloseQuestion() const;

  // The window became the active child: the pen set-up dialog and the pen menu follow it.
  Q_INVOKABLE void FormActivate();
  // The program is closing: the window asks its close question unless closing was confirmed already;
  // Yes confirms it, No keeps the program open.
  Q_INVOKABLE bool FormCloseQuery();

  // The main window's zoom commands on this window: 120 % and 80 % (both clear the scale flag) and
  // back (undo zoom).
  void ZoomIn();
  void ZoomOut();
  void Zoom100();

  void RespanWindow();
  void DrawAlarmLimits(int pen);
  // The single-pen dialog for pen (0-based), modally, through the host.
  void OpenPenDialog(int pen);

  int SelectedPen() const { return selectedPen_; }
  // Zoomed: the user zoomed; the value axis then keeps its range. The zoom range dialog clears the
  // scale flag and sets Zoomed as the rectangle zoom does.
  bool Zoomed() const { return zoomed_; }
  void SetZoomed(bool on) { zoomed_ = on; }
  bool AutoScale() const { return autoScale_; }
  void SetAutoScale(bool on) { autoScale_ = on; }
  uint32_t MaxPoints() const { return maxPoints_; }

  // ZoomRangeTarget: the range dialog clears the scale flag before the time axis and sets Zoomed
  // before the value axis, as the rectangle zoom does.
  Kind ZoomKind() const override { return Kind::MonitoringWindow; }
  AxisRange ZoomTimeAxis() const override;
  AxisRange ZoomValueAxis() const override;
  void SetZoomTimeMin(double value) override;
  void SetZoomTimeMax(double value) override;
  void SetZoomValueMin(double value) override;
  void SetZoomValueMax(double value) override;
  void BeforeRangeTimeAxis() override { autoScale_ = false; }
  void BeforeRangeValueAxis() override { zoomed_ = true; }
  void AfterRange() override;

  ChartWidget* Chart() const { return chart_; }
  const MessageTable& Messages() const { return messages_; }

  // Hooks for tests: the clock (an OLE date; the system's clock unless set: the time axis is anchored
  // on the new clock as at the window's creation) and how a modal dialog runs (its exec unless set).
  void SetClock(std::function<double()> now);
  void SetModalRunner(std::function<int(QDialog&)> run) { runModal_ = std::move(run); }

 public slots:
  void TimerGraficoTimer();
  void TimerBuferredDisplayTimer();
  void btnRecognizeAlarmClick();
  void BtnConfConstClick();
  void Chart1Zoom();
  void Chart1UndoZoom();
  void Chart1DblClick();
  void PanelChClick(int number);
  void PanelChDblClick(int number);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Language();
  double Now() const;
  void ShowPen(int pen);
  void ShowConstantSeries();
  void ShowRecognizeButton();
  void SetConstConf(const std::array<ConstantRedraw, 2>& redraw, double now);
  void RespanWindow(double now);
  void PlaceStatusLine();
  void PlaceConstantsButton();
  void WatchSubWindow();

  MonitorHost& host_;
  MonitorWindow model_;
  PreferenceState prefs_;
  MessageTable messages_;
  bool closeConfirmed_ = false;
  bool closed_ = false;
  bool zoomed_ = false;
  bool autoScale_ = false;
  int selectedPen_ = 0;
  uint32_t maxPoints_ = 0;
  std::function<double()> now_;
  std::function<int(QDialog&)> runModal_;

  ChartWidget* chart_ = nullptr;
  ValueColumn* panelValues_ = nullptr;
  QPushButton* btnConfConst_ = nullptr;
  QFrame* panelStatus_ = nullptr;
  QLabel* labelNumber_ = nullptr;
  QLabel* labelDateTime_ = nullptr;
  QPushButton* btnRecognize_ = nullptr;
  QTimer* timerGrafico_ = nullptr;
  QTimer* timerBuffered_ = nullptr;
  QWidget* watchedSubWindow_ = nullptr;
};

}  // namespace ostrevia
