// ostrevia-cli modbus: one Modbus RTU transaction (no retries), or K of them with their times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/device_cli.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage =
    "modbus --port PORT --baud B [--parity none|odd|even] [--timeout MS] --address A --function F --start S "
    "[--count N] [--value V] [--repeat K]   one Modbus RTU transaction on PORT (a path or COM<n>); K timed ones";

int Usage(const std::string& problem) { return UsageError("modbus", kUsage, problem); }

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args,
                   {.valued = {"port", "baud", "parity", "timeout", "address", "function", "start", "count", "value",
                               "repeat"},
                    .required = {"port", "baud", "address", "function", "start"},
                    .hexNumbers = true},
                   problem))
    return Usage(problem);

  uint16_t baudField = 0;
  size_t parity = 0;  // none, odd, even: the settings' parity numbers
  uint64_t timeout = 150, address = 0, function = 0, start = 0, count = 0, value = 0, repeat = 1;
  if (!BaudOption(given, baudField, problem) || !given.Choice("parity", {"none", "odd", "even"}, parity, problem) ||
      !given.Number("timeout", 0, 32719, timeout, problem, "milliseconds") ||
      !given.Number("address", 0, 255, address, problem) ||
      !given.NumberIn("function", {3, 5, 6, 112, 114}, function, problem))
    return Usage(problem);
  const uint64_t maxStart = function == 114 ? UINT32_MAX : 65535;
  if (!given.Number("start", 0, maxStart, start, problem)) return Usage(problem);
  const bool reads = function == 3 || function == 114;
  const uint64_t maxCount = function == 3 ? 125 : 2048;
  if (reads) {
    count = 1;
    if (!given.Number("count", 1, maxCount, count, problem)) return Usage(problem);
  }
  const bool writes = function == 5 || function == 6;
  if (writes && !given.Has("value")) return Usage("--value is required for function " + std::to_string(function));
  if (writes && !given.Number("value", 0, 65535, value, problem)) return Usage(problem);
  if (!given.Number("repeat", 1, 1000000, repeat, problem)) return Usage(problem);

  SerialLink& link = Link();
  link.line.Parity = static_cast<int32_t>(parity);
  link.line.StopBits = StopBitsForParity(link.line.Parity);
  link.line.Timeout = static_cast<int32_t>(timeout);
  const std::string port = given.Value("port");
  if (!OpenPort(port, baudField)) {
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
  if (given.Has("repeat")) {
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
