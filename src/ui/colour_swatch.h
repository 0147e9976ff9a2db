#pragma once
// ColourSwatch: a small box filled with a TColor (0x00BBGGRR), the `ShapeColorPen`, `ShapeConst1`,
// `ShapeColor` ... of the dialogs. Any mouse button on an enabled swatch opens the colour chooser preset
// to the swatch's colour; when the user confirms, the swatch takes the chosen colour and tells it by
// colourChanged (only when it differs); a cancel changes nothing. chooseColour() does the same for a
// key that opens the chooser (Alt+R).
//
// The chooser is the platform's colour dialog; tests put their own in its place with SetChooser so
// that no modal dialog waits for a user.
#include <QFrame>
#include <functional>
#include <optional>

#include "base/colour.h"

namespace ostrevia {

class ColourSwatch : public QFrame {
  Q_OBJECT

 public:
  // Returns the colour the user confirmed, or nothing on a cancel.
  using Chooser = std::function<std::optional<TColor>(TColor initial, QWidget* parent)>;

  // Puts chooser in place for every swatch and returns the one it replaces; an empty one restores
  // the platform's dialog.
  static Chooser SetChooser(Chooser chooser);

  explicit ColourSwatch(QWidget* parent = nullptr);

  TColor colour() const { return colour_; }
  // Shows colour; tells nobody (the dialogs load their swatches this way).
  void setColour(TColor colour);

  // Opens the chooser preset to the swatch's colour; true when the user confirmed a colour.
  bool chooseColour();

  QSize sizeHint() const override;

 signals:
  void colourChanged(TColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TColor colour_ = 0x00FFFFFF;
};

}  // namespace ostrevia
