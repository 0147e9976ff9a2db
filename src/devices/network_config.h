#pragma once
// NetworkConfig: what the network configuration dialogs show and edit, kept as a model of its own: the
// port list and choice, the baud text, parity, read time-out and poll period, and the 64-row network
// table with the labels last applied. DeviceNetwork bundles it with the two global lists that the main
// window owns.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/preferences.h"
#include "devices/device_list.h"
#include "devices/network_table.h"

namespace ostrevia {

class SettingsStore;
class uThreadMain;

// One entry of the port list: its text ends in "(COM" n ")".
struct PortEntry {
  int number = 0;
  std::string text;
};

inline constexpr int kFallbackPorts = 255;
// The list shown when the machine reports no serial port: "(COM1)" .. "(COM255)".
std::vector<PortEntry> FallbackPortList();
// A port as the list shows it: its name followed by "(COM" n ")".
PortEntry MachinePortEntry(int number, std::string_view name);
// The port number a list text names: the digits after "(COM" up to the last character, which is
// dropped; 1 when the text holds no "(COM" (or no number there).
int PortNumberOfText(std::string_view text);

inline constexpr const char* kBaudRates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// The label of the baud list in the network dialog.
inline constexpr const char* kBaudLabel = "Baud Rate:";

// The baud list entry whose text equals `text`, as DRVPAR's 16-bit field (115200 arrives as 49664);
// none when no entry is equal (a stored text not in the list, an empty one, a .mon file's "0"). With no
// entry selected the link is not opened: no rate is made up for it.
std::optional<uint16_t> SelectedBaudField(std::string_view text);
// The line added below a failed opening's message when no baud entry is selected: the baud label of
// the network dialog and the stored text, quoted.
std::string NoBaudSelectedLine(std::string_view text, std::string_view baudLabel = kBaudLabel);

// Leading and trailing blanks removed.
std::string TrimBlanks(std::string_view text);

// The grid's columns, as the dialog numbers them.
enum NetworkColumn { kColumnNumber = 0, kColumnAddress = 1, kColumnDevice = 2, kColumnLabel = 3 };

// The cell that Tab (forward) or Shift+Tab (back) moves to from `row`, `column` (row 1..64): the next
// cell of the address, type and label columns, on to the next row; the "N°" column is never a stop.
// None past the last cell or before the first, where the keyboard leaves the grid.
struct GridCell {
  int row;
  int column;
  bool operator==(const GridCell&) const = default;
};
std::optional<GridCell> TabStop(int row, int column, bool forward);

// Typing on a device-type cell, as a list box looks up its items: `typed` is what was typed since the
// keyboard last went quiet. One key (or the same key again and again) goes to the next type after
// `current` that begins with it, round the list; more keys keep `current` while it still begins with
// them, else take the next that does. Letter case is ignored; none when no type begins so.
std::optional<std::string> TypeAheadDeviceType(const std::vector<std::string>& types, std::string_view current,
                                               std::string_view typed);

class NetworkConfig {
 public:
  NetworkConfig();

  // The port list: the machine's ports, or the fallback list when there is none. The choice (an
  // index into the list) is kept.
  void SetPorts(std::vector<PortEntry> machinePorts);
  const std::vector<PortEntry>& Ports() const { return ports_; }
  // The port number of the current choice: read from its text; 1 without a choice.
  int PortNumber() const;
  // The index of the first entry with that number; 1 when none has it (0 for a one-entry list).
  int PortEntryOfNumber(int number) const;

  // The selected baud as DRVPAR's 16-bit field; none when the baud text is no entry of the list.
  std::optional<uint16_t> BaudField() const;

  // The table's cells by grid column (1 address, 2 device type, 3 label) and row (1..64).
  const std::string& Cell(int column, int row) const;
  void SetCell(int column, int row, std::string text);

  // Leaving the cell last edited: an address or label is trimmed and written back; when another row
  // holds the same non-empty text (exactly, letter case included) the cell is emptied and the text
  // of the message to show is returned ("Label já declarado", "Endereço já declarado"); else empty.
  std::string LeaveCell(int column, int row);

  // The parity warning: with a parity, shown unless every row names "Vextrano" or "Vextrano_QC".
  bool ParityWarningVisible() const;

  // Loading the stored settings and back.
  void Load(const CommunicationSettings& settings);
  CommunicationSettings Settings() const;

  int32_t PortIndex = 0;  // the port choice: an index into Ports()
  std::string Baud = "9600";
  int32_t Timeout = 150;     // ms
  int32_t Parity = 0;        // 0 none, 1 odd, 2 even
  int32_t PollPeriod = 1000;  // ms
  NetworkTable Table;
  AppliedLabels Applied;
  // The dialog's messages (translated at start-up).
  std::string LabelDeclared = "Label já declarado";
  std::string AddressDeclared = "Endereço já declarado";
  std::string NoneText = "Nenhum";

 private:
  std::vector<PortEntry> ports_;
};

// The device network as the main window owns it: the configuration, DeviceList and RecorderList.
class DeviceNetwork {
 public:
  NetworkConfig Config;
  DeviceList Devices;
  RecorderList Recorders;

  // Applies the table with the current port number and baud: polling is stopped for it (and restored),
  // the network lock held; then every AfterApply listener runs (the pen choosers refill, the parity
  // warning follows).
  ApplyResult Apply(uThreadMain* poll = nullptr);
  // The stored communication settings and table loaded into the configuration, the serial time-out and
  // parity taken over by the link, and the table applied.
  ApplyResult LoadStored(const SettingsStore& store, uThreadMain* poll = nullptr);
  ApplyResult Load(const CommunicationSettings& settings, uThreadMain* poll = nullptr);
  // Writes "Port", "Baud", "Timeout", "Parity" and the 64 rows; false when the store cannot be written.
  bool Save(SettingsStore& store) const;
  // The time-out, parity and stop bits of the link (read at its next opening), under the network lock.
  void PushLineSettings(bool withStopBits) const;
  // Destroys the devices of the applied labels (program end, a monitoring file replacing the network).
  void RemoveAppliedDevices();

  std::vector<std::function<void()>> AfterApply;
};

}  // namespace ostrevia
