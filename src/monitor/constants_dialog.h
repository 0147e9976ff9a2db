#pragma once
// TFormConfConst ("Configuração das Constantes"): the two constant lines of one monitoring window. It
// shows and edits a ConstantsEdit (monitor/constants_edit.h): the window loads one before showing it
// modally and applies what OK leaves to the shared record and its series. An OK with a value or width
// that is not an integer says so and keeps the dialog open.
#include <QDialog>
#include <array>

#include "monitor/constants_edit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ostrevia {

class ColourSwatch;

class TFormConfConst : public QDialog {
  Q_OBJECT

 public:
  explicit TFormConfConst(QWidget* parent = nullptr);

  void Load(const ConstantsEdit& edit);
  ConstantsEdit Edit() const;

 public slots:
  void CheckConst1Click();
  void CheckConst2Click();
  void EditWidth1Change();
  void EditWidth2Change();
  void ButtonOKClick();

 private:
  struct LineControls {
    QCheckBox* enable = nullptr;
    QLabel* colourLabel = nullptr;
    ColourSwatch* swatch = nullptr;
    QLabel* valueLabel = nullptr;
    QLineEdit* value = nullptr;
    QSpinBox* width = nullptr;  // the up-down; its text field carries the edit's name
    QCheckBox* dotted = nullptr;
  };

  void Language();
  void EnableLine(const LineControls& line);
  void EnableDotted(const LineControls& line);

  std::array<LineControls, TConstantLines::kLines> lines_;
};

}  // namespace ostrevia
