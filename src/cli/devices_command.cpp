// ostrevia-cli devices: the installed device types as the program lists them, each with its read
// function code, first register and channels (name and register offset).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "devices/driver_interface.h"

namespace ostrevia::cli {
namespace {

// Lists the installed device types with their channels by asking the driver interface about each
// type in turn. Nothing is sent to a device: names, function codes and registers come from the
// drivers. When no type is installed, the folders searched are printed instead and the status is
// 1.
constexpr const char* kPurpose = "list the installed device types and their channels";
constexpr const char* kHelp =
    R"HELP(Lists the device types whose driver libraries are installed, as the program's device
selection lists them, each as "TYPE: function F, first register R, N channels" followed by
one line per channel: its number, its name and the register offset it is read from. Drivers
are looked for in the drivers/ folder beside the program and in the folders that
OSTREVIA_DRIVER_PATH names.

Options:
  -h, --help        show this help and exit

Exit status:
  0   the types were listed
  1   no device driver was found (the folders searched go to standard error)
  2   the command line is wrong

Examples:
  ostrevia-cli devices
)HELP";

int RunDevices(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  // The empty specification accepts no options of the command's own, and the usage line is just
  // the command's name.
  if (!given.Parse(args, {}, problem)) return UsageError("devices", "devices", problem);
  const auto types = InstalledDeviceTypes();
  if (types.empty()) {
    std::fprintf(stderr, "ostrevia-cli devices: no device driver found in:\n");
    for (const auto& folder : DriverFolders()) std::fprintf(stderr, "  %s\n", folder.c_str());
    return 1;
  }
  for (const auto& type : types) {
    const int channels = DriverChannelCount(type);
    // A negative channel count is shown as 0, and the loop below then prints no channel lines. The
    // plural ending is dropped for exactly one channel.
    std::printf("%s: function %d, first register %d, %d channel%s\n", type.c_str(), DriverCommandType(type),
                DriverInitReg(type), channels < 0 ? 0 : channels, channels == 1 ? "" : "s");
    for (int k = 1; k <= channels; ++k) {
      // Channels are numbered from 1 here. The register offset is looked up by the channel's name,
      // not its number, and a channel without a text still gets its line.
      const std::string name = DriverParamText(type, k).value_or("");
      std::printf("  %2d  %s (offset %d)\n", k, name.c_str(), DriverOffsetReg(type, name));
    }
  }
  return 0;
}

const CliCommand kDevices{"devices", "devices", kPurpose, kHelp, RunDevices};
const RegisterCommand kRegisterDevices(kDevices);

}  // namespace
}  // namespace ostrevia::cli
