#pragma once
// TFormRange ("Faixa de Zoom"): the zoom range of the active chart window, history chart or monitoring
// window alike, as a start and final date and time and a low and high value, each in a masked box with
// a spin button beside it. Shown modally for a ZoomRangeTarget (viewing/zoom_range.h holds the rules):
// the boxes are filled from the target's axes, the spins step a day, a second or 1.0, and OK sets the
// axes in the order that keeps each minimum below its maximum. A text that does not convert is refused
// with a message, the dialog stays open and the axes keep what they had.
#include <QDialog>
#include <functional>

#include "viewing/zoom_range.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace ostrevia {

class TFormRange : public QDialog {
  Q_OBJECT

 public:
  explicit TFormRange(QWidget* parent = nullptr);

  // The window whose axes the dialog shows and sets; none: FormShow and OK do nothing.
  void SetTarget(ZoomRangeTarget* target) { target_ = target; }
  ZoomRangeTarget* Target() const { return target_; }
  // FormShow, then modal.
  int ShowFor(ZoomRangeTarget* target);

  ZoomRangeTexts Texts() const;
  void SetTexts(const ZoomRangeTexts& texts);

  std::function<void()> showHelp;  // "&Ajuda": the help file at the zoom range topic

 public slots:
  void FormShow();
  void ButtonOKClick();

 private:
  struct Field {
    QLineEdit* edit = nullptr;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
  };
  Field MakeField(const QString& editName, const QString& spinName, const QString& mask);
  void Spin(QLineEdit* edit, std::optional<std::string> (*step)(std::string_view, int), int direction);
  void Language();

  ZoomRangeTarget* target_ = nullptr;
  Field initialDate_, initialTime_, finishDate_, finishTime_, lowLimit_, highLimit_;
};

}  // namespace ostrevia
