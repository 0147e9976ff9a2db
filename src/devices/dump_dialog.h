#pragma once
// TfrmDump ("Debug Form - Dump Memory"), the debugging aid offered when DebugEnabled is set: reads the
// calibration area (code 112, addresses 0 to 75) and the first words of the acquisition memory (code
// 114, in blocks of 2048) of a chosen data logger and shows every word with its area and address in hex
// and decimal. ComboDevName lists the network's loggers, SpinWords the memory words to read, "&Ler"
// (ButtonRead) reads on a helper thread while ProgressBar moves and "Ca&ncelar" (ButtonCancel) stops it,
// "&Salvar..." (ButtonSave) writes the words as a text file (devices/memory_dump.h), "&Fechar" closes,
// "&Ajuda" and F1 open its help page. The reading itself (poll paused, link opened on demand) is the
// readDump hook, which the main window gives.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/memory_dump.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

namespace ostrevia {

// One logger the dump offers.
struct DumpCandidate {
  std::string Name;
  uint8_t Address = 0;
  friend bool operator==(const DumpCandidate&, const DumpCandidate&) = default;
};

// The words of a dump as a table: area, address, hex, decimal; the calibration area first.
class DumpWordsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetWords(const DumpResult* result);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const DumpResult* result_ = nullptr;
};

class TfrmDump : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmDump(QWidget* parent = nullptr);
  ~TfrmDump() override;

  void SetDevices(std::vector<DumpCandidate> offered);
  const std::vector<DumpCandidate>& Offered() const { return offered_; }
  // The last reading, none before the first.
  const std::optional<DumpResult>& Result() const { return result_; }
  const DumpRequest& LastRequest() const { return request_; }
  bool Reading() const { return reading_; }
  // Asks the reading under way to stop before its next read.
  void CancelReading();

  // Runs on a helper thread: the whole reading of `request`, watching and moving `control`.
  std::function<DumpResult(const DumpRequest& request, DumpControl& control)> readDump;
  // The save dialog: the chosen name, empty on a cancel.
  std::function<QString(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)>
      chooseSaveFile;
  // The reading's time as the file's header gives it; none: now.
  std::function<std::string()> clockText;
  std::function<void()> showHelp;

 public slots:
  void ButtonReadClick();
  void ButtonSaveClick();
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FollowState();

  std::vector<DumpCandidate> offered_;
  std::optional<DumpResult> result_;
  DumpRequest request_;
  std::string readAt_;
  DumpControl* control_ = nullptr;  // while reading
  bool reading_ = false;
  DumpWordsModel* model_ = nullptr;
  QComboBox* comboDevName_ = nullptr;
  QSpinBox* spinWords_ = nullptr;
  QPushButton* buttonRead_ = nullptr;
  QPushButton* buttonCancel_ = nullptr;
  QPushButton* buttonSave_ = nullptr;
  QPushButton* buttonClose_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* labelStatus_ = nullptr;
  QTableView* gridWords_ = nullptr;
};

}  // namespace ostrevia
