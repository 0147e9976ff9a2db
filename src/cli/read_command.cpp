// ostrevia-cli read: one live read of a device, as the monitoring poll reads it.
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/network_lock.h"
#include "base/number_text.h"
#include "cli/command.h"
#include "cli/device_cli.h"
#include "devices/device_list.h"
#include "devices/device_reads.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "read --port PORT --baud B --address A --type TYPE [--timeout MS]";
constexpr const char* kPurpose = "read every channel of one device once, as the monitoring poll reads it";
constexpr const char* kHelp =
    R"HELP(Reads the device's current values with the read its type's driver describes (up to three
attempts), then prints one line per channel, "NAME=VALUE" with the raw value read (a 32-bit
counter as the whole number its two registers hold; -9999 for a channel that could not be
read), and "status N", the status of the last transaction.
A status other than 0 is explained on standard error ("status 8: Timeout ..."; see
ostrevia-cli modbus --help for every status).

Options:
  --port PORT       a device path (/dev/ttyUSB0) or a port number COM1 .. COM255 of the
                    port map (see ostrevia-cli ports)
  --baud B          1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
  --address A       the device's address, 1 to 247
  --type TYPE       the device type, one of those ostrevia-cli devices lists
  --timeout MS      the read time-out's own part in milliseconds, 0 to 32719 (default 150)
  -h, --help        show this help and exit

Exit status:
  0   the values were read
  1   the read failed
  2   the command line is wrong, the type has no driver, or the port cannot be opened

Examples:
  ostrevia-cli read --port COM3 --baud 19200 --address 3 --type K740
)HELP";

int Run(const std::vector<std::string>& args) {
  DeviceOptions options;
  std::string problem;
  if (!ParseDeviceOptions(args, {"port", "baud", "address", "type"}, options, problem))
    return UsageError("read", kUsage, problem);
  // The type is checked before the link is opened, so a wrong type leaves no port to close.
  if (!KnownDeviceType(options.type, problem)) return UsageError("read", kUsage, problem);
  // Up to here a failure returns at once. Once the link is open, control runs straight down to the
  // one call that closes the driver, and a return added in between would skip it.
  if (!OpenDeviceLink(options, problem)) {
    std::fprintf(stderr, "ostrevia-cli read: %s\n", problem.c_str());
    return 2;
  }
  DeviceList devices;
  // Declared outside the block because the exit status needs it after the lock is released.
  int failed = 1;
  {
    // Held over the read and the printing, so that the values and the global CommStatus printed
    // belong to this read. The block ends the lock before the driver is closed.
    std::lock_guard lock(NetworkLock());
    Device& device = devices.CreateFromEntry({"cli", options.type, options.type, options.address, 0, options.baudField});
    failed = ReadDeviceValues(device);
    // The channels are printed after a failed read too, so the caller sees which of them have no
    // value.
    for (int k = 0; k < device.ChannelCount; ++k) {
      // A counter as the registers hold it, not as its float rounds it.
      if (const std::optional<int64_t>& exact = device.ExactReading[k]) {
        // A float has 24 significant bits: a counter at 16777217 would be printed as 16777216, so
        // the exact whole number is preferred when the channel has one.
        std::printf("%s=%lld\n", device.ChannelNames[k].c_str(), static_cast<long long>(*exact));
      } else {
        std::printf("%s=%s\n", device.ChannelNames[k].c_str(), GeneralText(device.Values[k][0], 10).c_str());
      }
    }
    std::printf("status %d\n", CommStatus);
    // Empties the buffer before the explanation goes to standard error, so that the values come
    // first when both streams end in one place.
    std::fflush(stdout);
    ExplainStatus("read", CommStatus);
  }
  DDM_CloseDriver();
  // The read's own result decides the status; the CommStatus number printed above does not.
  return failed == 0 ? 0 : 1;
}

const CliCommand kRead{"read", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kRead);

}  // namespace
}  // namespace ostrevia::cli
