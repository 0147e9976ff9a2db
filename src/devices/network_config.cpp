/*
 * Turns the texts and choices of the network dialogs into the numbers that the device list and the
 * serial link work with. A load copies stored settings into the configuration, hands time-out and
 * parity to the link, then applies the table with the port number and baud field derived from the
 * selected texts at that moment. The network lock is taken separately by the line-settings push
 * and by the table apply, so a caller must not hold it. The free functions at the top hold the
 * text and grid rules and touch no shared state.
 */
#include "devices/network_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "base/network_lock.h"
#include "devices/poll_threads.h"
#include "base/settings_store.h"
#include "link/serial_link.h"

namespace ostrevia {

std::vector<PortEntry> FallbackPortList() {
  std::vector<PortEntry> ports;
  ports.reserve(kFallbackPorts);
  for (int n = 1; n <= kFallbackPorts; ++n) ports.push_back({n, "(COM" + std::to_string(n) + ")"});
  return ports;
}

PortEntry MachinePortEntry(int number, std::string_view name) {
  std::string text(name);
  if (!text.empty()) text += ' ';
  return {number, text + "(COM" + std::to_string(number) + ")"};
}

// Parses a list text back into its number: in "(COM12)" the digits start 4 characters after the
// bracket and run for 7 - 4 - 1 = 2 characters. The size test keeps that length from going below
// zero when the text ends right after "(COM".
int PortNumberOfText(std::string_view text) {
  const auto at = text.find("(COM");
  if (at == std::string_view::npos || text.size() < at + 5) return 1;
  const std::string_view digits = text.substr(at + 4, text.size() - (at + 4) - 1);
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The digits must be used up completely, so "(COM3) x", an empty "(COM)" and a number too large
  // for an int each give 1.
  if (error != std::errc() || end != digits.data() + digits.size()) return 1;
  return number;
}

std::optional<uint16_t> SelectedBaudField(std::string_view text) {
  for (const char* entry : kBaudRates) {
    // The match is on the exact text, so stoul only sees entries of the constant list and cannot
    // throw on what a user or a stored file supplied.
    if (text == entry) return static_cast<uint16_t>(std::stoul(entry));
  }
  return std::nullopt;
}

std::string NoBaudSelectedLine(std::string_view text, std::string_view baudLabel) {
  return std::string(baudLabel) + " \"" + std::string(text) + "\"";
}

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // A text of blanks alone has no first character to keep; without this return, substr would throw
  // on npos.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::optional<GridCell> TabStop(int row, int column, bool forward) {
  // The stops in reading order: (row - 1) * 3 + (column - 1); the "N°" column counts as before the row.
  int stop = (row - 1) * 3 + std::clamp(column, int{kColumnAddress}, int{kColumnLabel}) - kColumnAddress;
  // From "N°" of row 2 the clamped column gives stop 3. Forward, 3 - 1 + 1 = 3 is that row's
  // address; back, 3 - 1 = 2 is the label of row 1.
  if (column < kColumnAddress && forward) --stop;  // from "N°", Tab goes to the same row's address
  stop += forward ? 1 : -1;
  // Stops run from 0 to 191, so Tab on the last label gives 192 and Shift+Tab on the first address
  // gives -1; neither is a cell.
  if (stop < 0 || stop >= kNetworkRows * 3) return std::nullopt;
  return GridCell{stop / 3 + 1, stop % 3 + kColumnAddress};
}

namespace {

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts are needed because tolower is undefined for negative values, which accented
    // letters can have in a signed char.
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> TypeAheadDeviceType(const std::vector<std::string>& types, std::string_view current,
                                               std::string_view typed) {
  if (types.empty() || typed.empty()) return std::nullopt;
  // The same key again and again steps through the types that begin with it.
  const bool sameKey = typed.find_first_not_of(typed.front()) == std::string_view::npos;
  // A single key counts as a repeated one, so "v" and "vvv" both look for "v" and start one past
  // the current type.
  const std::string_view prefix = sameKey ? typed.substr(0, 1) : typed;
  const auto found = std::find(types.begin(), types.end(), current);
  // An unknown current type is treated as the last entry, so the search starts one after it and
  // wraps to the first type.
  const size_t at = found == types.end() ? types.size() - 1 : static_cast<size_t>(found - types.begin());
  // A new look-up starts after the current type; a longer one may keep it.
  const size_t start = sameKey || found == types.end() ? at + 1 : at;
  // One full round visits each type once. With a repeated key the current type comes last, so it
  // is found again when no other type begins with that key.
  for (size_t i = 0; i < types.size(); ++i) {
    const std::string& type = types[(start + i) % types.size()];
    if (BeginsWithIgnoringCase(type, prefix)) return type;
  }
  return std::nullopt;
}

// Starting with the fallback list, and returning to it in SetPorts when nothing usable remains,
// keeps the port list from ever being empty.
NetworkConfig::NetworkConfig() : ports_(FallbackPortList()) {}

void NetworkConfig::SetPorts(std::vector<PortEntry> machinePorts) {
  // Entries outside 1 to 255 are dropped because Apply passes the port number on in 8 bits.
  std::erase_if(machinePorts, [](const PortEntry& entry) { return entry.number < 1 || entry.number > 255; });
  ports_ = machinePorts.empty() ? FallbackPortList() : std::move(machinePorts);
}

int NetworkConfig::PortNumber() const {
  // The choice survives a change of list and may then lie past its end. The test for a negative
  // index must come before the cast, which would make it a huge number.
  if (PortIndex < 0 || static_cast<size_t>(PortIndex) >= ports_.size()) return 1;
  return PortNumberOfText(ports_[PortIndex].text);
}

int NetworkConfig::PortEntryOfNumber(int number) const {
  for (size_t i = 0; i < ports_.size(); ++i) {
    if (PortNumberOfText(ports_[i].text) == number) return static_cast<int>(i);
  }
  // Not in the list: the second entry, as the stored files expect; a one-entry list has only the first.
  return ports_.size() > 1 ? 1 : 0;
}

std::optional<uint16_t> NetworkConfig::BaudField() const { return SelectedBaudField(Baud); }

// Returns a reference, so a cell that does not exist yields a static empty string that outlives
// the call. A reference to a real cell shows later edits of that cell.
const std::string& NetworkConfig::Cell(int column, int row) const {
  static const std::string kEmpty;
  if (row < 1 || row > kNetworkRows) return kEmpty;
  const NetworkRow& r = Table[row - 1];
  switch (column) {
    case kColumnAddress: return r.Address;
    case kColumnDevice: return r.Device;
    case kColumnLabel: return r.Label;
    default: return kEmpty;
  }
}

void NetworkConfig::SetCell(int column, int row, std::string text) {
  if (row < 1 || row > kNetworkRows) return;
  NetworkRow& r = Table[row - 1];
  switch (column) {
    case kColumnAddress: r.Address = std::move(text); break;
    case kColumnDevice: r.Device = std::move(text); break;
    case kColumnLabel: r.Label = std::move(text); break;
    default: break;
  }
}

std::string NetworkConfig::LeaveCell(int column, int row) {
  if (column != kColumnAddress && column != kColumnLabel) return {};
  if (row < 1 || row > kNetworkRows) return {};
  const std::string text = TrimBlanks(Cell(column, row));
  // The trimmed text is stored before the comparison, so " 5 " becomes "5" and matches a "5" in
  // another row. Only the cell just left is emptied then; the other row keeps its text.
  SetCell(column, row, text);
  // Empty cells are exempt, otherwise two unused rows would count as duplicates.
  if (text.empty()) return {};
  for (int other = 1; other <= kNetworkRows; ++other) {
    if (other != row && Cell(column, other) == text) {
      SetCell(column, row, {});
      return column == kColumnLabel ? LabelDeclared : AddressDeclared;
    }
  }
  return {};
}

bool NetworkConfig::ParityWarningVisible() const {
  if (Parity == 0) return false;
  // Unused rows count as well: their empty device type is neither name, so one such row is enough
  // to show the warning.
  return std::any_of(Table.begin(), Table.end(),
                     [](const NetworkRow& row) { return row.Device != "Vextrano" && row.Device != "Vextrano_QC"; });
}

// The poll period and the applied labels are not part of the stored settings and stay as they are;
// the labels change with the next apply.
void NetworkConfig::Load(const CommunicationSettings& settings) {
  PortIndex = settings.PortIndex;
  Baud = settings.Baud;
  Timeout = settings.Timeout;
  Parity = settings.Parity;
  Table = settings.Rows;
}

CommunicationSettings NetworkConfig::Settings() const {
  CommunicationSettings settings;
  settings.PortIndex = PortIndex;
  settings.Baud = Baud;
  settings.Timeout = Timeout;
  settings.Parity = Parity;
  settings.Rows = Table;
  return settings;
}

ApplyResult DeviceNetwork::Apply(uThreadMain* poll) {
  // Polling pauses while the list changes; the lock waits for a poll step that is running.
  const bool polling = poll != nullptr && poll->GetPollEnabled();
  // The flag must be cleared before the apply takes the lock: the poll loop checks it again under
  // the lock, so no new step slips in between.
  if (poll != nullptr) poll->SetPollEnabled(false);
  // Without a selected baud entry the devices get a baud field of 0.
  const ApplyResult result =
      ApplyNetworkTable(Config.Table, Config.Applied, Devices, static_cast<uint8_t>(Config.PortNumber()),
                         Config.BaudField().value_or(0));
  if (poll != nullptr) poll->SetPollEnabled(polling);
  // Listeners run after the lock is released, and also after a failed apply, because the rows
  // before the failing one may already have changed devices.
  for (const auto& listener : AfterApply) {
    if (listener) listener();
  }
  return result;
}

ApplyResult DeviceNetwork::Load(const CommunicationSettings& settings, uThreadMain* poll) {
  Config.Load(settings);
  // This takes and releases the network lock before Apply locks it again. The link's stop bits are
  // left as they are here.
  PushLineSettings(false);
  return Apply(poll);
}

ApplyResult DeviceNetwork::LoadStored(const SettingsStore& store, uThreadMain* poll) {
  return Load(LoadCommunicationSettings(store), poll);
}

bool DeviceNetwork::Save(SettingsStore& store) const { return SaveCommunicationSettings(store, Config.Settings()); }

void DeviceNetwork::PushLineSettings(bool withStopBits) const {
  std::lock_guard lock(NetworkLock());
  LineSettings& line = Link().line;
  line.Timeout = Config.Timeout;
  line.Parity = Config.Parity;
  if (withStopBits) line.StopBits = StopBitsForParity(Config.Parity);
}

// The namespace prefix is required: inside the class the plain name would find this method instead
// of the free function.
void DeviceNetwork::RemoveAppliedDevices() { ostrevia::RemoveAppliedDevices(Config.Applied, Devices); }

}  // namespace ostrevia
