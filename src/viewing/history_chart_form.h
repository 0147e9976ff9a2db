#pragma once
// The history chart windows: TFormFile ("FormFile"), one history record as a chart of twenty series
// (one per record slot) with a column of eight or sixteen value panels and a status line, and its
// sixteen-pen twin TFormFileOld ("FormFileOld") for legacy files and combined records. Both are a
// HistoryChartForm over the layout of their kind (viewing/history_chart.h holds the rules: panel
// slots, base pen, value axis, cursor read-out, texts).
//
// A window owns its record. Opening reads the file (or takes the record given), plots every sample
// that has a value at its whole second, and lays out the panels; a file the reader rejects leaves an
// empty window, a failed collection or a record the window cannot show closes it again. While it
// loads, the progress window is redrawn a few times a second. The window is the ZoomRangeTarget of the
// zoom commands and the range dialog, and takes the chart colours of the preferences.
//
// OpenHistoryWindow picks the class: TFormFileOld for a legacy file or a combined record, TFormFile
// otherwise. It returns the window (the main window puts it in a sub-window and shows it), or
// nullptr when the window closed itself while opening. The main window runs FormActivate when the
// window's sub-window becomes the active one (a child of a sub-window is not told so itself), the
// zoom commands through ZoomIn, ZoomOut, Zoom100 and TFormRange (the window is its ZoomRangeTarget),
// the pen items through PenCommand, and the preferences through ApplyChartPreferences. Closing the
// window (its close event) tells the host once; the window deletes itself on close.
//
// For long histories, besides the zoom steps and the rectangle: the mouse wheel zooms the time axis around the
// cursor and a middle-button drag pans it, both rewriting the foot (UpdateFootRange); Ctrl+click sets
// cursor A and Ctrl+Shift+click cursor B, each at the sample nearest the click among the pens shown, and Esc
// clears both. While a cursor is set, the panel PanelCursors under the chart shows both times and their
// span (LabelCursorTimes) and, per shown pen, its value at A, at B and the difference (GridCursors).
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/message_catalogue.h"
#include "devices/device.h"
#include "ui/chart_preferences.h"
#include "viewing/history_chart.h"
#include "viewing/zoom_range.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QTableWidget;

namespace ostrevia {

class ChartWidget;
class HistoryHost;
class ValueColumn;
class ValuePanel;

struct HistoryChartSource {
  enum class Origin { File, Collection, Combination };
  Origin origin = Origin::File;
  std::string FileName;             // File: the history file to read
  std::unique_ptr<Device> Record;   // Collection, Combination: the record to show
  std::string Caption;              // Combination: the caption of the overlay or join
  int CollectionResult = 0;         // Collection: the download's result code (0: collected)
};

// The history chart window for a file name.
QWidget* OpenHistoryWindow(HistoryHost& host, const std::string& fileName, QWidget* parent = nullptr);
// The history chart window for a record already in memory (a collection, an overlay or a join).
QWidget* OpenHistoryWindow(HistoryHost& host, HistoryChartSource source, QWidget* parent = nullptr);

class HistoryChartForm : public QWidget, public ChartPreferencesTarget, public ZoomRangeTarget {
  Q_OBJECT

 public:
  ~HistoryChartForm() override;

  // Opening (FormCreate): false when the window closed itself (it is then to be deleted).
  bool Open(HistoryChartSource source);

  const HistoryChartLayout& Layout() const { return layout_; }
  const Device* Record() const { return record_.get(); }
  ChartWidget* ChartFile() const { return chart_; }
  ValuePanel* Panel(int number) const;
  bool SixteenPanels() const { return sixteenPanels_; }
  std::optional<int> BasePen() const { return basePen_; }
  uint8_t PanelDecimals(int number) const { return panelDecimals_[number - 1]; }
  double ZoomStartX() const { return zoomStartX_; }
  double ZoomEndX() const { return zoomEndX_; }
  const MessageTable& Texts() const { return texts_; }
  QLabel* LabelNumberAquisition() const { return labelNumber_; }
  QLabel* LabelDateTimeAquisition() const { return labelDateTime_; }

  // The zoom commands of the main window.
  void ZoomIn();
  void ZoomOut();
  void Zoom100();
  void UpdateFootRange();
  // The pen menu's item `pen` (1..16): ChangePenColor for that panel.
  void PenCommand(int pen);
  void ChangePenColor(int panel);
  // The cursor read-out for the time x under the mouse.
  void ReadOut(double x);
  // Cursor A (0) or B (1) at the shown pens' sample nearest `time` (at `time` without one); Esc's clear.
  void SetCursor(int which, double time);
  void ClearCursors();
  std::optional<double> CursorTime(int which) const { return cursors_[which]; }
  QFrame* PanelCursors() const { return panelCursors_; }
  QLabel* LabelCursorTimes() const { return labelCursorTimes_; }
  QTableWidget* GridCursors() const { return gridCursors_; }

  void ApplyChartPreferences(const PreferenceState& preferences) override;

  // ZoomRangeTarget
  Kind ZoomKind() const override { return Kind::HistoryChart; }
  AxisRange ZoomTimeAxis() const override;
  AxisRange ZoomValueAxis() const override;
  void SetZoomTimeMin(double value) override;
  void SetZoomTimeMax(double value) override;
  void SetZoomValueMin(double value) override;
  void SetZoomValueMax(double value) override;
  void AfterRange() override;

 public slots:
  void FormActivate();
  void CheckEnChClick(int panel);
  void PanelChDblClick(int panel);
  void ChartFileMouseDown(QMouseEvent* event);
  void ChartFileMouseUp(QMouseEvent* event);
  void ChartFileMouseMove(QMouseEvent* event);
  void ChartFileZoom();
  void ChartFileUndoZoom();

 protected:
  HistoryChartForm(HistoryHost& host, HistoryChartKind kind, QWidget* parent);
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Device> Obtain(HistoryChartSource& source);
  bool LoadSeries();
  void BuildPanels();
  void FailOpening();
  void FormClose();
  int SlotOfPanel(int panel) const { return layout_.panelSlot[panel - 1]; }
  AxisRange DataTimeAxis() const;
  void Redraw();
  // The value a slot's series shows at a cursor time, as the read-out finds it.
  std::optional<double> ValueAt(int slot, double x) const;
  void UpdateCursorReadOut();

  HistoryHost& host_;
  const HistoryChartLayout& layout_;
  MessageTable texts_;
  std::unique_ptr<Device> record_;
  ChartWidget* chart_ = nullptr;
  ValueColumn* values_ = nullptr;
  QLabel* labelNumber_ = nullptr;
  QLabel* labelDateTime_ = nullptr;
  bool sixteenPanels_ = false;
  std::optional<int> basePen_;
  std::array<uint8_t, kHistoryPanels> panelDecimals_{};
  double zoomStartX_ = 0, zoomEndX_ = 0;
  std::array<std::optional<double>, 2> cursors_;
  QFrame* panelCursors_ = nullptr;
  QLabel* labelCursorTimes_ = nullptr;
  QTableWidget* gridCursors_ = nullptr;
  bool opened_ = false;  // counted in HistoryChartCount
  bool closed_ = false;
};

class TFormFile : public HistoryChartForm {
  Q_OBJECT
 public:
  explicit TFormFile(HistoryHost& host, QWidget* parent = nullptr);
};

class TFormFileOld : public HistoryChartForm {
  Q_OBJECT
 public:
  explicit TFormFileOld(HistoryHost& host, QWidget* parent = nullptr);
};

}  // namespace ostrevia
