#pragma once
// What the device commands (read, logger-info) share: their options and opening the link.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ostrevia::cli {

struct DeviceOptions {
  std::string port;  // "COM n" of the port map, or a device path
  uint16_t baudField = 0;  // as the settings keep it: 115200 truncated to 16 bits
  int32_t timeout = 150;
  uint8_t address = 0;
  std::string type;
};

// Parses "--name value" or "--name=value" for the names allowed; false (and why) otherwise.
bool ParseDeviceOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                        const std::vector<std::string>& required, DeviceOptions& options, std::string& problem);

// Opens the link on options.port; false (and why) when it cannot be opened.
bool OpenDeviceLink(const DeviceOptions& options, std::string& problem);

}  // namespace ostrevia::cli
