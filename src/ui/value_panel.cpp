/*
 * Shows a pen's tag, unit, value, colour swatch and mark in one panel, and stacks such panels in a
 * column. The parts are placed by hand, without a Qt layout: a new tag, unit or alarm mark and a
 * resize all end in ValuePanel::arrange, which measures the fonts, lets ArrangeValuePanel decide
 * the vertical places and the value's font size, and then sets the geometries. The column works
 * the same way through ValueColumnPanelSize; giving a panel a new size makes that panel arrange
 * itself in turn.
 */
#include "ui/value_panel.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "ui/qt_colour.h"

namespace ostrevia {
namespace {

constexpr int kMargin = 2;   // pixels between the panel's edge and its parts
constexpr int kLineTop = 1;  // the tag and unit line's top

QLabel* MakeLabel(const QString& name, Qt::Alignment alignment, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(alignment | Qt::AlignVCenter);
  // Clicks on the texts are the panel's.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QFont ValueFont(const QFont& base, int points) {
  QFont font = base;
  font.setBold(true);
  font.setPointSize(points);
  return font;
}

}  // namespace

// The kind settles which mark exists: after construction exactly one of alarm_ and check_ is set,
// and mark() and arrange() rely on that. arrange() reads the size hints of all the parts, so it
// runs last.
ValuePanel::ValuePanel(ValuePanelKind kind, int number, QWidget* parent)
    : QFrame(parent), kind_(kind), number_(number) {
  const QString n = QString::number(number);
  setObjectName("PanelCh" + n);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  tag_ = MakeLabel("LabelTagCh" + n, Qt::AlignLeft, this);
  unit_ = MakeLabel("LabelEngUnitCh" + n, Qt::AlignRight, this);
  value_ = MakeLabel("LabelValueCh" + n, Qt::AlignRight, this);
  value_->setFont(ValueFont(font(), valuePoints_));
  value_->setText("----");
  swatch_ = new QWidget(this);
  swatch_->setObjectName("ShapeValueCh" + n);
  // A plain child widget paints its palette's Window colour only with this set; without it
  // setValueColour would show nothing.
  swatch_->setAutoFillBackground(true);
  swatch_->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (kind == ValuePanelKind::Monitoring) {
    alarm_ = MakeLabel("LabelAlr" + n, Qt::AlignHCenter, this);
    QFont bold = font();
    bold.setBold(true);
    alarm_->setFont(bold);
    alarm_->setAutoFillBackground(true);
    QPalette palette = alarm_->palette();
    palette.setColor(QPalette::Window, Qt::red);
    palette.setColor(QPalette::WindowText, Qt::white);
    alarm_->setPalette(palette);
    alarm_->hide();
  } else {
    check_ = new QCheckBox(this);
    check_->setObjectName("CheckEnCh" + n);
  }
  setValueColour(0);
  arrange();
}

void ValuePanel::setTag(const QString& tag) {
  tag_->setText(tag);
  arrange();
}

void ValuePanel::setUnit(const QString& unit) {
  unit_->setText(unit);
  arrange();
}

// No arrange() here: the value label's place follows from the panel's size, its neighbours and the
// font, not from its own text.
void ValuePanel::setValueText(const QString& text) { value_->setText(text); }

void ValuePanel::setValueColour(TColor colour) {
  valueColour_ = colour;
  // The value keeps the panel's dark text; the colour is the swatch's, where a yellow or cyan pen
  // stays readable.
  QPalette palette = swatch_->palette();
  palette.setColor(QPalette::Window, ToQColor(colour));
  swatch_->setPalette(palette);
}

void ValuePanel::setAlarmMark(const QString& text, bool shown) {
  // A history panel has no alarm label, so the call does nothing there.
  if (!alarm_) return;
  alarm_->setText(text);
  alarm_->setVisible(shown);
  arrange();
}

QWidget* ValuePanel::mark() const {
  if (alarm_) return alarm_;
  return check_;
}

// Frame on both sides, three margins (left edge, between the texts, right edge) and the two texts.
// With a frame of 1, a tag of 40 and a unit of 20 pixels this gives 2 + 6 + 60 = 68; arrange()
// then puts the unit at 46 and leaves the tag 42.
int ValuePanel::widthForTagLine() const {
  return 2 * frameWidth() + 3 * kMargin + tag_->sizeHint().width() + unit_->sizeHint().width();
}

void ValuePanel::arrange() {
  const QFontMetrics lineMetrics(tag_->font());
  const QFontMetrics smallMetrics(ValueFont(font(), kSmallValuePoints));
  const QFontMetrics largeMetrics(ValueFont(font(), kLargeValuePoints));
  QWidget* const markWidget = mark();
  const int markHeight = alarm_ ? QFontMetrics(alarm_->font()).height() : check_->sizeHint().height();

  ValuePanelMetrics metrics;
  metrics.clientHeight = height();
  metrics.unitTop = kLineTop;
  metrics.unitHeight = lineMetrics.height();
  metrics.smallValueHeight = smallMetrics.height();
  metrics.largeValueHeight = largeMetrics.height();
  metrics.largeTextHeight = largeMetrics.height();
  metrics.markHeight = markHeight;
  const ValuePanelArrangement a = ArrangeValuePanel(kind_, metrics, valuePoints_);

  // The size in use went into ArrangeValuePanel and the chosen one comes back. valuePoints_ has to
  // be updated before the value's height is picked from it below.
  if (a.valuePoints != valuePoints_) {
    valuePoints_ = a.valuePoints;
    value_->setFont(ValueFont(font(), valuePoints_));
  }
  tag_->setVisible(a.tagLineVisible);
  unit_->setVisible(a.tagLineVisible);

  const int w = width();
  // The unit takes its width first and the tag gets what is left, so a narrow panel cuts the tag
  // before the unit. At a width of 100 and a unit of 30 the unit starts at 68 and the tag is 64
  // wide, ending one margin before it.
  const int unitWidth = std::min(unit_->sizeHint().width(), std::max(0, w - 2 * kMargin));
  const int unitLeft = w - kMargin - unitWidth;
  unit_->setGeometry(unitLeft, kLineTop, unitWidth, metrics.unitHeight);
  tag_->setGeometry(kMargin, kLineTop, std::max(0, unitLeft - 2 * kMargin), metrics.unitHeight);

  // A hidden alarm label still takes the width of its hint, so the value's left edge depends on
  // the mark's text, not on whether it is shown.
  const int markWidth = markWidget->sizeHint().width();
  markWidget->setGeometry(kMargin, a.markTop, markWidth, markHeight);
  const int valueHeight = valuePoints_ == kSmallValuePoints ? metrics.smallValueHeight : metrics.largeValueHeight;
  const int valueLeft = kMargin + markWidth + kMargin;
  const int swatchSize = std::max(4, lineMetrics.height() / 2);
  // The swatch stays right of the mark even on a very narrow panel; the value's width then drops
  // to 0 instead of going negative.
  const int swatchLeft = std::max(valueLeft, w - kMargin - frameWidth() - swatchSize);
  value_->setGeometry(valueLeft, a.valueTop, std::max(0, swatchLeft - kMargin - valueLeft), valueHeight);
  swatch_->setGeometry(swatchLeft, a.valueTop + std::max(0, (valueHeight - swatchSize) / 2), swatchSize, swatchSize);
}

void ValuePanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  arrange();
}

// Qt sends a double click as press, release, double click, release, so a listener gets clicked
// once and then doubleClicked for the same panel.
void ValuePanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit clicked(number_);
  QFrame::mousePressEvent(event);
}

void ValuePanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Not the base's: it would take the second press for another click.
  event->accept();
  if (event->button() == Qt::LeftButton) emit doubleClicked(number_);
}

// Makes every panel the kind can need at once; setSixteenPanels only shows and hides them, so
// pointers to panels stay good across the switch. The panels are children of the column, and Qt
// deletes them with it.
ValueColumn::ValueColumn(ValuePanelKind kind, QWidget* parent) : QFrame(parent), kind_(kind) {
  setObjectName("PanelValues");
  const int count = ValueColumnPanelCount(kind, true);
  for (int n = 1; n <= count; ++n) panels_.push_back(new ValuePanel(kind, n, this));
  setSixteenPanels(false);
}

void ValueColumn::setSixteenPanels(bool sixteen) {
  sixteen_ = sixteen;
  const int shown = ValueColumnPanelCount(kind_, sixteen);
  for (int n = 1; n <= panelCount(); ++n) panel(n)->setVisible(n <= shown);
  arrange();
}

void ValueColumn::arrange() {
  const QRect client = contentsRect();
  const ValuePanelSize size = ValueColumnPanelSize(kind_, sixteen_, client.width(), client.height());
  // Hidden panels are placed too, each at (n - 1) heights from the top: with a height of 50, panel
  // 3 starts 100 pixels down.
  for (int n = 1; n <= panelCount(); ++n) {
    panel(n)->setGeometry(client.left(), client.top() + (n - 1) * size.height, size.width, size.height);
  }
}

QRect ValueColumn::spaceBelowPanels() const {
  const QRect client = contentsRect();
  const int shown = ValueColumnPanelCount(kind_, sixteen_);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and below. Eight
  // panels of 50 in a client 450 high end at row 399, so the space starts at 400 and is 449 + 1 -
  // 400 = 50 high.
  const int top = panel(shown)->geometry().bottom() + 1;
  return QRect(client.left(), top, client.width(), std::max(0, client.bottom() + 1 - top));
}

int ValueColumn::widthForTagLines() const {
  int widest = 0;
  for (int n = 1; n <= ValueColumnPanelCount(kind_, sixteen_); ++n) widest = std::max(widest, panel(n)->widthForTagLine());
  // A panel is one pixel narrower than the column's inside.
  return widest + 1 + (width() - contentsRect().width());
}

void ValueColumn::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  arrange();
}

}  // namespace ostrevia
