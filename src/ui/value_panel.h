#pragma once
// ValuePanel: one pen's panel in a value column, `PanelChN`, holding its tag (`LabelTagChN`, top left),
// unit (`LabelEngUnitChN`, top right), value (`LabelValueChN`, bold, right-aligned, in the pen's
// colour) and a mark beside the value: on a monitoring panel the alarm label `LabelAlrN` (white bold
// text on red, hidden until an alarm), on a history panel the show/hide check box `CheckEnChN`.
// A resize lays the panel out by ArrangeValuePanel (monitor/value_panel_layout.h), which holds the
// rules; a click and a double click are told with the panel's number, as the windows' handlers want.
//
// ValueColumn: the column `PanelValues` that stacks the panels from the top and sizes them by
// ValueColumnPanelSize: eight monitoring panels in nine rows, or eight or sixteen history panels.
#include <QFrame>
#include <QString>
#include <vector>

#include "base/colour.h"
#include "monitor/value_panel_layout.h"

class QCheckBox;
class QLabel;

namespace ostrevia {

class ValuePanel : public QFrame {
  Q_OBJECT

 public:
  // number is the pen's number from 1; it names the panel and its parts.
  ValuePanel(ValuePanelKind kind, int number, QWidget* parent = nullptr);

  ValuePanelKind kind() const { return kind_; }
  int number() const { return number_; }

  void setTag(const QString& tag);
  void setUnit(const QString& unit);
  void setValueText(const QString& text);
  void setValueColour(TColor colour);
  TColor valueColour() const { return valueColour_; }

  // The alarm mark of a monitoring panel (" Lo ", " Hi ", or empty and hidden); a history panel has none.
  void setAlarmMark(const QString& text, bool shown);

  // The value font's size now, 8 or 12 points.
  int valuePoints() const { return valuePoints_; }

  QLabel* tagLabel() const { return tag_; }
  QLabel* unitLabel() const { return unit_; }
  QLabel* valueLabel() const { return value_; }
  QLabel* alarmLabel() const { return alarm_; }        // none on a history panel
  QCheckBox* showCheckBox() const { return check_; }  // none on a monitoring panel

 signals:
  void clicked(int number);
  void doubleClicked(int number);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 public:
  // The panel width at which its tag and unit fit whole side by side.
  int widthForTagLine() const;

 private:
  void arrange();
  QWidget* mark() const;

  ValuePanelKind kind_;
  int number_;
  int valuePoints_ = kLargeValuePoints;
  TColor valueColour_ = 0;
  QLabel* tag_;
  QLabel* unit_;
  QLabel* value_;
  QWidget* swatch_;  // the pen's colour beside the value
  QLabel* alarm_ = nullptr;
  QCheckBox* check_ = nullptr;
};

class ValueColumn : public QFrame {
  Q_OBJECT

 public:
  // A monitoring column holds 8 panels; a history column 16, of which 9 to 16 show with sixteen panels.
  explicit ValueColumn(ValuePanelKind kind, QWidget* parent = nullptr);

  ValuePanel* panel(int number) const { return panels_.at(number - 1); }
  int panelCount() const { return static_cast<int>(panels_.size()); }

  void setSixteenPanels(bool sixteen);
  bool sixteenPanels() const { return sixteen_; }

  // The column's room below its shown panels: a monitoring window's "&Constantes" button goes there.
  QRect spaceBelowPanels() const;
  // The column width at which every shown panel's tag and unit fit whole side by side.
  int widthForTagLines() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();

  ValuePanelKind kind_;
  bool sixteen_ = false;
  std::vector<ValuePanel*> panels_;
};

}  // namespace ostrevia
