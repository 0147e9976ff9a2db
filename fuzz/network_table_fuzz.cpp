// Bytes as the cells of a stored network table (a settings file or a monitoring set-up carries them):
// the apply and the address conversion take any text without fault, and only addresses 1..255 apply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/driver_interface.h"
#include "devices/network_config.h"
#include "devices/network_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool noDrivers = [] {
    ostrevia::SetDriverFolders({});  // type names reach no library: only the table rules run
    return true;
  }();
  (void)noDrivers;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ostrevia::NetworkTable table;
  // Cells separated by "|", three per row.
  size_t cell = 0, start = 0;
  for (size_t i = 0; i <= bytes.size() && cell < 3 * ostrevia::kNetworkRows; ++i) {
    if (i == bytes.size() || bytes[i] == '|') {
      const std::string text(bytes.substr(start, i - start));
      auto& row = table[cell / 3];
      (cell % 3 == 0 ? row.Address : cell % 3 == 1 ? row.Device : row.Label) = text;
      ++cell;
      start = i + 1;
    }
  }
  ostrevia::ParseTableInteger(bytes);
  ostrevia::PortNumberOfText(bytes);
  ostrevia::AppliedLabels applied;
  ostrevia::DeviceList devices;
  const auto result = ostrevia::ApplyNetworkTable(table, applied, devices, 1, 9600);
  for (size_t i = 0; i < devices.Count(); ++i) {
    if (devices.At(i).SlaveAddress == 0 || devices.At(i).ChannelCount != 0) std::abort();
  }
  (void)result;
  return 0;
}
