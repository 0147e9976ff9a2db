#pragma once
// The network table: 64 rows of address ("Endereço"), device type ("Dispositivo") and label ("Rótulo"),
// and the apply that turns its configured rows into the Device objects of DeviceList.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/preferences.h"
#include "devices/device_list.h"

namespace ostrevia {

inline constexpr int kNetworkRows = 64;

// Row r (1..64) at index r - 1; the same rows CommunicationSettings carries.
using NetworkTable = std::array<NetworkRow, kNetworkRows>;
// The label applied for each row, empty for a row that is not configured.
using AppliedLabels = std::array<std::string, kNetworkRows>;

// A row is configured when its label is not empty, its address is neither empty nor "0", and its type
// is not empty.
bool IsRowConfigured(const NetworkRow& row);

// An integer as the table's address texts are converted: optional blanks around it, an optional sign,
// decimal digits, or hexadecimal after "$" or "0x"; nullopt for anything else or a value beyond 32 bits.
std::optional<int64_t> ParseTableInteger(std::string_view text);
// What the program says of a text ParseTableInteger refused.
std::string NotAnIntegerMessage(std::string_view text);
// What the program says of a text refused as a real number.
std::string NotARealNumberMessage(std::string_view text);

// The slave address of a row: 1..255; nullopt (and why, in the program's words) otherwise.
std::optional<uint8_t> RowAddress(const NetworkRow& row, std::string* error);

struct ApplyResult {
  bool ok = true;
  int failedRow = 0;   // 1..64: the row whose address stopped the apply
  std::string error;   // why, for a message box
};

// Applies the rows 1..64 in order to the device list, under the network lock (the caller clears
// PollEnabled first and must not hold the lock). For each row the applied label is reset; a configured
// row's label becomes its applied label and its device is found by label and updated, or created, with
// the given port number and baud field. A row that is not configured and whose label or type is empty
// has its three cells cleared. A configured row whose address is not an integer from 1 to 255 stops
// the apply there: the rows before it stay applied, it and the rows after it are not applied.
// Devices whose labels left the table stay in the list.
// What follows an apply (the pen choosers, the parity warning) is the caller's.
ApplyResult ApplyNetworkTable(NetworkTable& table, AppliedLabels& applied, DeviceList& devices, uint8_t portNumber,
                              uint16_t baudField);

// Destroys the devices of the applied labels and clears the labels (opening a monitoring file, closing
// the main window); under the network lock, taken here.
void RemoveAppliedDevices(AppliedLabels& applied, DeviceList& devices);

}  // namespace ostrevia
