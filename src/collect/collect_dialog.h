#pragma once
// TFormCollect ("Coletar Dados"): picks the data logger whose memory the collect command reads and
// whether the logger's memory is erased after the collection. ComboDevName (label "Nome") lists the
// loggers the command offers, PanelDev (label "Dispositivo") shows the chosen one's type, ckEraseAcquis
// "&Apagar memória após a coleta" asks for the erase; "Co&letar" (ButtonOK) accepts a choice,
// "&Cancelar" (ButtonCancel) drops it. What is offered and what "Co&letar" needs are the rules of
// collect/collect_choice.h; the dialog only shows them. Created once with the main window, hidden.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "collect/collect_choice.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace ostrevia {

class TFormCollect : public QDialog {
  Q_OBJECT

 public:
  explicit TFormCollect(QWidget* parent = nullptr);

  // The loggers to offer; the one collected last time is chosen again when it is offered. The erase box
  // starts unticked every time: erasing a logger's memory is asked for anew for each collection.
  void SetDevices(std::vector<CollectCandidate> offered, const std::string& lastCollected = {});
  const std::vector<CollectCandidate>& Offered() const { return offered_; }
  // The choice "Co&letar" accepted; none before that or after a cancel.
  const std::optional<CollectChoice>& Choice() const { return choice_; }
  const MessageTable& Texts() const { return texts_; }

  std::function<void()> showHelp;  // F1

 public slots:
  void ComboDevNameChange(int index);
  void ButtonOKClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Language();

  MessageTable texts_;
  std::vector<CollectCandidate> offered_;
  std::optional<CollectChoice> choice_;
  QComboBox* comboDevName_ = nullptr;
  QLabel* panelDev_ = nullptr;
  QCheckBox* ckEraseAcquis_ = nullptr;
  QPushButton* buttonOK_ = nullptr;
};

}  // namespace ostrevia
