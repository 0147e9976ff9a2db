#pragma once
// TFormPrefs ("Preferências"): the display preferences every chart window shares and the communication
// mode of monitoring. It shows and edits a PreferencesEdit (prefs/preferences_edit.h): the main window
// loads one before showing it modally and applies what OK leaves to its state, its chart windows and
// the settings store. The dialog keeps nothing of its own between showings.
#include <QDialog>
#include <functional>

#include "prefs/preferences_edit.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;
class QTimeEdit;

namespace ostrevia {

class ColourSwatch;

class TFormPrefs : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPrefs(QWidget* parent = nullptr);

  // Every control from `edit`.
  void Load(const PreferencesEdit& edit);
  // The controls as they stand.
  PreferencesEdit Edit() const;

  std::function<void()> showHelp;  // "&Ajuda": the help file at the preferences topic

 public slots:
  void csAlarmWidthChange(int width);

 private:
  void Language();

  ColourSwatch* shapeColor_ = nullptr;
  ColourSwatch* shapeColorGrid_ = nullptr;
  ColourSwatch* shapeAlarm_ = nullptr;
  QTimeEdit* windowSize_ = nullptr;
  QButtonGroup* escala_ = nullptr;
  QButtonGroup* comm_ = nullptr;
  QButtonGroup* language_ = nullptr;
  QSpinBox* alarmWidth_ = nullptr;
  QCheckBox* alarmDot_ = nullptr;
  double windowSizeDays_ = 0;  // the whole days of the interval loaded: the picker shows the time of day
};

}  // namespace ostrevia
