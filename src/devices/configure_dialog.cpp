/*
 * Edits the serial port, the baud rate and the device table of a network. The user's changes go
 * into network_.Config at once and the widgets are filled from it, so the configuration holds the
 * current values. A typed cell is recorded by CellEdited and checked by CheckLastEdited when it is
 * left. OK applies the table to the devices before storing it; a cancel goes through reject, which
 * brings back the stored settings. The showing_ and checking_ flags keep changes made by the
 * program from being taken for the user's. Grid rows count from 0, configuration rows from 1.
 */
#include "devices/configure_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <set>

#include "base/message_catalogue.h"
#include "base/settings_store.h"
#include "base/translation.h"
#include "devices/advance_dialog.h"
#include "devices/select_device_dialog.h"
#include "link/net_endpoint.h"
#include "link/port_map.h"
#include "ui/message_boxes.h"
#include "ui/qt_text.h"
#include "ui/window_translation.h"

namespace ostrevia {
namespace {

// The cell editor starts with the cell's text without leading and trailing blanks.
class TrimmedEditorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Only a line editor is trimmed; another kind of editor gets its data in the usual way.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(index.data(Qt::EditRole).toString().trimmed());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
};

}  // namespace

std::vector<MachinePort> QtSerialPorts() {
  std::vector<MachinePort> found;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    // The port name follows the description so that two equal adapters can be told apart, as in
    // "USB Serial ttyUSB0". Without a description the port name stands alone.
    const QString name = info.description().isEmpty() ? info.portName() : info.description() + " " + info.portName();
    found.push_back({info.systemLocation().toStdString(), name.toStdString()});
  }
  return found;
}

// The search runs on its own thread so that the caller need not wait for it. A future made by
// std::async waits in its destructor, so dropping it unread still takes until the search ends.
std::future<std::vector<MachinePort>> QtSerialPortsAhead() { return std::async(std::launch::async, QtSerialPorts); }

std::vector<PortEntry> MachineSerialPorts(SettingsStore* store) { return NumberedPorts(QtSerialPorts(), store); }

std::vector<PortEntry> NumberedPorts(const std::vector<MachinePort>& found, SettingsStore* store) {
  std::vector<PortEntry> ports;
  if (store == nullptr) {
    // Without a store there is nothing to remember numbers in, so the ports are numbered 1, 2, 3
    // in the order found.
    for (size_t i = 0; i < found.size(); ++i) ports.push_back(MachinePortEntry(static_cast<int>(i + 1), found[i].name));
    return ports;
  }
  PortMap map(*store);
  // New ports are entered before the loop asks for numbers. A port thus appears under its number
  // in the map and not its place in the search: one mapped to 4 is listed as 4 even when it is
  // found first.
  map.AddNewPorts(found);
  std::set<unsigned> listed;
  for (const auto& port : found) {
    // The insert fails for a number already listed, so two found ports with the same number give
    // one line, that of the first.
    if (const auto number = map.NumberOf(port.path); number && listed.insert(*number).second) {
      ports.push_back(MachinePortEntry(static_cast<int>(*number), port.name));
    }
  }
  // Adds mapped ports that the search did not report. They have no description, so their path
  // serves as the text.
  for (const auto& [number, path] : map.Entries()) {
    // With an error code given, a path that cannot be examined counts as absent and does not
    // throw.
    std::error_code error;
    // A network endpoint is always listed: whether its gateway answers shows only at the opening.
    if (!listed.contains(number) && (IsEndpointText(path) || std::filesystem::exists(path, error))) {
      ports.push_back(MachinePortEntry(static_cast<int>(number), path));
    }
  }
  return ports;
}

QModelIndex NetworkGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // Only Tab and Shift+Tab follow the table's own stops; the arrow keys and the rest move as in
  // any table.
  if (action != MoveNext && action != MovePrevious) return QTableWidget::moveCursor(action, modifiers);
  const QModelIndex current = currentIndex();
  // With no current cell, Tab enters at the first row's address and Shift+Tab goes nowhere.
  if (!current.isValid()) return action == MoveNext ? model()->index(0, kColumnAddress) : QModelIndex();
  // TabStop counts rows from 1 and the model from 0, hence the 1 added here and taken off again
  // below. From model row 2, row 3 is passed in; a stop in row 4 becomes model row 3.
  const std::optional<GridCell> stop = TabStop(current.row() + 1, current.column(), action == MoveNext);
  return stop ? model()->index(stop->row - 1, stop->column) : QModelIndex();
}

void NetworkGrid::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Special keys apply only to the device column, whose cells have no editor. An editor still open
  // elsewhere must keep its keys.
  if (!current.isValid() || current.column() != kColumnDevice || state() == EditingState) {
    QTableWidget::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // These keys would normally begin an edit or press a button; here they open the selection dialog
  // for the row.
  if (!command && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2)) {
    event->accept();
    if (openDevicePicker) openDevicePicker(current.row());
    return;
  }
  const QString text = event->text();
  // Blanks, control characters and shortcuts are no part of a device name search and go on to the
  // table.
  if (!command && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()) {
    event->accept();
    // Keys typed in quick succession on one cell make one look-up, as in a list box.
    if (typedRow_ != current.row() || !lastKey_.isValid() || lastKey_.elapsed() > QApplication::keyboardInputInterval())
      typed_.clear();
    // The look-up gets all the text typed so far: "a" and then a quick "b" search for "ab", while
    // after a long pause or in another row the "b" searches alone.
    typed_ += text;
    typedRow_ = current.row();
    // The clock restarts with every key, so the limit applies to the gap between two keys and not
    // to the whole word.
    lastKey_.start();
    if (typeDevice) typeDevice(current.row(), typed_);
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void PortComboBox::showPopup() {
  // The list is refilled before it opens, so a port plugged in while the dialog is open can be
  // chosen.
  if (beforePopup) beforePopup();
  QComboBox::showPopup();
}

TFormConfigure::TFormConfigure(DeviceNetwork& network, QWidget* parent) : QDialog(parent), network_(network) {
  setObjectName("FormConfigure");
  setWindowTitle("Configurar Dispositivo");
  setModal(true);

  auto* label1 = new QLabel("Porta Serial:", this);
  label1->setObjectName("Label1");
  comboPort_ = new PortComboBox(this);
  comboPort_->setObjectName("ComboPort");
  comboPort_->setEditable(false);
  comboPort_->setMinimumWidth(260);
  auto* label2 = new QLabel(kBaudLabel, this);
  label2->setObjectName("Label2");
  comboBaud_ = new QComboBox(this);
  comboBaud_->setObjectName("ComboBaud");
  for (const char* baud : kBaudRates) comboBaud_->addItem(baud);
  grid_ = new NetworkGrid(this);
  grid_->setObjectName("StringGridDevice");
  labelWarning_ = new QLabel(
      QString::fromUtf8("Atenção!!! Certifique-se que os aparelhos configurados possuem paridade configurável!"), this);
  labelWarning_->setObjectName("LabelWarning");
  labelWarning_->setStyleSheet("color: red; font-weight: bold;");
  labelWarning_->setWordWrap(true);
  labelWarning_->setVisible(false);
  auto* configurar = new QPushButton(QString::fromUtf8("&Avançado"), this);
  configurar->setObjectName("Configurar");
  auto* buttonOK = new QPushButton("&OK", this);
  buttonOK->setObjectName("ButtonOK");
  // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press one
  // while the user works in the table.
  buttonOK->setAutoDefault(false);
  auto* buttonCancel = new QPushButton("&Cancelar", this);
  buttonCancel->setObjectName("ButtonCancel");
  buttonCancel->setAutoDefault(false);
  configurar->setAutoDefault(false);

  auto* top = new QGridLayout;
  top->addWidget(label1, 0, 0);
  top->addWidget(comboPort_, 0, 1);
  top->addWidget(label2, 1, 0);
  top->addWidget(comboBaud_, 1, 1);
  top->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(configurar);
  buttons->addStretch();
  buttons->addWidget(buttonOK);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addWidget(labelWarning_);
  layout->addLayout(buttons);

  // Both dialogs are children of this one and are deleted with it. The advanced dialog works on
  // the same network object, so its changes need no copying back.
  formAdvance_ = new TFormAdvance(network_, this);
  formSelectDevice_ = new TFormSelectDevice(this);
  formAdvance_->afterOK = [this] { UpdateParityWarning(); };
  formSelectDevice_->showHelp = [this] {
    if (showHelp) showHelp();
  };
  // The parity warning follows every apply of the table.
  network_.AfterApply.push_back([this] { UpdateParityWarning(); });

  showMessage = [this](const QString& text, const QString& caption, bool warning) {
    ShowMessage(this, text, warning ? MessageIcon::Warning : MessageIcon::None, caption);
  };
  // The list searched for ahead of time is used once: get() waits for it if necessary and leaves
  // the future invalid, so each later call searches again.
  listPorts = [this] {
    if (!portsAhead_.valid()) return MachineSerialPorts(store_);
    return NumberedPorts(portsAhead_.get(), store_);
  };
  comboPort_->beforePopup = [this] { FillPortList(); };

  connect(buttonOK, &QPushButton::clicked, this, &TFormConfigure::ButtonOKClick);
  connect(buttonCancel, &QPushButton::clicked, this, &TFormConfigure::ButtonCancelClick);
  connect(configurar, &QPushButton::clicked, this, &TFormConfigure::ConfigurarClick);
  // The activated signal comes only from a choice by the user, so filling or selecting from code
  // does not alter the configuration.
  connect(comboPort_, &QComboBox::activated, this, [this](int index) { network_.Config.PortIndex = index; });
  connect(comboBaud_, &QComboBox::activated, this,
          [this](int index) { network_.Config.Baud = comboBaud_->itemText(index).toStdString(); });

  // The translation comes before BuildGrid, which takes its column headings from headings_.
  Language();
  BuildGrid();
  resize(680, 560);
}

void TFormConfigure::Language() {
  static const TranslationTarget kCaptions[] = {
      {"FormConfigure", 101}, {"Label1", 102, ":"}, {"Label2", 103, ":"}, {"ButtonOK", 104},
      {"ButtonCancel", 105},  {"Configurar", 106},  {"LabelWarning", 302}};
  TranslateWindow(this, kCaptions);
  for (int column = 0; column < 4; ++column) {
    headings_[column] = NetworkDialogText(111 + column, headings_[column].toUtf8().constData());
  }
  NetworkConfig& config = network_.Config;
  config.LabelDeclared = NetworkDialogText(115, config.LabelDeclared.c_str()).toStdString();
  config.AddressDeclared = NetworkDialogText(116, config.AddressDeclared.c_str()).toStdString();
  config.NoneText = NetworkDialogText(90, config.NoneText.c_str()).toStdString();
  // The save-error box shows the main window's texts 71 and 70, translated as that window translates them.
  saveError_ = ToQString(MainWindowText(ProgramTranslation(), kTextSaveSettingsError));
  attention_ = ToQString(MainWindowText(ProgramTranslation(), kTextAttention));
}

void TFormConfigure::BuildGrid() {
  grid_->setColumnCount(4);
  grid_->setRowCount(kNetworkRows);
  grid_->setHorizontalHeaderLabels({headings_[0], headings_[1], headings_[2], headings_[3]});
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->horizontalHeader()->setStretchLastSection(false);
  const int widths[] = {64, 92, 191, 260};
  for (int column = 0; column < 4; ++column) grid_->setColumnWidth(column, widths[column]);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setTabKeyNavigation(true);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setItemDelegate(new TrimmedEditorDelegate(grid_));

  showing_ = true;
  for (int row = 0; row < kNetworkRows; ++row) {
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    // Enabled but neither selectable nor editable: the row number is only a label.
    number->setFlags(Qt::ItemIsEnabled);
    number->setBackground(palette().button());
    grid_->setItem(row, kColumnNumber, number);
    for (int column = kColumnAddress; column <= kColumnLabel; ++column) {
      auto* item = new QTableWidgetItem;
      // The type column takes its value from the selection dialog, never from the editor.
      item->setFlags(column == kColumnDevice ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      grid_->setItem(row, column, item);
    }
  }
  showing_ = false;

  // Filling a cell from code sends the same signal as typing, so only changes made while showing_
  // is off count as edits.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!showing_) CellEdited(item->row(), item->column());
  });
  // Moving to another cell is what triggers the check of the one edited last. The flag keeps the
  // check from starting again when it moves the cursor back itself.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
    if (!checking_) CheckLastEdited();
  });
  connect(grid_, &QTableWidget::cellClicked, this, &TFormConfigure::StringGridDeviceClick);
  grid_->openDevicePicker = [this](int row) { OpenDevicePicker(row); };
  grid_->typeDevice = [this](int row, const QString& typed) { TypeDevice(row, typed); };
}

void TFormConfigure::ShowCell(int row, int column) {
  showing_ = true;
  // The signal arrives during setText, so raising the flag around this one call is enough.
  grid_->item(row, column)->setText(ToQString(network_.Config.Cell(column, row + 1)));
  showing_ = false;
}

void TFormConfigure::ShowConfig() {
  // The ports come first because PortIndex is a position in their list.
  FillPortList();
  ShowSettings();
}

void TFormConfigure::ShowSettings() {
  const NetworkConfig& config = network_.Config;
  ShowPortChoice();
  comboBaud_->setCurrentIndex(comboBaud_->findText(ToQString(config.Baud), Qt::MatchExactly));
  for (int row = 0; row < kNetworkRows; ++row) {
    for (int column = kColumnAddress; column <= kColumnLabel; ++column) ShowCell(row, column);
  }
  UpdateParityWarning();
}

void TFormConfigure::FillPortList() {
  // With no listing function the list is empty and no port is shown as chosen.
  network_.Config.SetPorts(listPorts ? listPorts() : std::vector<PortEntry>{});
  const auto& ports = network_.Config.Ports();
  comboPort_->blockSignals(true);
  comboPort_->clear();
  for (const auto& port : ports) comboPort_->addItem(ToQString(port.text));
  comboPort_->blockSignals(false);
  // Clearing the box has lost its selection, so it is set again from the configuration.
  ShowPortChoice();
}

void TFormConfigure::ShowPortChoice() {
  const int index = network_.Config.PortIndex;
  comboPort_->blockSignals(true);
  // An index outside the list shows an empty choice and leaves the configuration's PortIndex as it
  // is.
  comboPort_->setCurrentIndex(index >= 0 && index < comboPort_->count() ? index : -1);
  comboPort_->blockSignals(false);
}

void TFormConfigure::UpdateParityWarning() { labelWarning_->setVisible(network_.Config.ParityWarningVisible()); }

void TFormConfigure::CellEdited(int row, int column) {
  // The device column is written by SetDeviceType, which does its own update and needs no check on
  // leaving.
  if (column != kColumnAddress && column != kColumnLabel) return;
  network_.Config.SetCell(column, row + 1, grid_->item(row, column)->text().toStdString());
  // Remembers the cell for CheckLastEdited. The row is kept counting from 1, so 0 can mean that no
  // edit is waiting.
  lastColumn_ = column;
  lastRow_ = row + 1;
}

bool TFormConfigure::CheckLastEdited() {
  if (lastRow_ == 0) return true;
  const int column = lastColumn_, row = lastRow_;
  // The mark is cleared before anything else happens, so events handled while the message is open
  // do not check the same edit twice.
  lastColumn_ = lastRow_ = 0;
  const std::string message = network_.Config.LeaveCell(column, row);
  // The cell is shown again from the configuration, whether or not the check found a problem, so
  // the table agrees with what is held there.
  ShowCell(row - 1, column);
  if (message.empty()) return true;
  Message(message);
  checking_ = true;
  // Puts the cursor back on the refused cell; the false result tells OK to stop.
  grid_->setCurrentCell(row - 1, column);
  checking_ = false;
  return false;
}

void TFormConfigure::StringGridDeviceClick(int row, int column) {
  if (column == kColumnDevice) OpenDevicePicker(row);
}

void TFormConfigure::OpenDevicePicker(int row) {
  // The dialog opens on the row's present type, and cancelling it leaves the row alone.
  formSelectDevice_->SelectInList(ToQString(network_.Config.Cell(kColumnDevice, row + 1)));
  if (formSelectDevice_->exec() != QDialog::Accepted) return;
  SetDeviceType(row, formSelectDevice_->SelectedDevice().toStdString());
}

void TFormConfigure::TypeDevice(int row, const QString& typed) {
  const std::optional<std::string> type = TypeAheadDeviceType(formSelectDevice_->DeviceTypes(),
                                                              network_.Config.Cell(kColumnDevice, row + 1),
                                                              typed.toStdString());
  // Typed text that matches no device type leaves the cell unchanged.
  if (type) SetDeviceType(row, *type);
}

void TFormConfigure::SetDeviceType(int row, const std::string& type) {
  network_.Config.SetCell(kColumnDevice, row + 1, type);
  ShowCell(row, kColumnDevice);
  // The warning depends on the configuration, so it is worked out again after a type changes.
  UpdateParityWarning();
}

void TFormConfigure::ConfigurarClick() { formAdvance_->exec(); }

void TFormConfigure::Message(const std::string& text, const QString& caption, bool warning) {
  if (showMessage) showMessage(ToQString(text), caption, warning);
}

void TFormConfigure::ButtonOKClick() {
  // An edit still open counts, and so do the rules of the cell it was in.
  if (QWidget* editor = grid_->indexWidget(grid_->currentIndex())) {
    // Both are slots of the view, there to be invoked.
    QMetaObject::invokeMethod(grid_, "commitData", Q_ARG(QWidget*, editor));
    // The commit above reaches CellEdited, which marks the cell for the check below. NoHint closes
    // the editor without opening the next cell.
    QMetaObject::invokeMethod(grid_, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
  }
  // A refused cell has shown its message; nothing is applied and the dialog stays open.
  if (!CheckLastEdited()) return;
  // 1. The table reaches the devices; a row whose address is not a number stops it, and the dialog
  //    stays open so that the row can be put right.
  const ApplyResult applied = network_.Apply(poll_);
  // The widgets are filled again after a failed apply too, so they show what the configuration now
  // holds before the error is reported.
  ShowConfig();
  if (!applied.ok) {
    Message(applied.error);
    // The failed row counts from 1 and the grid from 0, so row 5 puts the cursor in grid row 4.
    grid_->setCurrentCell(applied.failedRow - 1, kColumnAddress);
    return;
  }
  // 2-3. Then the settings are stored; the applied devices stay even when that fails.
  if (store_ != nullptr && !network_.Save(*store_)) Message(saveError_.toStdString(), attention_, true);
  // 4.
  accept();
}

void TFormConfigure::ButtonCancelClick() { reject(); }

void TFormConfigure::reject() {
  // The stored settings and table again, applied: this showing's edits are gone.
  lastColumn_ = lastRow_ = 0;
  // Without a store there is nothing to reload, and the configuration in memory is applied as it
  // stands. The edit mark was cleared above, so a cell left unfinished is not checked on the way
  // out.
  const ApplyResult applied = store_ != nullptr ? network_.LoadStored(*store_, poll_) : network_.Apply(poll_);
  ShowConfig();
  // An error is reported but does not keep the dialog open, unlike on OK.
  if (!applied.ok) Message(applied.error);
  QDialog::reject();
}

void TFormConfigure::showEvent(QShowEvent* event) {
  // Each showing starts from the current configuration and a new port list, filled in before the
  // base class handles the event.
  ShowConfig();
  QDialog::showEvent(event);
}

void TFormConfigure::keyPressEvent(QKeyEvent* event) {
  // Without a help function F1 goes to the base class like any other key.
  if (event->key() == Qt::Key_F1 && showHelp) {
    showHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ostrevia
