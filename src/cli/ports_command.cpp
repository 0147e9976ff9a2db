// ostrevia-cli ports: the port map and the machine's serial ports; --map ties a port number to a path or a
// network endpoint, --unmap removes a number.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "cli/command.h"
#include "cli/options.h"
#include "link/net_endpoint.h"
#include "link/port_map.h"

namespace ostrevia::cli {
namespace {

constexpr const char* kUsage = "ports [--map COM<n>=PATH | --unmap COM<n>]";
constexpr const char* kPurpose = "list the port map and the machine's serial ports, or tie a port number to a path";
constexpr const char* kHelp =
    R"HELP(The program names serial ports by number, COM1 .. COM255, as its files and settings do; the
port map in the settings store ties each number to a device path. Without --map: gives every
serial port of the machine not in the map yet the next free number, then prints one line per
number, "COMn <TAB> PATH <TAB> NAME", NAME being the adapter's name, "(present)" or
"(not present)" ("(network)" for an endpoint). With --map: ties the number to the path (made
absolute), which may be any path, a simulator's pseudo-terminal included, or to a network
endpoint, kept as written: tcp://HOST:PORT carries the RTU frames unchanged to a transparent
gateway, modbus-tcp://HOST:PORT speaks Modbus TCP. Prints the new line. With --unmap: removes
the number from the map.

Options:
  --map COM<n>=PATH   tie port number n (1 to 255) to PATH or an endpoint URL
  --unmap COM<n>      remove port number n from the map
  -h, --help          show this help and exit

Exit status:
  0   the map was printed, or the number tied or removed
  2   the command line is wrong, or the settings store cannot be written for --map or --unmap

Examples:
  ostrevia-cli ports --map COM3=/dev/serial/by-id/usb-FTDI_USB_RS485-if00-port0
  ostrevia-cli ports --map COM20=tcp://127.0.0.1:4001
  ostrevia-cli ports --unmap COM20
)HELP";

int Usage(const std::string& problem) { return UsageError("ports", kUsage, problem); }

int Map(SettingsStore& store, const std::string& assignment) {
  // The first "=" ends the port name, so a path may itself contain the sign.
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos) return Usage("--map takes COM<n>=PATH, not \"" + assignment + "\"");
  const auto number = ParsePortName(assignment.substr(0, eq));
  if (!number) return Usage("\"" + assignment.substr(0, eq) + "\" is not a port name COM1 ... COM255");
  std::string path = assignment.substr(eq + 1);
  if (path.empty()) return Usage("--map needs a device path after \"=\"");
  // Decides two things below: an endpoint is stored as typed instead of being made absolute, and
  // it is not looked for in the file system.
  const bool endpoint = IsEndpointText(path);
  std::error_code ec;
  if (endpoint) {
    std::string error;
    // Parsed only to refuse a malformed endpoint; the text is what goes into the map.
    if (!ParseEndpoint(path, &error)) return Usage(error);
  } else {
    // The map is read from any working directory later.
    const auto absolute = std::filesystem::absolute(path, ec);
    // The path is tidied as text, without following links: from /tmp, "./a/../tty" becomes
    // "/tmp/tty", while a link under /dev/serial/by-id keeps its own name. If no absolute path can
    // be made, the text stays as typed.
    if (!ec) path = absolute.lexically_normal().string();
  }
  PortMap map(store);
  // The line on standard output is printed only after the number is tied, so a script never reads
  // an assignment that was reported as failed.
  if (!map.Tie(*number, path)) {
    std::fprintf(stderr, "ostrevia-cli ports: cannot write the settings store %s%s\n", store.FilePath().c_str(),
                 store.WriteError().empty() ? "" : (" (" + store.WriteError() + ")").c_str());
    return 2;
  }
  std::printf("COM%u\t%s\n", *number, path.c_str());
  // A missing path is only a note and the status stays 0, so a number can be tied before its
  // adapter is plugged in. The error-code form of exists does not throw.
  if (!endpoint && !std::filesystem::exists(path, ec))
    std::fprintf(stderr, "ostrevia-cli ports: note: %s does not exist now\n", path.c_str());
  return 0;
}

// The name is checked before the map is opened. Success prints nothing.
int Unmap(SettingsStore& store, const std::string& name) {
  const auto number = ParsePortName(name);
  if (!number) return Usage("\"" + name + "\" is not a port name COM1 ... COM255");
  if (!PortMap(store).Untie(*number)) {
    std::fprintf(stderr, "ostrevia-cli ports: cannot write the settings store %s\n", store.FilePath().c_str());
    return 2;
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  // The grammar allows no positional arguments, so a path without --map is refused instead of
  // starting the listing.
  if (!given.Parse(args, {.valued = {"map", "unmap"}}, problem)) return Usage(problem);
  if (given.Has("map") && given.Has("unmap")) return Usage("--map and --unmap go one at a time");
  SettingsStore& store = UserSettings();
  if (given.Has("map")) return Map(store, given.Value("map"));
  if (given.Has("unmap")) return Unmap(store, given.Value("unmap"));

  PortMap map(store);
  const std::vector<MachinePort> machine = ListMachinePorts();
  // The plain listing may write to the store as well: new ports get their numbers first, so that
  // they appear in the lines below. A failed write is only reported; the listing goes on and
  // returns 0.
  if (!map.AddNewPorts(machine))
    std::fprintf(stderr, "ostrevia-cli ports: cannot record the new ports in %s\n", store.FilePath().c_str());
  for (const auto& [number, path] : map.Entries()) {
    std::string name;
    // Ports are matched by the number the map gives their path, not by comparing path texts here.
    // The loop does not stop at a match, so a later one would replace the name.
    for (const auto& port : machine)
      if (map.NumberOf(port.path) == number) name = port.name;
    std::error_code ec;
    // The adapter's name comes first. An endpoint must be recognised before the exists test, since
    // its URL is no file path and would be shown as "(not present)".
    if (name.empty() && IsEndpointText(path)) name = "(network)";
    if (name.empty()) name = std::filesystem::exists(path, ec) ? "(present)" : "(not present)";
    std::printf("COM%u\t%s\t%s\n", number, path.c_str(), name.c_str());
  }
  return 0;
}

// Defined before kRegister, whose initialisation takes it as its argument.
const CliCommand kPorts{"ports", kUsage, kPurpose, kHelp, Run};
const RegisterCommand kRegister(kPorts);

}  // namespace
}  // namespace ostrevia::cli
