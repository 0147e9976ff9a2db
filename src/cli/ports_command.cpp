// ostrevia-cli ports: the port map and the machine's serial ports; --map ties a port number to a path.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "cli/command.h"
#include "cli/options.h"
#include "link/port_map.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "ports [--map COM<n>=PATH]";
constexpr const char* kPurpose = "list the port map and the machine's serial ports, or tie a port number to a path";
constexpr const char* kHelp =
    R"HELP(The program names serial ports by number, COM1 .. COM255, as its files and settings do; the
port map in the settings store ties each number to a device path. Without --map: gives every
serial port of the machine not in the map yet the next free number, then prints one line per
number, "COMn <TAB> PATH <TAB> NAME", NAME being the adapter's name, "(present)" or
"(not present)". With --map: ties the number to the path (made absolute), which may be any
path, a simulator's pseudo-terminal included, and prints the new line.

Options:
  --map COM<n>=PATH   tie port number n (1 to 255) to PATH
  -h, --help          show this help and exit

Exit status:
  0   the map was printed, or the number tied
  2   the command line is wrong, or the settings store cannot be written for --map

Examples:
  ostrevia-cli ports --map COM3=/dev/serial/by-id/usb-FTDI_USB_RS485-if00-port0
)HELP";

int Usage(const std::string& problem) { return UsageError("ports", kUsage, problem); }

int Map(SettingsStore& store, const std::string& assignment) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos) return Usage("--map takes COM<n>=PATH, not \"" + assignment + "\"");
  const auto number = ParsePortName(assignment.substr(0, eq));
  if (!number) return Usage("\"" + assignment.substr(0, eq) + "\" is not a port name COM1 ... COM255");
  std::string path = assignment.substr(eq + 1);
  if (path.empty()) return Usage("--map needs a device path after \"=\"");
  // The map is read from any working directory later.
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  if (!ec) path = absolute.lexically_normal().string();
  PortMap map(store);
  if (!map.Tie(*number, path)) {
    std::fprintf(stderr, "ostrevia-cli ports: cannot write the settings store %s%s\n", store.FilePath().c_str(),
                 store.WriteError().empty() ? "" : (" (" + store.WriteError() + ")").c_str());
    return 2;
  }
  std::printf("COM%u\t%s\n", *number, path.c_str());
  if (!std::filesystem::exists(path, ec))
    std::fprintf(stderr, "ostrevia-cli ports: note: %s does not exist now\n", path.c_str());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  if (!given.Parse(args, {.valued = {"map"}}, problem)) return Usage(problem);
  SettingsStore& store = UserSettings();
  if (given.Has("map")) return Map(store, given.Value("map"));

  PortMap map(store);
  const std::vector<MachinePort> machine = ListMachinePorts();
  if (!map.AddNewPorts(machine))
    std::fprintf(stderr, "ostrevia-cli ports: cannot record the new ports in %s\n", store.FilePath().c_str());
  for (const auto& [number, path] : map.Entries()) {
    std::string name;
    for (const auto& port : machine)
      if (map.NumberOf(port.path) == number) name = port.name;
    std::error_code ec;
    if (name.empty()) name = std::filesystem::exists(path, ec) ? "(present)" : "(not present)";
    std::printf("COM%u\t%s\t%s\n", number, path.c_str(), name.c_str());
  }
  return 0;
}

const CliCommand kPorts{"ports", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kPorts);

}  // namespace
}  // namespace ostrevia::cli
