// ostrevia-cli logger-info: a data logger's firmware version, tag, channel enables, and each channel's
// input type, tag, unit and decimal places, read with the information reads the pen set-up uses.
#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/network_lock.h"
#include "cli/command.h"
#include "cli/device_cli.h"
#include "collect/logger_config.h"
#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

// Asks one data logger for its identity and channel set-up over a serial line and prints each
// answer as it arrives. Run checks the options and the device type, opens the port, and holds the
// network lock while PrintLoggerInfo makes its reads one after another. The first failing read
// goes through FailedRead, which reports the shared CommStatus and stops the sequence. The port is
// closed either way, and the exit status tells whether the sequence was completed.
constexpr const char* kUsage = "logger-info --port PORT --baud B --address A [--type TYPE] [--timeout MS]";
constexpr const char* kPurpose = "show a data logger's firmware, tag, channel enables and channel set-up";
constexpr const char* kHelp =
    R"HELP(Reads, with the information reads the pen set-up uses (up to three attempts each), and prints:
  firmware NNN
  tag "TEXT"
  enabled E1 .. E8                    1 for an enabled channel, 0 otherwise
  channel K: input CODE "NAME", tag "TEXT", unit "TEXT", decimals D   (K = 1 .. 8)
The first read that fails prints "WHAT: read failed, status N", with the status explained on
standard error, and ends the command: a logger that does not answer is not asked again.

Options:
  --port PORT       a device path (/dev/ttyUSB0) or a port number COM1 .. COM255 of the
                    port map (see ostrevia-cli ports)
  --baud B          1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
  --address A       the logger's address, 1 to 247
  --type TYPE       the device type whose driver names the input types (default Murlentrack)
  --timeout MS      the read time-out's own part in milliseconds, 0 to 32719 (default 150)
  -h, --help        show this help and exit

Exit status:
  0   everything was read
  1   a read failed
  2   the command line is wrong, the type has no driver, or the port cannot be opened

Examples:
  ostrevia-cli logger-info --port COM3 --baud 115200 --address 1
)HELP";

// "WHAT: read failed, status N" and its meaning; false.
bool FailedRead(const std::string& what) {
  // CommStatus is a global left by the last transaction, so this must run before anything else
  // uses the link.
  std::printf("%s: read failed, status %d\n", what.c_str(), CommStatus);
  // Puts the status line out before its explanation, which goes to the other stream.
  std::fflush(stdout);
  ExplainStatus("logger-info", CommStatus);
  // Constant, so that a caller can report and give up in one return statement.
  return false;
}

// Prints what is read, up to the first read that fails; true when everything was read.
bool PrintLoggerInfo(const Device& logger) {
  std::string text;
  if (ReadFirmwareVersion(logger, text) != 0) return FailedRead("firmware");
  std::printf("firmware %s\n", text.c_str());
  if (ReadDeviceTag(logger, text) != 0) return FailedRead("tag");
  std::printf("tag \"%s\"\n", text.c_str());
  std::array<bool, 8> enabled{};
  // This read reports success as 1, while the text reads above report it as 0; the comparisons
  // cannot be made alike.
  if (ReadChannelEnables(logger, enabled) != 1) return FailedRead("enabled");
  std::printf("enabled");
  for (bool on : enabled) std::printf(" %d", on ? 1 : 0);
  std::printf("\n");
  // Registers 152..199: the range decimals, the decimal points and the firmware, from which a channel
  // gets the decimals the collection gives it.
  std::array<uint16_t, 48> decimalRegisters{};
  // Start 152 and count 48 end at register 199, and the array must hold all 48 words. Register R
  // is found at index R - 152.
  if (!ReadLoggerRegisters(logger, 152, 48, decimalRegisters.data())) return FailedRead("decimals");
  for (int b = 0; b < 8; ++b) {
    // The output counts channels from 1, the reads count them from 0.
    const std::string what = "channel " + std::to_string(b + 1);
    int code = 0, decimals = 0;
    std::string tag, unit;
    // When the input type read fails, the second read is not sent, so CommStatus still belongs to
    // the one that failed.
    if (ReadChannelInputType(logger, b, code) != 0 || ReadChannelTagUnit(logger, b, tag, unit, decimals) != 0)
      return FailedRead(what);
    LoggerChannelConfig channel;
    channel.inputType = static_cast<uint8_t>(code);
    channel.rangeDecimals = static_cast<uint8_t>(decimals);
    // Register 154 holds one bit per channel, the lowest for channel 1. For channel 3 (b = 2) a
    // value of 0x0004 gives (4 >> 2) & 1 = 1.
    channel.decimalPoint = (decimalRegisters[154 - 152] >> b) & 1;
    // The decimals read with the tag are only an input here. What is printed is worked out from
    // them, the decimal point bit and register 199, the firmware.
    decimals = ChannelDecimals(channel, decimalRegisters[199 - 152]);
    // A code the driver has no name for prints as empty quotes; the number beside it still
    // identifies it.
    const std::string input = DriverInputTypeName(logger.TypeName, code).value_or("");
    std::printf("%s: input %d \"%s\", tag \"%s\", unit \"%s\", decimals %d\n", what.c_str(), code, input.c_str(),
                tag.c_str(), unit.c_str(), decimals);
  }
  return true;
}

int Run(const std::vector<std::string>& args) {
  DeviceOptions options;
  // Set before parsing so that --type can replace it.
  options.type = "Murlentrack";
  std::string problem;
  if (!ParseDeviceOptions(args, {"port", "baud", "address"}, options, problem))
    return UsageError("logger-info", kUsage, problem);
  // Checked before the port is opened, so a wrong type ends the command without touching the line.
  if (!KnownDeviceType(options.type, problem)) return UsageError("logger-info", kUsage, problem);
  if (!OpenDeviceLink(options, problem)) {
    std::fprintf(stderr, "ostrevia-cli logger-info: %s\n", problem.c_str());
    return 2;
  }

  // A record made up for this run: the reads get the address and type from it, not from stored
  // settings.
  Device logger;
  logger.Name = "cli";
  logger.TypeName = options.type;
  logger.SlaveAddress = options.address;
  bool complete = false;
  {
    // Held over the whole sequence, not per read, so that other users of this lock cannot slip in
    // a transaction and overwrite CommStatus before it is reported. The block releases it before
    // the driver is closed.
    std::lock_guard lock(NetworkLock());
    complete = PrintLoggerInfo(logger);
  }
  // Reached after a failed read too, since PrintLoggerInfo returns instead of exiting.
  DDM_CloseDriver();
  return complete ? 0 : 1;
}

const CliCommand kLoggerInfo{"logger-info", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kLoggerInfo);

}  // namespace
}  // namespace ostrevia::cli
