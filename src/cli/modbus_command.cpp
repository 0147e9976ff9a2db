// ostrevia-cli modbus: one Modbus RTU transaction (no retries), or K of them with their times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "cli/command.h"
#include "cli/device_cli.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

// Sends raw Modbus requests built from the command line and prints the status, and any words read,
// of each one. Run checks the options against the limits of the chosen function, sets up the
// shared serial link and opens the port. It then fills the global CmdPar for each transaction and
// calls the link's read or write routine, which leaves its result in the global CommStatus and the
// words in the buffer CmdPar points to. Failed transactions do not stop a repeated run; they only
// decide the exit status.
constexpr const char* kUsage =
    "modbus --port PORT --baud B --address A --function F --start S [--count N] [--value V] [--parity P] "
    "[--timeout MS] [--repeat K]";
constexpr const char* kPurpose = "one Modbus RTU transaction on a serial port, or K timed ones";
constexpr const char* kHelp =
    R"HELP(Sends one request built from the options and reads its reply, with no retry, as every
caller of the program's link does: the adapter's echo of the request is discarded and the
reply is checked. Prints "status N" (0 valid; 1 to 8 below), then, for a valid read, the
words read in decimal on one line. With --repeat, K transactions one after another and then
"time ms: min M median M max M" over their times. A status other than 0 is explained on
standard error ("status 8: Timeout ..."; a refusal with its exception: "status 5: exception 2
(illegal data address)"). A reply that cannot be told from another request's (a late one) is
never taken: see docs/formats.md.

Options:
  --port PORT       a device path (/dev/ttyUSB0) or a port number COM1 .. COM255 of the
                    port map (see ostrevia-cli ports)
  --baud B          1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
  --address A       the device's address, 0 to 255
  --function F      3 read holding registers, 5 write single coil, 6 write single register,
                    112 read one word of a logger's calibration area, 114 read a block of a
                    logger's acquisition memory
  --start S         the register (3, 5, 6), the calibration word (112), or the first word of
                    acquisition memory, 0 to 4294967295 (114)
  --count N         words to read: 1 to 125 for function 3, 1 to 2048 for 114 (default 1)
  --value V         the value to write, 0 to 65535, required for 5 and 6; function 5
                    switches on with 0xFF00 and off with 0
  --parity P        none (two stop bits, the default), odd or even (one stop bit)
  --timeout MS      the read time-out's own part in milliseconds, 0 to 32719 (default 150)
  --repeat K        K transactions, 1 to 1000000, and their times
  -h, --help        show this help and exit
Numbers may also be written in hexadecimal with 0x.

Status codes:
  0   valid reply; data stored
  1   the reply came from another address
  2   a reply too short to hold a CRC, or a read reply carrying no data or fewer
      words than asked
  3   a write-register reply naming a register above 255
  4   a write reply echoing another value
  5   an exception reply: the device refused the request
  6   a reply with another function code
  7   CRC mismatch, or a reply that cannot be told from another request's
  8   time-out: no reply, the request's echo alone, or fewer bytes than the reply length

Exit status:
  0   every transaction ended with status 0
  1   at least one transaction ended with another status
  2   the command line is wrong, or the port cannot be opened

Examples:
  ostrevia-cli modbus --port COM3 --baud 19200 --address 1 --function 3 --start 0x10 --count 3
)HELP";

int Usage(const std::string& problem) { return UsageError("modbus", kUsage, problem); }

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  // Listing the required options here leaves only those that depend on the function, such as
  // --value, to be checked by hand below.
  if (!given.Parse(args,
                   {.valued = {"port", "baud", "parity", "timeout", "address", "function", "start", "count", "value",
                               "repeat"},
                    .required = {"port", "baud", "address", "function", "start"},
                    .hexNumbers = true},
                   problem))
    return Usage(problem);

  uint16_t baudField = 0;
  size_t parity = 0;  // none, odd, even: the settings' parity numbers
  // The initial values are the defaults of options that are left out: 150 ms of time-out and one
  // transaction.
  uint64_t timeout = 150, address = 0, function = 0, start = 0, count = 0, value = 0, repeat = 1;
  // The checks run in order and stop at the first failure, so problem describes that one. The
  // function has to be known before the limits of start, count and value can be chosen.
  if (!BaudOption(given, baudField, problem) || !given.Choice("parity", {"none", "odd", "even"}, parity, problem) ||
      !given.Number("timeout", 0, 32719, timeout, problem, "milliseconds") ||
      !given.Number("address", 0, 255, address, problem) ||
      !given.NumberIn("function", {3, 5, 6, 112, 114}, function, problem))
    return Usage(problem);
  // Function 114 addresses acquisition memory with 32 bits; the others take a 16-bit start.
  const uint64_t maxStart = function == 114 ? UINT32_MAX : 65535;
  if (!given.Number("start", 0, maxStart, start, problem)) return Usage(problem);
  // Function 112 is left out because it reads exactly one word and takes no count; its size is set
  // further down.
  const bool reads = function == 3 || function == 114;
  // Only meaningful for functions 3 and 114, the two that reach the check below.
  const uint64_t maxCount = function == 3 ? 125 : 2048;
  if (reads) {
    count = 1;
    if (!given.Number("count", 1, maxCount, count, problem)) return Usage(problem);
  }
  const bool writes = function == 5 || function == 6;
  // Without this check a forgotten --value would write the initial 0 to the device.
  if (writes && !given.Has("value")) return Usage("--value is required for function " + std::to_string(function));
  if (writes && !given.Number("value", 0, 65535, value, problem)) return Usage(problem);
  if (!given.Number("repeat", 1, 1000000, repeat, problem)) return Usage(problem);

  SerialLink& link = Link();
  // The line settings must be in place before OpenPort, which is given only the port and the
  // speed.
  link.line.Parity = static_cast<int32_t>(parity);
  // Stop bits follow parity so that a character keeps the 11 bits of Modbus RTU: start, 8 data,
  // parity and one stop, or start, 8 data and two stops.
  link.line.StopBits = StopBitsForParity(link.line.Parity);
  link.line.Timeout = static_cast<int32_t>(timeout);
  const std::string port = given.Value("port");
  if (!OpenPort(port, baudField)) {
    std::fprintf(stderr, "ostrevia-cli modbus: cannot open %s: %s\n", port.c_str(), link.OpenError().c_str());
    return 2;
  }

  // How many words to expect and print: 1 for function 112, count for 3 and 114, and 0 for writes,
  // which print only their status.
  const size_t words = function == 112 ? 1 : reads ? count : 0;
  // At least one element, so that Dest points to real storage for writes as well.
  std::vector<uint16_t> dest(std::max<size_t>(words, 1));
  std::vector<double> times;
  bool anyFailed = false;
  for (uint64_t i = 0; i < repeat; ++i) {
    // Cleared for each transaction, so nothing an earlier one left in the global request carries
    // over.
    CmdPar = CMDPAR{};
    CmdPar.Address = static_cast<uint8_t>(address);
    CmdPar.Function = static_cast<uint16_t>(function);
    CmdPar.Start = static_cast<uint32_t>(start);
    CmdPar.Count = static_cast<uint32_t>(count);
    CmdPar.Value = static_cast<uint16_t>(value);
    // The buffer is reused by each repetition and must outlive the call that fills it.
    CmdPar.Dest = dest.data();
    // The steady clock is not moved by changes to the system time. Only the transaction lies
    // between the two readings; printing does not count.
    const auto began = std::chrono::steady_clock::now();
    writes ? WriteWords() : ReadWords();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    // Copied at once, because CommStatus is global and belongs to the latest transaction.
    const int16_t status = CommStatus;
    anyFailed = anyFailed || status != 0;
    std::printf("status %d\n", status);
    if (status != 0) {
      std::fflush(stdout);  // the explanation on stderr comes after its status line
      ExplainStatus("modbus", status);
    }
    // After a failure the buffer may still hold the words of an earlier repetition, so they are
    // printed only for status 0.
    if (status == 0 && words > 0) {
      for (size_t w = 0; w < words; ++w) std::printf(w ? " %u" : "%u", dest[w]);
      std::printf("\n");
    }
  }
  // Depends on the option being given, not on its value: --repeat 1 also prints the line, with
  // three equal times. Failed transactions count too, so time-outs raise the maximum.
  if (given.Has("repeat")) {
    // Sorting puts the minimum first and the maximum last, and the median needs it as well.
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // An odd number of times has a middle one; an even number takes the mean of the two in the
    // middle. For 10, 12, 14 and 20 ms, n / 2 is 2 and the result is (12 + 14) / 2 = 13.
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("time ms: min %s median %s max %s\n", FixedText(times.front(), 3).c_str(), FixedText(median, 3).c_str(),
                FixedText(times.back(), 3).c_str());
  }
  // Closed once after all repetitions, so that opening the port does not enter the times.
  DDM_CloseDriver();
  return anyFailed ? 1 : 0;
}

const CliCommand kModbus{"modbus", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kModbus);

}  // namespace
}  // namespace ostrevia::cli
