// The network configuration dialogs, driven offscreen through their controls found by name.
#include "devices/configure_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <tuple>

#include "app/main_form.h"
#include "base/settings_store.h"
#include "base/translation.h"
#include "devices/advance_dialog.h"
#include "devices/driver_interface.h"
#include "devices/network_config.h"
#include "devices/select_device_dialog.h"
#include "link/port_map.h"
#include "link/serial_link.h"
#include "support/files.h"
#include "support/gui/find_child.h"
#include "support/scoped_env.h"
#include "ui/message_boxes.h"

namespace ostrevia {
namespace {

using fixture::Find;

// The click runs its handlers before it returns. A button that opens a modal dialog therefore
// blocks here until that dialog closes, so the actions for that dialog must be queued with
// WhenShown beforehand.
void Click(QObject* parent, const char* name) {
  if (auto* button = Find<QAbstractButton>(parent, name)) button->click();
}

// A key pressed and released on `target` (the grid, its open cell editor, a list).
void Press(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The events go straight to the target and are handled before the call returns, so the tests do
  // not depend on which window has the keyboard focus.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Runs `act` once the event loop of the next modal dialog runs.
void WhenShown(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }

// Each test gets an empty scratch folder as its configuration folder, a store on the default path,
// and a dialog whose port list and messages are replaced. Messages end up in messages_ instead of
// in boxes that would block the run.
class ConfigureDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDefaultDriverFolders();
    // The environment variable is already set by the configDir_ member when SetUp runs, so the
    // default path is taken with the scratch folder in force.
    store_ = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
    dialog_ = std::make_unique<TFormConfigure>(network_);
    dialog_->SetStore(store_.get());
    // The hook reads ports_ at each call, so a test can change the machine's ports while the
    // dialog is open.
    dialog_->listPorts = [this] { return ports_; };
    dialog_->showMessage = [this](const QString& text, const QString& caption, bool) {
      messages_ << (caption.isEmpty() ? text : caption + ": " + text);
    };
    // The advanced dialog reports into the same list, so a test sees the messages of both in the
    // order they came.
    dialog_->FormAdvance()->showMessage = [this](const QString& text) { messages_ << text; };
    grid_ = Find<QTableWidget>(dialog_.get(), "StringGridDevice");
  }
  void TearDown() override {
    // The dialog goes first because it was handed a plain pointer to the store. The translation is
    // shared by the whole program and is cleared so that the next test starts with the built-in
    // texts.
    dialog_.reset();
    store_.reset();
    ProgramTranslation().Clear();
  }

  // Shows the dialog without blocking; its controls then show the configuration.
  void Show() {
    dialog_->show();
    QApplication::processEvents();
  }
  // Types into a cell as the editor commits it.
  void Type(int row, int column, const QString& text) {
    // Rows count from 1 as in the configuration, while the grid counts from 0; columns are the
    // same in both. Moving here first also leaves the previous cell, which runs that cell's check
    // before the new text is set.
    grid_->setCurrentCell(row - 1, column);
    grid_->item(row - 1, column)->setText(text);
  }
  QString GridText(int row, int column) const { return grid_->item(row - 1, column)->text(); }

  // Saves a table and loads it into the network, as if it came from an earlier session. Rows not
  // listed keep their defaults. It is called before the dialog is shown so that the grid fills
  // from it.
  void StoreTable(std::initializer_list<std::pair<int, NetworkRow>> rows) {
    CommunicationSettings settings;
    for (const auto& [row, content] : rows) settings.Rows[row - 1] = content;
    ASSERT_TRUE(SaveCommunicationSettings(*store_, settings));
    ASSERT_TRUE(network_.LoadStored(*store_).ok);
  }

  // The order of these members matters: folder_ is taken from scratch_, and configDir_ from
  // folder_. Destruction runs in reverse, so the environment is restored before the folder goes.
  fixture::ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  fixture::ScopedEnv configDir_{"OSTREVIA_CONFIG_DIR", folder_.c_str()};
  std::vector<PortEntry> ports_;
  DeviceNetwork network_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<TFormConfigure> dialog_;
  // Owned by the dialog, so it is valid only until TearDown destroys the dialog.
  QTableWidget* grid_ = nullptr;
  QStringList messages_;
};

TEST_F(ConfigureDialog, GridLayout) {
  Show();
  ASSERT_EQ(grid_->rowCount(), 64);
  ASSERT_EQ(grid_->columnCount(), 4);
  const char* headings[] = {"N°", "Endereço", "Dispositivo", "Rótulo"};
  const int widths[] = {64, 92, 191, 260};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(grid_->horizontalHeaderItem(c)->text(), QString::fromUtf8(headings[c]));
    EXPECT_EQ(grid_->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(GridText(1, 0), "1");
  EXPECT_EQ(GridText(64, 0), "64");
  // Flags are read through the zero-based grid row, so 0 here is the row numbered 1.
  EXPECT_FALSE(grid_->item(0, kColumnNumber)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid_->item(0, kColumnDevice)->flags() & Qt::ItemIsEditable);  // chosen, not typed
  EXPECT_TRUE(grid_->item(0, kColumnLabel)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(Find<QLabel>(dialog_.get(), "LabelWarning")->isVisible());
}

TEST_F(ConfigureDialog, PortListFallsBackTo255EntriesAndFollowsTheMachine) {
  Show();
  auto* combo = Find<QComboBox>(dialog_.get(), "ComboPort");
  // No ports are given, so the list offers every number from 1 to 255 and index 11 means COM12.
  ASSERT_EQ(combo->count(), 255);
  EXPECT_EQ(combo->itemText(0), "(COM1)");
  combo->setCurrentIndex(11);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it itself to reach the dialog's handler.
  emit combo->activated(11);
  EXPECT_EQ(network_.Config.PortNumber(), 12);

  ports_ = {MachinePortEntry(3, "USB-RS485 ttyUSB0"), MachinePortEntry(1, "ttyS0")};
  combo->showPopup();  // dropping the list down fills it again
  combo->hidePopup();
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "USB-RS485 ttyUSB0 (COM3)");
  // The stored value is a position in the list, not a port number: position 0 now gives COM3
  // because that entry comes first.
  network_.Config.PortIndex = 0;
  EXPECT_EQ(network_.Config.PortNumber(), 3);
}

// Mapped entries are listed when their device is there; a network endpoint always is.
TEST(ConfigurePortList, ListsMappedDevicesAndNetworkEndpoints) {
  const fixture::ScratchFolder folder;
  SettingsStore store(folder.File("ostrevia.reg"));
  // An ordinary file is enough to stand for a device, because the entry is listed once something
  // exists at its path. The path tied to port 5 is never created, so COM5 is missing from the
  // result.
  const std::string present = folder.File("tty-sim");
  fixture::WriteText(present, "");
  PortMap map(store);
  ASSERT_TRUE(map.Tie(4, present));
  ASSERT_TRUE(map.Tie(5, folder.File("unplugged")));
  ASSERT_TRUE(map.Tie(20, "tcp://127.0.0.1:4001"));
  ASSERT_TRUE(map.Tie(21, "modbus-tcp://gateway.local:502"));
  std::vector<std::string> texts;
  // No machine ports are passed in, so each entry comes from the port map in the store.
  for (const PortEntry& entry : NumberedPorts({}, &store)) texts.push_back(entry.text);
  EXPECT_EQ(texts, (std::vector<std::string>{present + " (COM4)", "tcp://127.0.0.1:4001 (COM20)",
                                             "modbus-tcp://gateway.local:502 (COM21)"}));
}

TEST_F(ConfigureDialog, DuplicateLabelsAndAddressesAreRefused) {
  Show();
  // The editor shows the cell without its blanks.
  grid_->setCurrentCell(0, kColumnLabel);
  // The text is set without leaving the cell, so it still has its blanks when the editor opens,
  // and the trimmed text seen there comes from the editor.
  grid_->item(0, kColumnLabel)->setText("  Forno  ");
  grid_->editItem(grid_->item(0, kColumnLabel));
  auto* editor = grid_->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "Forno");
  // Closes the editor by moving away, so the next steps start without an open edit.
  grid_->setCurrentCell(5, 1);

  Type(1, kColumnLabel, "  Forno  ");
  grid_->setCurrentCell(2, kColumnLabel);  // leaving the cell stores it trimmed
  EXPECT_EQ(GridText(1, kColumnLabel), "Forno");
  EXPECT_TRUE(messages_.isEmpty());

  // The trailing blank shows that labels are compared after trimming: "Forno " equals the "Forno"
  // of row 1. The later cell is emptied and the earlier one keeps its text.
  Type(2, kColumnLabel, "Forno ");
  grid_->setCurrentCell(3, kColumnLabel);
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("Label já declarado")});
  EXPECT_EQ(GridText(2, kColumnLabel), "");
  EXPECT_EQ(network_.Config.Cell(kColumnLabel, 2), "");
  // Rows count from 0 here, so 1 is the second row, although the test had moved on to the fourth.
  EXPECT_EQ(grid_->currentRow(), 1);  // back on the refused cell

  messages_.clear();
  Type(1, kColumnAddress, "5");
  Type(9, kColumnAddress, "5");
  // The check runs on leaving a cell, so the second "5" is refused only by this move.
  grid_->setCurrentCell(0, kColumnLabel);
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("Endereço já declarado")});
  EXPECT_EQ(GridText(9, kColumnAddress), "");
  EXPECT_EQ(GridText(1, kColumnAddress), "5");

  // Two empty labels are no duplicates.
  messages_.clear();
  // A single blank trims to nothing, so it must count as empty just like the text of row 6.
  Type(4, kColumnLabel, " ");
  grid_->setCurrentCell(5, kColumnLabel);
  Type(6, kColumnLabel, "");
  grid_->setCurrentCell(7, kColumnLabel);
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(ConfigureDialog, OkAppliesAndStoresEveryRow) {
  Show();
  Type(1, kColumnAddress, "3");
  // The device column cannot be typed into, so its type is set in the configuration directly.
  network_.Config.SetCell(kColumnDevice, 1, "K740");
  // This cell is never left before OK, so OK itself must take up the pending text and trim it.
  Type(1, kColumnLabel, " Forno ");
  Click(dialog_.get(), "ButtonOK");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("|").toStdString();

  ASSERT_EQ(network_.Devices.Count(), 1u);
  EXPECT_EQ(network_.Devices.At(0).Name, "Forno");
  EXPECT_EQ(network_.Devices.At(0).ChannelCount, 3);
  const std::string key = "Software\\Kova\\Ostrevia\\Settings\\Communication";
  // A new store reads the file again, so these checks do not depend on what the dialog's own store
  // holds.
  SettingsStore reread(SettingsStore::DefaultPath());
  // Empty rows are written too: 3 values for each of 64 rows plus 4 general ones make 196.
  EXPECT_EQ(reread.ValueNames(key).size(), 4u + 3u * 64u);
  EXPECT_EQ(reread.ReadString(key, "Label1"), "Forno");
  EXPECT_EQ(reread.ReadString(key, "Device64"), "");
}

// Rows are applied from the top and the first bad one ends the run. Row 1 becomes a device, row 2
// is reported with its faulty text, and nothing is saved because saving comes after all rows are
// applied.
TEST_F(ConfigureDialog, OkWithABadAddressStopsAndKeepsTheDialogOpen) {
  Show();
  Type(1, kColumnAddress, "1");
  network_.Config.SetCell(kColumnDevice, 1, "K740");
  Type(1, kColumnLabel, "A");
  Type(2, kColumnAddress, "x1");
  network_.Config.SetCell(kColumnDevice, 2, "K740");
  Type(2, kColumnLabel, "B");
  Click(dialog_.get(), "ButtonOK");
  EXPECT_TRUE(dialog_->isVisible());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains("x1"));
  EXPECT_EQ(network_.Devices.Count(), 1u);  // the row before it is applied
  EXPECT_FALSE(SettingsStore(SettingsStore::DefaultPath()).KeyExists("Software\\Kova\\Ostrevia\\Settings\\Communication"));
}

TEST_F(ConfigureDialog, CancelRestoresTheStoredTableAndReappliesIt) {
  StoreTable({{1, {"1", "K740", "Forno"}}, {2, {"2", "Vextrano", "IO"}}});
  Show();
  EXPECT_EQ(GridText(1, kColumnLabel), "Forno");
  Type(1, kColumnLabel, "Estufa");
  Type(2, kColumnAddress, "");
  // Leaves the last edited cell so that the edits are in the configuration before Cancel has to
  // undo them.
  grid_->setCurrentCell(10, 1);
  Click(dialog_.get(), "ButtonCancel");
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);

  EXPECT_EQ(GridText(1, kColumnLabel), "Forno");
  EXPECT_EQ(GridText(2, kColumnAddress), "2");
  // Applied counts from 0, so entry 0 belongs to row 1. The devices are built again as well, so
  // "Estufa" is not left among them.
  EXPECT_EQ(network_.Config.Applied[0], "Forno");
  EXPECT_EQ(network_.Devices.FindByName("Estufa"), nullptr);
  EXPECT_NE(network_.Devices.FindByName("IO"), nullptr);
}

TEST_F(ConfigureDialog, TheDeviceColumnOpensTheSelection) {
  StoreTable({{1, {"1", "", "Forno"}}});
  Show();
  // Queued before the click because the selection is modal and the click returns only once it has
  // closed.
  WhenShown([this] {
    auto* select = dialog_->FormSelectDevice();
    ASSERT_TRUE(select->isVisible());
    auto* panel = Find<QLabel>(select, "PanelSelectedDevice");
    // The cell has no type yet, so the panel shows its placeholder.
    EXPECT_EQ(panel->text(), "Dispositivo");
    auto* list = Find<QListWidget>(select, "ListBoxSelectedDevice");
    const auto found = list->findItems("K74x_LOP", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Calls the list's mouse handler directly, since a choice by mouse must reach the panel before
    // OK takes it.
    select->ListBoxSelectedDeviceMouseDown(found[0]);
    EXPECT_EQ(panel->text(), "K74x_LOP");
    Click(select, "ButtonOK");
  });
  dialog_->StringGridDeviceClick(0, kColumnDevice);
  EXPECT_EQ(GridText(1, kColumnDevice), "K74x_LOP");
  EXPECT_EQ(network_.Config.Cell(kColumnDevice, 1), "K74x_LOP");

  // Cancelling must keep the type chosen a moment ago, not bring back the placeholder.
  WhenShown([this] { Click(dialog_->FormSelectDevice(), "ButtonCancel"); });
  dialog_->StringGridDeviceClick(0, kColumnDevice);
  EXPECT_EQ(GridText(1, kColumnDevice), "K74x_LOP");
}

// A row filled from the keyboard alone: typing opens a cell's editor, Tab takes the edit and moves on
// past the "N°" column, letters choose the type, Enter and F2 open the picker at the cell's type.
TEST_F(ConfigureDialog, TheKeyboardFillsARow) {
  Show();
  grid_->setFocus();
  grid_->setCurrentCell(0, kColumnAddress);
  // Looked up again at each use, because each edit opens an editor of its own.
  auto editor = [this] { return grid_->findChild<QLineEdit*>(); };
  Press(grid_, Qt::Key_3, "3");
  ASSERT_NE(editor(), nullptr);
  Press(editor(), Qt::Key_Tab);
  EXPECT_EQ(network_.Config.Cell(kColumnAddress, 1), "3");
  EXPECT_EQ(grid_->currentColumn(), kColumnDevice);

  // Letters typed in a row add up to a prefix: "m" and then "u" search for "mu", which leads to
  // Murlentrack.
  Press(grid_, Qt::Key_M, "m");
  Press(grid_, Qt::Key_U, "u");
  EXPECT_EQ(network_.Config.Cell(kColumnDevice, 1), "Murlentrack");
  EXPECT_EQ(GridText(1, kColumnDevice), "Murlentrack");
  Press(grid_, Qt::Key_X, "x");  // "mux" is no type: the cell keeps its type
  EXPECT_EQ(network_.Config.Cell(kColumnDevice, 1), "Murlentrack");

  Press(grid_, Qt::Key_Tab);
  EXPECT_EQ(grid_->currentColumn(), kColumnLabel);
  Press(grid_, Qt::Key_F, "F");
  ASSERT_NE(editor(), nullptr);
  Press(editor(), Qt::Key_Tab);
  EXPECT_EQ(network_.Config.Cell(kColumnLabel, 1), "F");
  EXPECT_EQ(grid_->currentRow(), 1);
  EXPECT_EQ(grid_->currentColumn(), kColumnAddress);  // the next row's address, not its "N°"
  // Going back from the address of row 2 skips the "N°" column as well and lands on the label of
  // row 1.
  Press(grid_, Qt::Key_Backtab, {}, Qt::ShiftModifier);
  EXPECT_EQ(grid_->currentRow(), 0);
  EXPECT_EQ(grid_->currentColumn(), kColumnLabel);
  Press(grid_, Qt::Key_Backtab, {}, Qt::ShiftModifier);
  ASSERT_EQ(grid_->currentColumn(), kColumnDevice);

  // F2 opens the picker at the cell's type; Down and Enter take the next one.
  auto* list = Find<QListWidget>(dialog_->FormSelectDevice(), "ListBoxSelectedDevice");
  // If the type is missing, value(0) gives a null item and the row comes out as -1, which the next
  // check catches.
  const int at = list->row(list->findItems("Murlentrack", Qt::MatchExactly).value(0));
  ASSERT_GE(at, 0);
  // Down needs an entry below the current one.
  ASSERT_LT(at + 1, list->count());
  QString current;
  WhenShown([&] {
    // Recorded before Down moves the selection, so it shows where the picker opened.
    current = list->currentItem() ? list->currentItem()->text() : QString();
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_Return);
  });
  Press(grid_, Qt::Key_F2);
  EXPECT_EQ(current, "Murlentrack");
  EXPECT_EQ(GridText(1, kColumnDevice), list->item(at + 1)->text());

  // Enter opens it too; Esc leaves the type as it was.
  bool shown = false;
  WhenShown([&] {
    shown = dialog_->FormSelectDevice()->isVisible();
    Press(list, Qt::Key_Escape);
  });
  Press(grid_, Qt::Key_Return);
  EXPECT_TRUE(shown);
  EXPECT_EQ(GridText(1, kColumnDevice), list->item(at + 1)->text());
}

TEST(SelectDevice, OkTakesTheSelectionOrTheFirstAndWaitsWithAnEmptyList) {
  TFormSelectDevice select;
  select.SetDeviceTypes({"K740", "Murlentrack", "Vextrano"});
  auto* list = Find<QListWidget>(&select, "ListBoxSelectedDevice");

  // The list has no current entry, so OK falls back to the first type.
  WhenShown([&] { Click(&select, "ButtonOK"); });
  ASSERT_EQ(select.exec(), QDialog::Accepted);
  EXPECT_EQ(select.SelectedDevice(), "K740");  // nothing chosen: the first

  list->setCurrentRow(2);
  WhenShown([&] { Click(&select, "ButtonOK"); });
  ASSERT_EQ(select.exec(), QDialog::Accepted);
  EXPECT_EQ(select.SelectedDevice(), "Vextrano");

  select.SetDeviceTypes({});
  bool stayedOpen = false;
  // OK cannot accept an empty list, so the dialog's state is noted between the two clicks. Cancel
  // then ends exec, which would otherwise keep waiting.
  WhenShown([&] {
    Click(&select, "ButtonOK");
    stayedOpen = select.isVisible();
    Click(&select, "ButtonCancel");
  });
  EXPECT_EQ(select.exec(), QDialog::Rejected);
  EXPECT_TRUE(stayedOpen);
  // The earlier choice of Vextrano is gone with the old list, and the placeholder is returned.
  EXPECT_EQ(select.SelectedDevice(), "Dispositivo");
}

TEST_F(ConfigureDialog, ParityFromTheAdvancedDialogShowsTheWarning) {
  StoreTable({{1, {"1", "K740", "Forno"}}});
  Show();
  auto* warning = Find<QLabel>(dialog_.get(), "LabelWarning");
  EXPECT_FALSE(warning->isVisible());
  TFormAdvance* advance = dialog_->FormAdvance();

  auto choose = [&](const char* parityItem) {
    // The action runs inside the dialog opened by the click below, before choose returns, so the
    // captured references are still valid.
    WhenShown([&, parityItem] {
      Click(advance, parityItem);
      Click(advance, "ButtonOK");
    });
    Click(dialog_.get(), "Configurar");
  };
  choose("RadioGroupParityItem2");  // "Par"
  EXPECT_TRUE(warning->isVisible());
  // Parity takes the place of the second stop bit: one parity bit and one stop bit, or none and
  // two, so a character keeps its length. The stop bits follow from the parity, which is why their
  // group is disabled.
  EXPECT_EQ(Link().line.Parity, 2);
  EXPECT_EQ(Link().line.StopBits, 1);
  EXPECT_TRUE(Find<QRadioButton>(advance, "RadioGroupStopItem0")->isChecked());
  EXPECT_FALSE(Find<QGroupBox>(advance, "RadioGroupStop")->isEnabled());

  choose("RadioGroupParityItem0");  // "Nenhuma"
  EXPECT_FALSE(warning->isVisible());
  EXPECT_EQ(Link().line.StopBits, 2);

  // A parity chosen and then cancelled stays chosen.
  WhenShown([&] {
    Click(advance, "RadioGroupParityItem1");
    Click(advance, "ButtonCancel");
  });
  Click(dialog_.get(), "Configurar");
  EXPECT_EQ(network_.Config.Parity, 1);
}

TEST_F(ConfigureDialog, AdvancedOkNeedsIntegers) {
  TFormAdvance* advance = dialog_->FormAdvance();
  int period = 1000;
  // The poll period is held outside the dialog and reached through these two hooks; a local
  // variable stands in for it.
  advance->pollPeriod = [&] { return period; };
  advance->setPollPeriod = [&](int ms, const QString&) { period = ms; };
  bool stayedOpen = false;
  WhenShown([&] {
    EXPECT_EQ(Find<QLineEdit>(advance, "EditTimeout")->text(), "150");
    EXPECT_EQ(Find<QLineEdit>(advance, "EditIntervalo")->text(), "1000");
    Find<QLineEdit>(advance, "EditTimeout")->setText("250");
    // The timeout is valid and the interval is not, so the first OK must report the interval alone
    // and keep the dialog open.
    Find<QLineEdit>(advance, "EditIntervalo")->setText("2 s");
    Click(advance, "ButtonOK");
    stayedOpen = advance->isVisible();
    Find<QLineEdit>(advance, "EditIntervalo")->setText("2000");
    Click(advance, "ButtonOK");
  });
  EXPECT_EQ(advance->exec(), QDialog::Accepted);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(messages_, QStringList{QString::fromUtf8("'2 s' não é um número inteiro válido")});
  EXPECT_EQ(network_.Config.Timeout, 250);
  // The accepted timeout must reach both the configuration and the link in use.
  EXPECT_EQ(Link().line.Timeout, 250);
  EXPECT_EQ(period, 2000);
}

// Left to their own boxes, both dialogs show them through the program's message boxes.
TEST_F(ConfigureDialog, OwnBoxesGoThroughTheProgramsMessageBoxes) {
  ScopedMessageBoxes boxes;
  // A dialog of its own is needed, because SetUp has replaced the message hooks of the fixture's
  // dialog.
  TFormConfigure own(network_);
  // An empty caption falls back to the application's name, and the flag selects the warning icon.
  // The advanced dialog always shows the error icon for its text.
  own.showMessage("Porta inexistente", "", true);
  own.showMessage("Paridade", "Atenção", false);
  own.FormAdvance()->showMessage("'x' não é um número inteiro válido");
  const QString program = QCoreApplication::applicationName();
  ASSERT_EQ(boxes.Boxes().size(), 3);
  const std::tuple<QString, QString, MessageIcon> expected[] = {
      {program, "Porta inexistente", MessageIcon::Warning},
      {"Atenção", "Paridade", MessageIcon::None},
      {program, "'x' não é um número inteiro válido", MessageIcon::Error},
  };
  for (int i = 0; i < 3; ++i) {
    const ScopedMessageBoxes::Box& box = boxes.Boxes()[i];
    EXPECT_EQ(std::tie(box.caption, box.text, box.icon), expected[i]) << i;
    EXPECT_FALSE(box.question);
  }
}

TEST_F(ConfigureDialog, TranslatedTexts) {
  // Every line starts as "x", so a control that reads the wrong line shows "x" instead of a
  // plausible text.
  std::vector<std::string> lines(320, "x");
  lines[101] = "Network";
  lines[102] = "Serial port";
  lines[111] = "No.";
  lines[114] = "Tag";
  lines[115] = "Tag already used";
  lines[302] = "Mind the parity!";
  lines[193] = "Device choice";
  lines[113] = "Device";
  lines[304] = "None";
  // The save-error box: the main window's texts 71 and 70, from lines 260 and 163.
  lines[260] = "Settings not saved";
  lines[163] = "Warning";
  lines[71] = "line 71";
  lines[70] = "line 70";
  fixture::WriteTranslation(folder_ + "/Language.trl", lines);
  ASSERT_TRUE(ProgramTranslation().Load(folder_ + "/Language.trl"));

  DeviceNetwork network;
  // Built after the translation is loaded, since the fixture's dialog was made in SetUp with the
  // built-in texts.
  TFormConfigure translated(network);
  translated.showMessage = [this](const QString& text, const QString&, bool) { messages_ << text; };
  translated.listPorts = [] { return std::vector<PortEntry>{}; };
  translated.show();
  EXPECT_EQ(translated.windowTitle(), "Network");
  // The dialog adds the colon itself; the translation line has none.
  EXPECT_EQ(Find<QLabel>(&translated, "Label1")->text(), "Serial port:");
  EXPECT_EQ(Find<QLabel>(&translated, "LabelWarning")->text(), "Mind the parity!");
  auto* grid = Find<QTableWidget>(&translated, "StringGridDevice");
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "No.");
  EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), "Tag");
  EXPECT_EQ(translated.FormSelectDevice()->windowTitle(), "Device choice");
  EXPECT_EQ(translated.FormSelectDevice()->Placeholder(), "Device");
  EXPECT_EQ(Find<QRadioButton>(translated.FormAdvance(), "RadioGroupParityItem0")->text(), "None");

  grid->setCurrentCell(0, kColumnLabel);
  grid->item(0, kColumnLabel)->setText("A");
  grid->setCurrentCell(1, kColumnLabel);
  grid->item(1, kColumnLabel)->setText("A");
  // Leaving row 2 runs the duplicate check against row 1 and yields the translated message.
  grid->setCurrentCell(2, kColumnLabel);
  EXPECT_EQ(messages_, QStringList{"Tag already used"});

  messages_.clear();
  std::vector<std::string> boxes;
  // Replaced once more to record the caption and the warning flag, which the first hook ignored.
  translated.showMessage = [&](const QString& text, const QString& caption, bool warning) {
    boxes.push_back((caption + ": " + text + (warning ? " (warning)" : "")).toStdString());
  };
  fixture::WriteText(folder_ + "/not-a-folder", "x");  // the store's folder is a file: it cannot be written
  SettingsStore unwritable(folder_ + "/not-a-folder/ostrevia.reg");
  translated.SetStore(&unwritable);
  // Row 1 has only a label, which raises no message of its own, so the failed save is the single
  // box expected.
  Click(&translated, "ButtonOK");
  EXPECT_EQ(boxes, std::vector<std::string>{"Warning: Settings not saved (warning)"});
}

// The main window opens the dialog from its command and tool button, and builds the stored network
// at start-up.
TEST_F(ConfigureDialog, MainWindowOpensItAndAppliesTheStoredNetwork) {
  // Stored before the main window exists, because the window builds its network from the store
  // while starting.
  StoreTable({{1, {"4", "K740_HUM", "Estufa"}}});
  MainFormOptions options;
  options.translationPath = QString::fromStdString(folder_ + "/none.trl");
  options.commandLineFile = QString("");
  TFormMain form(options);
  form.show();
  QApplication::processEvents();
  ASSERT_NE(form.Network(), nullptr);
  ASSERT_EQ(form.Network()->Devices.Count(), 1u);
  EXPECT_EQ(form.Network()->Devices.At(0).Name, "Estufa");
  EXPECT_EQ(form.Network()->Devices.At(0).SlaveAddress, 4);

  for (const char* command : {"ItemDeviceConfigure", "SpeedButtonDeviceConfigure"}) {
    SCOPED_TRACE(command);
    bool shown = false;
    // The dialog is modal here too, so its state is noted and Cancel is queued before the command
    // runs.
    WhenShown([&] {
      shown = form.FormConfigure()->isVisible();
      Click(form.FormConfigure(), "ButtonCancel");
    });
    // The menu command is an action and the tool button is a widget, so the name decides which way
    // it is triggered.
    if (auto* item = form.findChild<QAction*>(command)) {
      item->trigger();
    } else {
      Click(&form, command);
    }
    EXPECT_TRUE(shown);
  }
  form.close();
}

// The stored "Port" is an index into the machine's port list: at start-up it names the port that the
// dialog then shows chosen, and the machine is asked once.
TEST_F(ConfigureDialog, StartUpAppliesTheStoredPortIndexThroughTheMachinesPortList) {
  StoreTable({{1, {"4", "K740_HUM", "Estufa"}}});
  {
    // Loads and saves the whole settings, so that changing the port index keeps the row stored
    // above.
    CommunicationSettings settings = LoadCommunicationSettings(*store_);
    // Index 1 is the second entry of the list given below, so the device must end up on port 7 and
    // not on port 1.
    settings.PortIndex = 1;
    ASSERT_TRUE(SaveCommunicationSettings(*store_, settings));
  }
  MainFormOptions options;
  options.translationPath = QString::fromStdString(folder_ + "/none.trl");
  options.commandLineFile = QString("");
  TFormMain form(options);
  int asked = 0;
  // Set before the window is shown, because the start-up step that needs the port list runs then.
  form.FormConfigure()->listPorts = [&] {
    ++asked;
    return std::vector<PortEntry>{MachinePortEntry(3, "USB-RS485 ttyUSB0"), MachinePortEntry(7, "ttyS0")};
  };
  form.show();
  QApplication::processEvents();
  ASSERT_EQ(form.Network()->Devices.Count(), 1u);
  EXPECT_EQ(form.Network()->Devices.At(0).PortNumber, 7);
  EXPECT_EQ(Find<QComboBox>(form.FormConfigure(), "ComboPort")->currentText(), "ttyS0 (COM7)");
  // The network and the combo box share one answer. Asking twice could give two different lists,
  // and the same index would then name different ports.
  EXPECT_EQ(asked, 1);
  form.close();
}

}  // namespace
}  // namespace ostrevia
