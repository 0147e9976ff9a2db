/*
 * Builds ValuePanel and ValueColumn widgets, gives them texts, colours, sizes and mouse events,
 * and checks the child widgets, which it finds by object name. Monitoring panels carry an alarm
 * label and history panels a check box, and the two kinds differ in when the value's font returns
 * to 12 points. The tests that check visibility show the widget first, because isVisible is false
 * for any child of a hidden window.
 */
#include "ui/value_panel.h"
#include "ui/qt_colour.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <cstdlib>
#include <utility>
#include <vector>

namespace ostrevia {
namespace {

// Measures a bold 12-point line in the panel's own font family. The resize tests count from this
// height and not from a fixed number of pixels, since it changes with the font and the screen's
// resolution.
int LargeTextHeight(const QWidget& panel) {
  QFont font = panel.font();
  font.setBold(true);
  font.setPointSize(12);
  return QFontMetrics(font).height();
}

// Sends the event straight to `widget`, without the search for the child under the pointer that a
// real click goes through; `at` is in the widget's own coordinates. Delivery is finished when
// sendEvent returns, so the signals can be checked at once.
void Press(QWidget* widget, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

TEST(ValuePanelWidget, NamesItsPartsAfterThePenNumber) {
  const struct {
    ValuePanelKind kind;
    int number;
    // `mark` is the part this kind must have; `noMark` belongs to the other kind and must be
    // missing.
    QString mark, noMark;
  } cases[] = {
      {ValuePanelKind::Monitoring, 3, "LabelAlr3", "CheckEnCh3"},
      {ValuePanelKind::History, 12, "CheckEnCh12", "LabelAlr12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ValuePanel panel(c.kind, c.number);
    const QString n = QString::number(c.number);
    EXPECT_EQ(panel.objectName(), "PanelCh" + n);
    for (const QString& name : {"LabelTagCh" + n, "LabelEngUnitCh" + n, "LabelValueCh" + n}) {
      EXPECT_NE(panel.findChild<QLabel*>(name), nullptr) << name.toStdString();
    }
    // Looked up as a plain QWidget because the mark is a label on one kind and a check box on the
    // other.
    EXPECT_NE(panel.findChild<QWidget*>(c.mark), nullptr);
    EXPECT_EQ(panel.findChild<QWidget*>(c.noMark), nullptr);
  }
}

TEST(ValuePanelWidget, ShowsTextsValueColourAndAlarmMark) {
  ValuePanel panel(ValuePanelKind::Monitoring, 1);
  panel.resize(107, 50);
  panel.show();
  auto* value = panel.findChild<QLabel*>("LabelValueCh1");
  auto* alarm = panel.findChild<QLabel*>("LabelAlr1");
  EXPECT_EQ(value->text(), "----");
  EXPECT_TRUE(value->font().bold());
  // Tests the one flag, which leaves the vertical alignment free.
  EXPECT_TRUE(value->alignment() & Qt::AlignRight);
  EXPECT_FALSE(alarm->isVisible());

  panel.setTag("TT-101");
  panel.setUnit("°C");
  panel.setValueText("12.34");
  panel.setValueColour(0x00FF0000);  // blue in a TColor
  EXPECT_EQ(panel.findChild<QLabel*>("LabelTagCh1")->text(), "TT-101");
  EXPECT_EQ(panel.findChild<QLabel*>("LabelEngUnitCh1")->text(), "°C");
  EXPECT_EQ(value->text(), "12.34");
  EXPECT_EQ(panel.valueColour(), 0x00FF0000u);
  // The pen's colour is a swatch beside the value, which keeps the panel's dark text: a yellow or cyan
  // pen stays readable on the light panel.
  for (TColor colour : {0x00FF0000u, 0x0000FFFFu, 0x00FFFF00u}) {
    panel.setValueColour(colour);
    EXPECT_EQ(value->palette().color(QPalette::WindowText), panel.palette().color(QPalette::WindowText));
    auto* swatch = panel.findChild<QWidget*>("ShapeValueCh1");
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(swatch->isVisible());
    EXPECT_EQ(swatch->palette().color(QPalette::Window), ToQColor(colour));
    EXPECT_LE(value->geometry().right(), swatch->geometry().left());
    // QRect::right() is the last pixel inside, so in a panel 107 wide it may be 106 at most.
    EXPECT_LE(swatch->geometry().right(), panel.width() - 1);
  }
  panel.setValueColour(0x00FF0000);

  panel.setAlarmMark(" Lo ", true);
  EXPECT_TRUE(alarm->isVisible());
  EXPECT_EQ(alarm->text(), " Lo ");
  EXPECT_TRUE(alarm->font().bold());
  EXPECT_TRUE(alarm->autoFillBackground());
  EXPECT_EQ(alarm->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(alarm->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  // The mark and the value share the panel's width without overlapping.
  EXPECT_LE(alarm->geometry().right(), value->geometry().left());
  panel.setAlarmMark("", false);
  EXPECT_FALSE(alarm->isVisible());
  EXPECT_EQ(alarm->text(), "");
}

// Shrinking and growing a monitoring panel: the tag line goes and comes back, the value font drops to
// 8 points below a 12-point text's height and comes back only above it, and a tall panel puts the
// value half the remaining height below the unit's top with the alarm mark centred on it.
TEST(ValuePanelWidget, MonitoringResizeFollowsTheLayoutRule) {
  ValuePanel panel(ValuePanelKind::Monitoring, 2);
  panel.resize(107, 60);
  panel.show();
  panel.setAlarmMark(" Hi ", true);
  auto* tag = panel.findChild<QLabel*>("LabelTagCh2");
  auto* unit = panel.findChild<QLabel*>("LabelEngUnitCh2");
  auto* value = panel.findChild<QLabel*>("LabelValueCh2");
  auto* alarm = panel.findChild<QLabel*>("LabelAlr2");
  const int h12 = LargeTextHeight(panel);

  EXPECT_TRUE(tag->isVisible());
  EXPECT_TRUE(unit->isVisible());
  EXPECT_EQ(value->font().pointSize(), 12);
  // With a unit label 16 high at y 0, for example, the value would start at (60 - 16) / 2 + 0 =
  // 22.
  EXPECT_EQ(value->y(), (60 - unit->height()) / 2 + unit->y());
  // Whole pixels cannot centre an odd height exactly on an even one, so one pixel of difference is
  // allowed.
  EXPECT_LE(std::abs(alarm->geometry().center().y() - value->geometry().center().y()), 1);

  // The order of the steps matters: h12 comes twice with different results, because between the
  // two thresholds the font keeps the size the step before left it with.
  const struct {
    int height;
    int points;
    bool tagLine;
  } steps[] = {
      {h12, 12, false},      // as high as the text: the font stays
      {h12 - 1, 8, false},   // lower: 8 points
      {h12, 8, false},       // as high again: still 8
      {h12 + 1, 12, false},  // higher: 12 again
      {60, 12, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.height);
    // The panel is already shown, so the new layout is in place when resize returns.
    panel.resize(107, s.height);
    EXPECT_EQ(panel.valuePoints(), s.points);
    EXPECT_EQ(value->font().pointSize(), s.points);
    EXPECT_EQ(tag->isVisible(), s.tagLine);
    EXPECT_EQ(unit->isVisible(), s.tagLine);
    // With the tag line gone, the value and the alarm mark centre on the whole panel.
    if (!s.tagLine) {
      EXPECT_LE(std::abs(value->geometry().center().y() - panel.rect().center().y()), 1);
      EXPECT_LE(std::abs(alarm->geometry().center().y() - panel.rect().center().y()), 1);
    }
  }
}

TEST(ValuePanelWidget, HistoryPanelCentresValueAndCheckBoxBelowTheTagLine) {
  ValuePanel panel(ValuePanelKind::History, 5);
  panel.resize(107, 60);
  panel.show();
  auto* unit = panel.findChild<QLabel*>("LabelEngUnitCh5");
  auto* value = panel.findChild<QLabel*>("LabelValueCh5");
  auto* check = panel.findChild<QCheckBox*>("CheckEnCh5");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(panel.showCheckBox(), check);
  // The first row under the unit label. If that label ended at y 15, `below` would be 16 and the
  // middle 16 + 44 / 2 = 38.
  const int below = unit->geometry().bottom() + 1;
  const int middle = below + (60 - below) / 2;
  EXPECT_LE(std::abs(value->geometry().center().y() - middle), 1);
  EXPECT_LE(std::abs(check->geometry().center().y() - middle), 1);
  EXPECT_LE(check->geometry().right(), value->geometry().left());

  // No hold on a history panel: as high as a 12-point text is 12 points, from 8 as from 12.
  const int h12 = LargeTextHeight(panel);
  // Goes down to 8 points first, so that the next step shows the return at exactly h12, where a
  // monitoring panel would stay at 8.
  panel.resize(107, h12 - 1);
  EXPECT_EQ(value->font().pointSize(), 8);
  panel.resize(107, h12);
  EXPECT_EQ(value->font().pointSize(), 12);
}

TEST(ValuePanelWidget, TellsClicksWithItsNumber) {
  ValuePanel panel(ValuePanelKind::Monitoring, 7);
  panel.resize(107, 50);
  panel.show();
  std::vector<std::pair<char, int>> told;
  QObject::connect(&panel, &ValuePanel::clicked, [&](int n) { told.push_back({'c', n}); });
  QObject::connect(&panel, &ValuePanel::doubleClicked, [&](int n) { told.push_back({'d', n}); });
  // A click on the value text is the panel's.
  auto* value = panel.findChild<QLabel*>("LabelValueCh7");
  QWidget* target = panel.childAt(value->geometry().center());
  // childAt skips widgets that are transparent to the mouse, so finding none over the value text
  // means a real click there lands on the panel. That is why the events below go to the panel
  // itself.
  EXPECT_EQ(target, nullptr);
  Press(&panel, QEvent::MouseButtonPress, value->geometry().center());
  Press(&panel, QEvent::MouseButtonDblClick, value->geometry().center());
  // The double-click event adds only its own entry, not a second click.
  EXPECT_EQ(told, (std::vector<std::pair<char, int>>{{'c', 7}, {'d', 7}}));
}

TEST(ValueColumnWidget, StacksItsPanelsFromTheTop) {
  // Heights are whole-number divisions of 458. Monitoring takes a ninth, 50, so its eight panels
  // leave 58 below; history takes an eighth, 57, leaving 2, or a sixteenth, 28, leaving 10.
  const struct {
    ValuePanelKind kind;
    bool sixteen;
    int shown;
    int panelHeight;
  } cases[] = {
      {ValuePanelKind::Monitoring, false, 8, 458 / 9},
      {ValuePanelKind::History, false, 8, 458 / 8},
      {ValuePanelKind::History, true, 16, 458 / 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ValueColumn column(c.kind);
    column.resize(108, 458);
    column.setSixteenPanels(c.sixteen);
    column.show();
    EXPECT_EQ(column.objectName(), "PanelValues");
    // Runs over panelCount() and not `shown`, so any hidden panels must keep their place in the
    // stack too.
    for (int n = 1; n <= column.panelCount(); ++n) {
      SCOPED_TRACE(n);
      auto* panel = column.findChild<ValuePanel*>("PanelCh" + QString::number(n));
      ASSERT_EQ(panel, column.panel(n));
      EXPECT_EQ(panel->isVisible(), n <= c.shown);
      // Panels are one pixel narrower than the column's 108, while the space below them spans its
      // full width.
      EXPECT_EQ(panel->geometry(), QRect(0, (n - 1) * c.panelHeight, 107, c.panelHeight));
    }
    const int below = c.shown * c.panelHeight;
    EXPECT_EQ(column.spaceBelowPanels(), QRect(0, below, 108, 458 - below));
  }
}

}  // namespace
}  // namespace ostrevia
