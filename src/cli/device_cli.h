#pragma once
// What the device commands (read, logger-info, modbus, collect) share: their options and opening the link.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

namespace ostrevia::cli {

struct DeviceOptions {
  std::string port;  // "COM n" of the port map, or a device path
  uint16_t baudField = 0;  // as the settings keep it: 115200 truncated to 16 bits
  int32_t timeout = 150;
  uint8_t address = 0;
  std::string type;
};

// Parses --port, --baud, --address (1 to 247), --type and --timeout, of which `required` must be
// given; false (and why) otherwise.
bool ParseDeviceOptions(const std::vector<std::string>& args, const std::vector<std::string>& required,
                        DeviceOptions& options, std::string& problem);

// --baud, one of the line speeds, as the settings keep it (115200 truncated to 16 bits); baudField is
// left as it is when --baud was not given.
bool BaudOption(const Options& options, uint16_t& baudField, std::string& problem);

// Opens the link on a port name of the port map ("COM n") or a device path; false when it cannot be
// opened (the link says why).
bool OpenPort(const std::string& port, uint16_t baudField);

// Opens the link on options.port, no parity, with options.timeout; false (and why) when it cannot be opened.
bool OpenDeviceLink(const DeviceOptions& options, std::string& problem);

// False (and why, naming the installed types) when `type` has no driver.
bool KnownDeviceType(const std::string& type, std::string& problem);

// A transaction status for people: "8: Timeout (no reply, or fewer bytes than the reply needs)".
std::string StatusMeaning(int status);
// The standard name of a Modbus exception code: "illegal data address".
std::string ExceptionName(uint8_t code);
// "ostrevia-cli COMMAND: status N: meaning" on stderr, beside the "status N" a command prints; for a
// refusal "status 5: exception 2 (illegal data address)"; nothing for status 0.
void ExplainStatus(const char* command, int status);

}  // namespace ostrevia::cli
