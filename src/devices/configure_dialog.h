#pragma once
// TFormConfigure ("Configurar Dispositivo"): the serial port, the baud rate and the 64-row network
// table, over the NetworkConfig of the device network. OK applies the table to the devices and stores
// the settings; Cancel loads the stored settings again and applies them. "&Avançado" opens
// TFormAdvance; a click in the "Dispositivo" column opens TFormSelectDevice.
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QTableWidget>
#include <functional>
#include <future>
#include <vector>

#include "devices/network_config.h"
#include "link/port_map.h"

class QLabel;
class QPushButton;

namespace ostrevia {

class SettingsStore;
class TFormAdvance;
class TFormSelectDevice;
class uThreadMain;

// The machine's serial ports as Qt reports them: the path to open and the name for people. Safe on any
// thread; it takes a while (every tty of the machine is looked at).
std::vector<MachinePort> QtSerialPorts();
// QtSerialPorts on a thread of its own, so that the program can start while the machine answers.
std::future<std::vector<MachinePort>> QtSerialPortsAhead();
// Those ports numbered through the port map of the store (when given); then the ports the map names
// that exist but Qt does not list (a simulator's terminal, say).
std::vector<PortEntry> NumberedPorts(const std::vector<MachinePort>& found, SettingsStore* store);
std::vector<PortEntry> MachineSerialPorts(SettingsStore* store);

// The port list refills itself whenever it drops down.
class PortComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;
  void showPopup() override;
};

// The network grid. Tab and Shift+Tab stop at the address, type and label cells, never at "N°"; on a
// type cell, typed letters look the type up and Enter or F2 opens the type picker.
class NetworkGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  std::function<void(int row)> openDevicePicker;                   // row 0-based
  std::function<void(int row, const QString& typed)> typeDevice;  // the keys typed since the keyboard went quiet

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString typed_;
  int typedRow_ = -1;
  QElapsedTimer lastKey_;
};

class TFormConfigure : public QDialog {
  Q_OBJECT

 public:
  explicit TFormConfigure(DeviceNetwork& network, QWidget* parent = nullptr);

  // The machine's serial ports (number and shown text); an empty list gives the 255 fallback entries.
  // By default: the ports Qt reports, numbered through the port map of the settings store.
  std::function<std::vector<PortEntry>()> listPorts;
  // The next filling of the port list by default takes this answer instead of asking the machine again.
  void UsePortsAhead(std::future<std::vector<MachinePort>> ports) { portsAhead_ = std::move(ports); }
  // Message boxes: the text, the caption (empty: the program's name), and whether it warns.
  std::function<void(const QString& text, const QString& caption, bool warning)> showMessage;
  std::function<void()> showHelp;

  void SetStore(SettingsStore* store) { store_ = store; }
  void SetPollThread(uThreadMain* poll) { poll_ = poll; }
  DeviceNetwork& Network() { return network_; }
  TFormAdvance* FormAdvance() const { return formAdvance_; }
  TFormSelectDevice* FormSelectDevice() const { return formSelectDevice_; }

  // Fills the port list again (keeping the choice).
  void FillPortList();
  // The controls show the configuration again (after it was loaded or applied elsewhere): the port list
  // filled again, then ShowSettings.
  void ShowConfig();
  // The controls show the port choice, the baud, the table and the parity warning, with the port list
  // as it was last filled.
  void ShowSettings();
  void UpdateParityWarning();

 public slots:
  void ButtonOKClick();
  void ButtonCancelClick();
  void ConfigurarClick();
  void StringGridDeviceClick(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;  // Esc and the window's close button cancel as "&Cancelar" does

 private:
  void Language();
  void BuildGrid();
  void ShowCell(int row, int column);
  void ShowPortChoice();
  void CellEdited(int row, int column);
  // The picker for the type cell of `row` (0-based), starting at the type the cell holds.
  void OpenDevicePicker(int row);
  void TypeDevice(int row, const QString& typed);
  void SetDeviceType(int row, const std::string& type);
  // Leaving a cell: the rules of the cell last edited; false when they refused it.
  bool CheckLastEdited();
  void Message(const std::string& text, const QString& caption = {}, bool warning = false);

  DeviceNetwork& network_;
  SettingsStore* store_ = nullptr;
  uThreadMain* poll_ = nullptr;
  std::future<std::vector<MachinePort>> portsAhead_;
  PortComboBox* comboPort_ = nullptr;
  QComboBox* comboBaud_ = nullptr;
  NetworkGrid* grid_ = nullptr;
  QLabel* labelWarning_ = nullptr;
  TFormAdvance* formAdvance_ = nullptr;
  TFormSelectDevice* formSelectDevice_ = nullptr;
  QString headings_[4] = {QString::fromUtf8("N°"), QString::fromUtf8("Endereço"), "Dispositivo",
                          QString::fromUtf8("Rótulo")};
  QString saveError_;  // "Erro ao salvar configurações !"
  QString attention_;  // "Atenção"
  int lastColumn_ = 0, lastRow_ = 0;  // the cell last edited
  bool showing_ = false;              // the grid is being filled from the model
  bool checking_ = false;
};

}  // namespace ostrevia
