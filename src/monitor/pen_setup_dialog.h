#pragma once
// TFormConfMonitor ("Configuração das Penas"): the program's one pen set-up dialog, not modal. For the
// monitoring window it edits (EditedWindow) it shows eight pen rows (device, parameter, type, tag, unit,
// decimals), the title, the history group and the constants group. It is a view over a
// PenSetupContent (monitor/pen_setup_edit.h); "&Aplicar" runs ApplyPenSetup (monitor/pen_setup_apply.h)
// on the window's model, asks its questions and shows its messages, shows what the apply left and
// tells the window. Choosing a "Murlentrack" logger for pen 1 offers to fill every row from the logger;
// a click on a row's type panel reads that channel's tag, unit and decimals. The device lists follow
// every apply of the network table.
#include <QDialog>
#include <array>
#include <functional>

#include "base/message_catalogue.h"
#include "monitor/monitor_host.h"
#include "monitor/pen_setup_edit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ostrevia {

class DeviceNetwork;
class TFormProgress;

// A row's type display; a click reads the logger channel's tags.
class PenTypePanel;

class TFormConfMonitor : public QDialog, public PenSetupEditor {
  Q_OBJECT

 public:
  TFormConfMonitor(MonitorEnvironment& env, DeviceNetwork& network, TFormProgress& progress,
                   QWidget* parent = nullptr);

  // PenSetupEditor.
  void SetEditedWindow(PenSetupTarget* window) override;
  PenSetupTarget* EditedWindow() const override { return editedWindow_; }
  void FillFromEditedWindow() override;
  void SetContinueHistory(bool on) override { continueHistory_ = on; }
  void ShowEditor() override;
  void HideEditor() override { hide(); }

  bool ContinueHistory() const { return continueHistory_; }

  // The controls as they stand, and shown from a content (signals held).
  PenSetupContent Content() const;
  void ShowContent(const PenSetupContent& content);
  // A monitoring file's section as its loading leaves the dialog for the window just made: the rows
  // (each device's parameters listed), the title, the history group and the constants group, which
  // the next "&Aplicar" on any window applies as loaded.
  void ShowLoadedSetup(const MonitoringSetup& setup);

  // Hooks. The history file chooser: the chosen name, or empty when cancelled (the platform's chooser
  // unless set). F1: the help file at the monitoring set-up topic. After hiding: the main window's play
  // button rule.
  std::function<QString(const QString& title, const QString& filter, const QString& defaultSuffix)>
      chooseHistoryFile;
  std::function<void()> showHelp;
  std::function<void()> afterHide;

  const MessageTable& Texts() const { return texts_; }

 public slots:
  void ButtonApplyClick();
  void ButtonCloseClick();
  void CheckHistoryClick();
  void CheckConstClick();
  void ButtonHistFileNameClick();
  void ComboDevNamePenChange(int row);  // 0-based; row 0 is ComboDevNamePen1Change
  void PanelDevPenClick(int row);
  // The device lists: "Nenhum" and the applied labels, each keeping its device while listed.
  void RefillDeviceLists();

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QLabel* label = nullptr;
    QComboBox* device = nullptr;
    QComboBox* parameter = nullptr;
    PenTypePanel* type = nullptr;
    QLineEdit* tag = nullptr;
    QLineEdit* unit = nullptr;
    QLineEdit* decimals = nullptr;
  };
  struct ConstantRow {
    QLineEdit* name = nullptr;
    QSpinBox* value = nullptr;
    QLineEdit* tag = nullptr;
    QLineEdit* unit = nullptr;
  };

  void Language();
  void FormHide();
  void EnableHistoryGroup();
  void EnableConstantsGroup();
  void FillParameterListOfRow(int row);
  void Say(const std::string& text, bool attention);
  const NetworkTable& Table() const;
  QString Text(int index) const;

  MonitorEnvironment& env_;
  DeviceNetwork& network_;
  TFormProgress& progress_;
  PenSetupTarget* editedWindow_ = nullptr;
  bool continueHistory_ = false;
  MessageTable texts_;

  std::array<Row, kMonitorPens> rows_;
  QLineEdit* editTitle_ = nullptr;
  QCheckBox* checkHistory_ = nullptr;
  QLabel* labelHistFileName_ = nullptr;
  QLineEdit* editHistFileName_ = nullptr;
  QPushButton* buttonHistFileName_ = nullptr;
  QLabel* labelSecToSave_ = nullptr;
  QSpinBox* spinSecToSave_ = nullptr;
  QLabel* labelMode_ = nullptr;
  std::array<QRadioButton*, 4> radios_{};
  QCheckBox* checkConst_ = nullptr;
  std::array<ConstantRow, 2> constants_;
  std::vector<QLabel*> constantLabels_;
};

}  // namespace ostrevia
