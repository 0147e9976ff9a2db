// ostrevia-cli read: one live read of a device, as the monitoring poll reads it.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/network_lock.h"
#include "cli/command.h"
#include "cli/device_cli.h"
#include "devices/device_list.h"
#include "devices/device_reads.h"
#include "devices/driver_interface.h"
#include "link/modbus_rtu.h"
#include "link/serial_link.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "read --port PORT --baud B --address A --type TYPE [--timeout MS]";

int Run(const std::vector<std::string>& args) {
  DeviceOptions options;
  std::string problem;
  if (!ParseDeviceOptions(args, {"port", "baud", "address", "type"}, options, problem))
    return UsageError("read", kUsage, problem);
  if (!OpenDeviceLink(options, problem)) {
    std::fprintf(stderr, "ostrevia-cli read: %s\n", problem.c_str());
    return 2;
  }
  if (!DriverAvailable(options.type)) {
    std::fprintf(stderr, "ostrevia-cli read: no driver library for the device type \"%s\"\n", options.type.c_str());
  }

  DeviceList devices;
  int failed = 1;
  {
    std::lock_guard lock(NetworkLock());
    Device& device = devices.CreateFromEntry({"cli", options.type, options.type, options.address, 0, options.baudField});
    failed = ReadDeviceValues(device);
    for (int k = 0; k < device.ChannelCount; ++k) {
      std::printf("%s=%.10g\n", device.ChannelNames[k].c_str(), static_cast<double>(device.Values[k][0]));
    }
    std::printf("status %d\n", CommStatus);
  }
  DDM_CloseDriver();
  return failed == 0 ? 0 : 1;
}

const CliCommand kRead{"read", kUsage, Run};
const RegisterCommand kRegister(kRead);

}  // namespace
}  // namespace ostrevia::cli
