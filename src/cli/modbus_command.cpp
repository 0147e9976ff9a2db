// ostrevia-cli modbus: one Modbus RTU transaction (no retries), or K of them with their times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"
#include "link/modbus_rtu.h"
#include "link/port_map.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage =
    "modbus --port PORT --baud B [--parity none|odd|even] [--timeout MS] --address A --function F --start S "
    "[--count N] [--value V] [--repeat K]   one Modbus RTU transaction on PORT (a path or COM<n>); K timed ones";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "ostrevia-cli modbus: %s\nusage: ostrevia-cli %s\n", problem.c_str(), kUsage);
  return 2;
}

// A whole unsigned number, decimal or 0x-prefixed hexadecimal, within [low, high].
bool ParseNumber(const std::string& text, uint64_t low, uint64_t high, uint64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

int Run(const std::vector<std::string>& args) {
  static const char* const kOptions[] = {"port",  "baud",  "parity", "timeout", "address",
                                         "function", "start", "count", "value", "repeat"};
  std::map<std::string, std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    if (name.rfind("--", 0) != 0) return Usage("unexpected argument \"" + name + "\"");
    name.erase(0, 2);
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.erase(eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Usage("--" + name + " needs a value");
    }
    if (std::find_if(std::begin(kOptions), std::end(kOptions), [&](const char* o) { return name == o; }) ==
        std::end(kOptions))
      return Usage("unknown option --" + name);
    given[name] = value;
  }
  for (const char* required : {"port", "baud", "address", "function", "start"})
    if (!given.count(required)) return Usage(std::string("--") + required + " is required");

  auto number = [&](const char* name, uint64_t low, uint64_t high, uint64_t fallback, uint64_t* out) {
    const auto it = given.find(name);
    if (it == given.end()) {
      *out = fallback;
      return true;
    }
    return ParseNumber(it->second, low, high, out);
  };
  auto outOfRange = [&](const char* name, uint64_t low, uint64_t high) {
    return Usage("--" + std::string(name) + " takes a number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not \"" + given[name] + "\"");
  };

  uint64_t baud = 0, timeout = 0, address = 0, function = 0, start = 0, count = 0, value = 0, repeat = 0;
  static const uint64_t kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  if (!ParseNumber(given["baud"], 0, UINT32_MAX, &baud) || std::find(std::begin(kBauds), std::end(kBauds), baud) ==
                                                               std::end(kBauds))
    return Usage("--baud takes one of 1200 2400 4800 9600 19200 38400 57600 115200, not \"" + given["baud"] + "\"");
  int32_t parity = 0;
  if (given.count("parity")) {
    const std::string& p = given["parity"];
    if (p == "none") parity = 0;
    else if (p == "odd") parity = 1;
    else if (p == "even") parity = 2;
    else return Usage("--parity takes none, odd or even, not \"" + p + "\"");
  }
  if (!number("timeout", 0, 32719, 150, &timeout)) return outOfRange("timeout", 0, 32719);
  if (!number("address", 0, 255, 0, &address)) return outOfRange("address", 0, 255);
  if (!number("function", 0, 255, 0, &function) ||
      (function != 3 && function != 5 && function != 6 && function != 112 && function != 114))
    return Usage("--function takes 3, 5, 6, 112 or 114, not \"" + given["function"] + "\"");
  const uint64_t maxStart = function == 114 ? UINT32_MAX : 65535;
  if (!number("start", 0, maxStart, 0, &start)) return outOfRange("start", 0, maxStart);
  const bool reads = function == 3 || function == 114;
  const uint64_t maxCount = function == 3 ? 125 : 2048;
  if (reads && !number("count", 1, maxCount, 1, &count)) return outOfRange("count", 1, maxCount);
  const bool writes = function == 5 || function == 6;
  if (writes && !given.count("value")) return Usage("--value is required for function " + std::to_string(function));
  if (writes && !number("value", 0, 65535, 0, &value)) return outOfRange("value", 0, 65535);
  if (!number("repeat", 1, 1000000, 1, &repeat)) return outOfRange("repeat", 1, 1000000);

  SerialLink& link = Link();
  link.line.Parity = parity;
  link.line.StopBits = StopBitsForParity(parity);
  link.line.Timeout = static_cast<int32_t>(timeout);
  const std::string& port = given["port"];
  const uint16_t baudField = static_cast<uint16_t>(baud);  // 115200 travels truncated, as the settings keep it
  const auto portNumber = ParsePortName(port);
  const bool opened = portNumber ? DDM_OpenDriver(static_cast<uint8_t>(*portNumber), baudField)
                                 : link.OpenDriverPath(port, baudField);
  if (!opened) {
    std::fprintf(stderr, "ostrevia-cli modbus: cannot open %s: %s\n", port.c_str(), link.OpenError().c_str());
    return 2;
  }

  const size_t words = function == 112 ? 1 : reads ? count : 0;
  std::vector<uint16_t> dest(std::max<size_t>(words, 1));
  std::vector<double> times;
  int16_t status = 0;
  for (uint64_t i = 0; i < repeat; ++i) {
    CmdPar = CMDPAR{};
    CmdPar.Address = static_cast<uint8_t>(address);
    CmdPar.Function = static_cast<uint16_t>(function);
    CmdPar.Start = static_cast<uint32_t>(start);
    CmdPar.Count = static_cast<uint32_t>(count);
    CmdPar.Value = static_cast<uint16_t>(value);
    CmdPar.Dest = dest.data();
    const auto began = std::chrono::steady_clock::now();
    writes ? WriteWords() : ReadWords();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    status = CommStatus;
    std::printf("status %d\n", status);
    if (status == 0 && words > 0) {
      for (size_t w = 0; w < words; ++w) std::printf(w ? " %u" : "%u", dest[w]);
      std::printf("\n");
    }
  }
  if (given.count("repeat")) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("time ms: min %.3f median %.3f max %.3f\n", times.front(), median, times.back());
  }
  DDM_CloseDriver();
  return status == 0 ? 0 : 1;
}

const CliCommand kModbus{"modbus", kUsage, Run};
const RegisterCommand kRegister(kModbus);

}  // namespace
}  // namespace ostrevia::cli
