/*
 * Keeps one chooser function for all swatches and runs it when a swatch is pressed. A confirmed
 * colour goes through setColour, which stores it and schedules a repaint, before colourChanged is
 * emitted.
 */
#include "ui/colour_swatch.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include "ui/qt_colour.h"

namespace ostrevia {
namespace {

std::optional<TColor> PlatformChooser(TColor initial, QWidget* parent) {
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
  if (!chosen.isValid()) return std::nullopt;
  return FromQColor(chosen);
}

ColourSwatch::Chooser& CurrentChooser() {
  static ColourSwatch::Chooser chooser = PlatformChooser;
  return chooser;
}

}  // namespace

// The move leaves the stored chooser unspecified, so the next line must assign it in either case.
ColourSwatch::Chooser ColourSwatch::SetChooser(Chooser chooser) {
  Chooser previous = std::move(CurrentChooser());
  CurrentChooser() = chooser ? std::move(chooser) : Chooser(PlatformChooser);
  return previous;
}

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::setColour(TColor colour) {
  if (colour == colour_) return;
  colour_ = colour;
  update();
}

// Confirming the colour already shown returns true but emits nothing.
bool ColourSwatch::chooseColour() {
  const std::optional<TColor> chosen = CurrentChooser()(colour_, this);
  if (!chosen) return false;
  const bool changed = *chosen != colour_;
  setColour(*chosen);
  if (changed) emit colourChanged(colour_);
  return true;
}

QSize ColourSwatch::sizeHint() const { return {25, 25}; }

void ColourSwatch::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(contentsRect(), ToQColor(colour_));
  // Ended here because the base class opens its own painter on this widget, and only one may be
  // active at a time.
  painter.end();
  QFrame::paintEvent(event);
}

void ColourSwatch::mousePressEvent(QMouseEvent* event) {
  event->accept();
  chooseColour();
}

}  // namespace ostrevia
