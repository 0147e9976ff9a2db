#pragma once
// Port numbers: the program speaks of serial ports 1..255 as its settings and files store them. The port
// map in the settings store ties "COM" n to a device path ("COM1"="/dev/ttyS0") and gives every newly
// seen port of the machine the next free number, so that numbers stay stable as adapters come and go.
// The map may name any path, a simulator's pseudo-terminal included, or a network endpoint
// (tcp://HOST:PORT, modbus-tcp://HOST:PORT, see net_endpoint.h), which is kept as written.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrevia {

class SettingsStore;

inline constexpr const char* kPortMapKey = "\\Software\\Kova\\Ostrevia\\Ports";
inline constexpr unsigned kMaxPortNumber = 255;

struct MachinePort {
  std::string path;  // what to open: the stable /dev/serial/by-id link where there is one
  std::string name;  // for people: the adapter's product name, else the device name
};

// The serial ports of the machine: ttys with a device behind them (a ttyS with no UART is left out),
// with USB adapters named by their stable by-id link. The roots are parameters for tests.
std::vector<MachinePort> ListMachinePorts(const std::string& sysClassTty = "/sys/class/tty",
                                          const std::string& devDir = "/dev");

// "COM7" -> 7, case ignored; nullopt for anything else or a number outside 1..255.
std::optional<unsigned> ParsePortName(const std::string& text);

class PortMap {
 public:
  explicit PortMap(SettingsStore& store) : store_(store) {}

  std::map<unsigned, std::string> Entries() const;
  std::optional<std::string> PathOf(unsigned port) const;
  // The number tied to this path, or to another path naming the same device.
  std::optional<unsigned> NumberOf(const std::string& path) const;
  // Ties port n to path; false when n is outside 1..255, the path is empty or the store cannot be written.
  bool Tie(unsigned port, const std::string& path);
  // Removes the entry of port n; true when there is none left (also when there was none).
  bool Untie(unsigned port);
  // Gives every port not in the map yet the next free number, in the order given; false when the store
  // cannot be written or no number is left.
  bool AddNewPorts(const std::vector<MachinePort>& ports);

 private:
  SettingsStore& store_;
};

// A resolver over the map in `store` (which must outlive it), adding the machine's new ports first. A
// program that keeps a store open gives its link this one: Link().SetPortResolver(PortResolverFor(store)),
// so that the map is written through the same store as every other setting.
std::function<std::optional<std::string>(unsigned port)> PortResolverFor(SettingsStore& store);

// The resolver a link uses unless told otherwise: the map of the settings store at its default path,
// opened for the lookup. Fit for a short-lived program such as ostrevia-cli.
std::optional<std::string> DefaultPortResolver(unsigned port);

}  // namespace ostrevia
