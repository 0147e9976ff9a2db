#pragma once
// TFormPenConf ("Configuração da Pena"): how one pen of a monitoring window is drawn and alarmed. It
// shows and edits a PenEdit (monitor/pen_edit.h): the window fills one from the pen, the host loads it
// and runs the dialog modally, and the window applies what an accepted OK leaves. OK closes the dialog
// in every case: an edit it refuses is said in a message box and the dialog closes as cancelled, so
// that the pen keeps its settings.
#include <QDialog>

#include "base/message_catalogue.h"
#include "monitor/pen_edit.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ostrevia {

class ColourSwatch;

class TFormPenConf : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPenConf(QWidget* parent = nullptr);

  // The filling: the colour and alarm boxes follow the series' visibility, the boxes run their click
  // rules, then "Reconhecer Alarmes" takes the edit's state.
  void Load(const PenEdit& edit);
  PenEdit Edit() const;
  // The messages OK refuses with, from the translation when it was loaded.
  const PenEditTexts& Texts() const { return texts_; }

 public slots:
  void CheckAlrLoClick();
  void CheckAlrHiClick();
  void EditPenWidthChange();
  void ButtonOKClick();
  void ButtonCancelClick();

 protected:
  // Every control forwards its keys to the form (FormKeyDown); the limit fields drop the keys a limit
  // cannot hold.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool FormKeyDown(const QKeyEvent& key);
  static bool LimitKeyPress(const QLineEdit& field, const QKeyEvent& key);
  void Language();
  void FollowAlarmBoxes();

  QCheckBox* penEnable_ = nullptr;
  QLabel* colourLabel_ = nullptr;
  ColourSwatch* swatch_ = nullptr;
  QSpinBox* width_ = nullptr;  // the up-down; its text field carries the edit's name
  QCheckBox* dotted_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QCheckBox* alarmLo_ = nullptr;
  QLineEdit* limitLo_ = nullptr;
  QCheckBox* alarmHi_ = nullptr;
  QLineEdit* limitHi_ = nullptr;
  QCheckBox* recognize_ = nullptr;
  bool seriesVisible_ = true;
  MessageTable messages_;
  PenEditTexts texts_;
};

}  // namespace ostrevia
