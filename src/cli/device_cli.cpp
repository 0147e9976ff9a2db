#include "cli/device_cli.h"

#include "link/port_map.h"
#include "link/serial_link.h"

namespace ostrevia::cli {

bool ParseDeviceOptions(const std::vector<std::string>& args, const std::vector<std::string>& required,
                        DeviceOptions& options, std::string& problem) {
  Options given;
  if (!given.Parse(args, {.valued = {"port", "baud", "address", "type", "timeout"}, .required = required}, problem))
    return false;
  if (!BaudOption(given, options.baudField, problem) || !given.Number("address", 1, 247, options.address, problem) ||
      !given.Number("timeout", 0, 32719, options.timeout, problem, "milliseconds"))
    return false;
  options.port = given.Value("port", options.port);
  options.type = given.Value("type", options.type);
  return true;
}

bool BaudOption(const Options& options, uint16_t& baudField, std::string& problem) {
  uint64_t baud = 0;
  if (!options.NumberIn("baud", {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}, baud, problem)) return false;
  if (options.Has("baud")) baudField = static_cast<uint16_t>(baud);
  return true;
}

bool OpenPort(const std::string& port, uint16_t baudField) {
  const auto number = ParsePortName(port);
  return number ? DDM_OpenDriver(static_cast<uint8_t>(*number), baudField) : Link().OpenDriverPath(port, baudField);
}

bool OpenDeviceLink(const DeviceOptions& options, std::string& problem) {
  SerialLink& link = Link();
  link.line.Parity = 0;
  link.line.StopBits = StopBitsForParity(0);
  link.line.Timeout = options.timeout;
  const bool opened = OpenPort(options.port, options.baudField);
  if (!opened) problem = "cannot open " + options.port + ": " + link.OpenError();
  return opened;
}

}  // namespace ostrevia::cli
