#include "cli/device_cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "link/port_map.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

bool ParseNumber(const std::string& text, uint64_t low, uint64_t high, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

bool ParseDeviceOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                        const std::vector<std::string>& required, DeviceOptions& options, std::string& problem) {
  std::map<std::string, std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    if (!name.starts_with("--")) {
      problem = "unexpected argument \"" + name + "\"";
      return false;
    }
    name.erase(0, 2);
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.erase(eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      problem = "--" + name + " needs a value";
      return false;
    }
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      problem = "unknown option --" + name;
      return false;
    }
    given[name] = value;
  }
  for (const auto& name : required) {
    if (!given.count(name)) {
      problem = "--" + name + " is required";
      return false;
    }
  }
  uint64_t number = 0;
  if (given.count("baud")) {
    static const uint64_t kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (!ParseNumber(given["baud"], 1, 115200, number) ||
        std::find(std::begin(kBauds), std::end(kBauds), number) == std::end(kBauds)) {
      problem = "--baud takes one of 1200 2400 4800 9600 19200 38400 57600 115200, not \"" + given["baud"] + "\"";
      return false;
    }
    options.baudField = static_cast<uint16_t>(number);
  }
  if (given.count("address")) {
    if (!ParseNumber(given["address"], 1, 247, number)) {
      problem = "--address takes a number from 1 to 247, not \"" + given["address"] + "\"";
      return false;
    }
    options.address = static_cast<uint8_t>(number);
  }
  if (given.count("timeout")) {
    if (!ParseNumber(given["timeout"], 0, 32719, number)) {
      problem = "--timeout takes a number of milliseconds from 0 to 32719, not \"" + given["timeout"] + "\"";
      return false;
    }
    options.timeout = static_cast<int32_t>(number);
  }
  if (given.count("port")) options.port = given["port"];
  if (given.count("type")) options.type = given["type"];
  return true;
}

bool OpenDeviceLink(const DeviceOptions& options, std::string& problem) {
  SerialLink& link = Link();
  link.line.Parity = 0;
  link.line.StopBits = StopBitsForParity(0);
  link.line.Timeout = options.timeout;
  const auto portNumber = ParsePortName(options.port);
  const bool opened = portNumber ? DDM_OpenDriver(static_cast<uint8_t>(*portNumber), options.baudField)
                                 : link.OpenDriverPath(options.port, options.baudField);
  if (!opened) problem = "cannot open " + options.port + ": " + link.OpenError();
  return opened;
}

}  // namespace ostrevia::cli
