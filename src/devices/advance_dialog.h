#pragma once
// TFormAdvance ("Configurações Avançadas"): the parity, the read time-out and the poll period of the
// network configuration. A parity takes effect at once (at the link's next opening) and is not undone
// by Cancel; the time-out and poll period take effect on OK. Nothing is stored here: the next OK of
// the network configuration stores the time-out and parity.
#include <QDialog>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrevia {

class DeviceNetwork;

class TFormAdvance : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAdvance(DeviceNetwork& network, QWidget* parent = nullptr);

  // The poll period shown, and what OK does with a new one (the poll thread and the main window's
  // acquisition-interval text follow it).
  std::function<int()> pollPeriod;
  std::function<void(int ms, const QString& text)> setPollPeriod;
  // After OK: the parity warning of the network configuration follows.
  std::function<void()> afterOK;
  std::function<void(const QString& text)> showMessage;

  int ParityIndex() const;

 public slots:
  void ButtonOKClick();
  void RadioGroupParityClick(int index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Language();
  void ShowStopBits(int stopBits);

  DeviceNetwork& network_;
  QLineEdit* editTimeout_ = nullptr;
  QLineEdit* editIntervalo_ = nullptr;
  QGroupBox* parityBox_ = nullptr;
  QButtonGroup* parity_ = nullptr;
  QGroupBox* stopBox_ = nullptr;
  QButtonGroup* stop_ = nullptr;
};

}  // namespace ostrevia
