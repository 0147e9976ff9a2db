/*
 * Checks the rows of the network table and turns the configured ones into devices, keyed by label.
 * The apply walks the rows under the network lock, parses each address text, records the label and
 * then updates or creates the device. The recorded labels are what a later removal goes by, so it
 * still finds the devices after the table has been edited. An address that cannot be used ends the
 * walk and is reported with its row number.
 */
#include "devices/network_table.h"

#include <charconv>
#include <limits>
#include <mutex>

#include "base/network_lock.h"

namespace ostrevia {

// Only the exact text "0" marks a row as unused. An address of "00" passes here and is then
// refused by RowAddress, which stops the apply.
bool IsRowConfigured(const NetworkRow& row) {
  return !row.Label.empty() && !row.Address.empty() && row.Address != "0" && !row.Device.empty();
}

std::optional<int64_t> ParseTableInteger(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  bool negative = false;
  // The sign is taken off before the base prefix, so "-$1F" reads as -31. A second sign is
  // refused, since from_chars accepts none for an unsigned value.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // The magnitude is tested besides the signed value because the cast can wrap:
  // 18446744073709551615 becomes -1, which the limits alone would accept. "$FFFFFFFF" is refused
  // too, being above the signed 32-bit maximum.
  if (magnitude > uint64_t{1} << 32 || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

std::string NotAnIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' não é um número inteiro válido";
}

std::string NotARealNumberMessage(std::string_view text) {
  return "'" + std::string(text) + "' não é um valor de ponto flutuante válido";
}

std::optional<uint8_t> RowAddress(const NetworkRow& row, std::string* error) {
  const auto value = ParseTableInteger(row.Address);
  if (!value) {
    if (error) *error = NotAnIntegerMessage(row.Address);
    return std::nullopt;
  }
  // Kept in 8 bits an address above 255 would name another device, and 0 would broadcast.
  if (*value < 1 || *value > 255) {
    if (error) *error = "'" + row.Address + "' não é um endereço válido (1 a 255)";
    return std::nullopt;
  }
  return static_cast<uint8_t>(*value);
}

ApplyResult ApplyNetworkTable(NetworkTable& table, AppliedLabels& applied, DeviceList& devices, uint8_t portNumber,
                              uint16_t baudField) {
  std::lock_guard lock(NetworkLock());
  for (int r = 0; r < kNetworkRows; ++r) {
    NetworkRow& row = table[r];
    // Cleared before the address check, so the row that stops the apply ends without a label,
    // while the rows after it keep those of the previous apply.
    applied[r].clear();
    if (IsRowConfigured(row)) {
      std::string error;
      const auto address = RowAddress(row, &error);
      if (!address) return {false, r + 1, error};
      applied[r] = row.Label;
      const DeviceEntry entry{row.Label, row.Device, row.Device, *address, portNumber, baudField};
      if (Device* device = devices.FindByName(row.Label)) {
        DeviceList::UpdateFromEntry(*device, entry);
      } else {
        devices.CreateFromEntry(entry);
      }
    } else if (row.Label.empty() || row.Device.empty()) {
      // A row with label and type but an empty or "0" address does not get here: it keeps its
      // cells, though nothing is applied for it.
      row = NetworkRow{};
    }
  }
  return {};
}

void RemoveAppliedDevices(AppliedLabels& applied, DeviceList& devices) {
  std::lock_guard lock(NetworkLock());
  for (auto& label : applied) {
    // The label is the key for the removal, so it is cleared only afterwards. A second call finds
    // empty labels and removes nothing.
    if (!label.empty()) devices.RemoveByName(label);
    label.clear();
  }
}

}  // namespace ostrevia
