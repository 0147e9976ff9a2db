/*
 * Gives the device commands a common way to read their options, open the serial link and explain
 * what came back. Options are parsed into a DeviceOptions, whose port and speed then go through
 * OpenPort to the link. The link object is shared, so line settings are stored on it before it is
 * opened. The text helpers turn status and exception numbers into words, and functions that can
 * fail return false with the reason in problem.
 */
#include "cli/device_cli.h"

#include <cstdio>
#include <iterator>

#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"
#include "link/port_map.h"
#include "link/serial_link.h"

namespace ostrevia::cli {

bool ParseDeviceOptions(const std::vector<std::string>& args, const std::vector<std::string>& required,
                        DeviceOptions& options, std::string& problem) {
  Options given;
  if (!given.Parse(args, {.valued = {"port", "baud", "address", "type", "timeout"}, .required = required}, problem))
    return false;
  // Stops at the first bad value, so problem names one option even when several are wrong. The
  // caller should not use options after a false return, as some fields may already be set.
  if (!BaudOption(given, options.baudField, problem) || !given.Number("address", 1, 247, options.address, problem) ||
      !given.Number("timeout", 0, 32719, options.timeout, problem, "milliseconds"))
    return false;
  // The current value is passed as the fallback, so an option that was not given keeps what the
  // caller had put there.
  options.port = given.Value("port", options.port);
  options.type = given.Value("type", options.type);
  return true;
}

bool BaudOption(const Options& options, uint16_t& baudField, std::string& problem) {
  uint64_t baud = 0;
  if (!options.NumberIn("baud", {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}, baud, problem)) return false;
  // The cast wraps 115200 to 49664 (115200 - 65536). The other speeds fit in 16 bits and none
  // equals 49664, so the stored value still identifies its speed. The Has test keeps the initial 0
  // of baud from overwriting the caller's value.
  if (options.Has("baud")) baudField = static_cast<uint16_t>(baud);
  return true;
}

bool OpenPort(const std::string& port, uint16_t baudField) {
  const auto number = ParsePortName(port);
  // A name that parses as a port number goes through the port map, and anything else is taken as a
  // device path.
  return number ? DDM_OpenDriver(static_cast<uint8_t>(*number), baudField) : Link().OpenDriverPath(port, baudField);
}

bool OpenDeviceLink(const DeviceOptions& options, std::string& problem) {
  SerialLink& link = Link();
  // Parity, stop bits and time-out have to be on the link before OpenPort, which receives only the
  // port and the speed.
  link.line.Parity = 0;
  link.line.StopBits = StopBitsForParity(0);
  link.line.Timeout = options.timeout;
  const bool opened = OpenPort(options.port, options.baudField);
  if (!opened) problem = "cannot open " + options.port + ": " + link.OpenError();
  return opened;
}

bool KnownDeviceType(const std::string& type, std::string& problem) {
  // On success problem is left untouched. Otherwise the installed types are listed, or their
  // absence is told, so the user can correct the name.
  if (DriverAvailable(type)) return true;
  const std::vector<std::string> types = InstalledDeviceTypes();
  problem = "unknown device type \"" + type + "\"; ";
  if (types.empty()) {
    problem += "no device driver is installed (see ostrevia-cli devices)";
    return false;
  }
  problem += "the known types are";
  for (size_t i = 0; i < types.size(); ++i) problem += (i ? ", " : " ") + types[i];
  return false;
}

std::string StatusMeaning(int status) {
  // The position in the table is the status number, from 0 for a valid reply to 8 for a time-out,
  // so entries must not be reordered.
  static const char* const kMeanings[] = {
      "valid reply",
      "Wrong address (the reply came from another address)",
      "Short reply (too short to hold a CRC, or a read reply carrying no data)",
      "Bad register (a write-register reply naming a register above 255)",
      "Wrong value (a write reply echoing another value)",
      "Exception (the device refused the request with an exception reply)",
      "Bad function (the reply carries another function code)",
      "CRC error (the reply's check sum does not match)",
      "Timeout (no reply, or fewer bytes than the reply needs)",
  };
  if (status == kStatusNoDriver)
    return std::to_string(status) + ": nothing was sent (the device type's driver is missing or describes nothing)";
  // Keeps negative and too large numbers from indexing outside the table; they are shown with
  // their number as "unknown status".
  const bool known = status >= 0 && status < static_cast<int>(std::size(kMeanings));
  return std::to_string(status) + ": " + (known ? kMeanings[status] : "unknown status");
}

std::string ExceptionName(uint8_t code) {
  switch (code) {
    case 1: return "illegal function";
    case 2: return "illegal data address";
    case 3: return "illegal data value";
    case 4: return "server device failure";
    case 5: return "acknowledge";
    case 6: return "server device busy";
    case 8: return "memory parity error";
    case 0x0A: return "gateway path unavailable";
    case 0x0B: return "gateway target device failed to respond";
    default: return "unknown exception";
  }
}

void ExplainStatus(const char* command, int status) {
  if (status == 0) return;
  // A refusal names its exception (the last transaction's, which is the one explained).
  if (status == 5 && CommException != 0) {
    // CommException belongs to the latest transaction, so call this before starting another one. A
    // status 5 without an exception code falls through to the general wording.
    std::fprintf(stderr, "ostrevia-cli %s: status 5: exception %u (%s)\n", command, CommException,
                 ExceptionName(CommException).c_str());
    return;
  }
  std::fprintf(stderr, "ostrevia-cli %s: status %s\n", command, StatusMeaning(status).c_str());
}

}  // namespace ostrevia::cli
