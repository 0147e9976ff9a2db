/*
 * Finds the serial ports of the machine and keeps the numbered table that ties each COM number to
 * a path. ListMachinePorts scans sysfs and the device directory, and AddNewPorts gives numbers to
 * those whose device has no entry yet. PortMap holds no copy of the table: its lookups read the
 * store afresh, and its changes go through one batch per call. ParsePortName decides which value
 * names count as entries, so other names under the key are passed over. The resolvers at the end
 * join scan, numbering and lookup into one call.
 */
#include "link/port_map.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/settings_store.h"
#include "link/net_endpoint.h"

namespace ostrevia {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty first line; callers
// treat both as "not there".
std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// "ttyUSB10" sorts after "ttyUSB9".
bool NaturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t i = s.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
    // At most nine digits are converted, so stoul cannot overflow; a name without trailing digits
    // counts as 0. "ttyUSB10" becomes ("ttyUSB", 10) and follows ("ttyUSB", 9).
    const unsigned long number = i < s.size() ? std::stoul(s.substr(i, 9)) : 0;
    return std::pair(s.substr(0, i), number);
  };
  return split(a) < split(b);
}

bool LooksLikeSerialDevice(const std::string& name) {
  return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

std::string ProductName(const fs::path& deviceDir) {
  std::error_code ec;
  fs::path dir = fs::canonical(deviceDir, ec);
  if (ec) return {};
  // The product file belongs to a directory above the tty's own device, so the search climbs from
  // the resolved path, four directories at most. The symlink must be resolved first, or the
  // parents would be those of the link.
  for (int level = 0; level < 4 && !dir.empty(); ++level, dir = dir.parent_path()) {
    const std::string product = ReadFirstLine(dir / "product");
    if (!product.empty()) return product;
  }
  return {};
}

std::string Canonical(const std::string& path) {
  // An endpoint is no file path: normalising it would fold the "//" after the scheme.
  if (IsEndpointText(path)) return path;
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(path, ec);
  return ec ? path : c.string();
}

}  // namespace

std::vector<MachinePort> ListMachinePorts(const std::string& sysClassTty, const std::string& devDir) {
  std::error_code ec;
  // Stable names of USB adapters: /dev/serial/by-id/<name> -> ../../ttyUSB0.
  std::map<std::string, fs::path> byId;
  for (const auto& entry : fs::directory_iterator(fs::path(devDir) / "serial" / "by-id", ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    // Keyed by the last part of the link's target, so "../../ttyUSB0" is found under "ttyUSB0",
    // the name sysfs uses.
    if (!ec) byId[target.filename().string()] = entry.path();
  }

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
    const std::string name = entry.path().filename().string();
    if (!fs::exists(entry.path() / "device")) continue;  // virtual consoles, pseudo-terminals
    // A ttyS whose UART type is 0 has no hardware behind it.
    if (name.rfind("ttyS", 0) == 0 && ReadFirstLine(entry.path() / "type") == "0") continue;
    names.push_back(name);
  }
  // Without sysfs, the adapters' device nodes still show.
  for (const auto& entry : fs::directory_iterator(devDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (LooksLikeSerialDevice(name) && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  // This order decides which new port gets the lower number in AddNewPorts.
  std::sort(names.begin(), names.end(), NaturalLess);

  std::vector<MachinePort> ports;
  for (const auto& name : names) {
    MachinePort port;
    const auto link = byId.find(name);
    port.path = link != byId.end() ? link->second.string() : (fs::path(devDir) / name).string();
    port.name = ProductName(fs::path(sysClassTty) / name / "device");
    if (port.name.empty()) port.name = link != byId.end() ? link->second.filename().string() : name;
    ports.push_back(std::move(port));
  }
  return ports;
}

std::optional<unsigned> ParsePortName(const std::string& text) {
  // Three letters and one to three digits, so the number stays below 1000 and cannot overflow.
  // Leading zeros pass: "COM007" is 7.
  if (text.size() < 4 || text.size() > 6) return std::nullopt;
  for (size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return std::nullopt;
  unsigned number = 0;
  for (size_t i = 3; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (number < 1 || number > kMaxPortNumber) return std::nullopt;
  return number;
}

std::map<unsigned, std::string> PortMap::Entries() const {
  std::map<unsigned, std::string> entries;
  for (const auto& name : store_.ValueNames(kPortMapKey)) {
    const auto number = ParsePortName(name);
    if (!number) continue;
    const auto path = store_.ReadString(kPortMapKey, name);
    // Two spellings of one number, such as "COM7" and "COM07", share a slot; the one listed later
    // wins.
    if (path && !path->empty()) entries[*number] = *path;
  }
  return entries;
}

std::optional<std::string> PortMap::PathOf(unsigned port) const {
  const auto entries = Entries();
  const auto it = entries.find(port);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

std::optional<unsigned> PortMap::NumberOf(const std::string& path) const {
  // Resolving links on both sides lets an entry "/dev/ttyUSB0" match the by-id link to it. When
  // several entries match, the lowest number is returned.
  const std::string wanted = Canonical(path);
  for (const auto& [number, mapped] : Entries())
    if (mapped == path || Canonical(mapped) == wanted) return number;
  return std::nullopt;
}

bool PortMap::Tie(unsigned port, const std::string& path) {
  if (port < 1 || port > kMaxPortNumber || path.empty()) return false;
  // Replace the entry under whatever letter case it was stored with.
  store_.BeginBatch();
  for (const auto& name : store_.ValueNames(kPortMapKey))
    if (ParsePortName(name) == port) store_.DeleteValue(kPortMapKey, name);
  store_.WriteString(kPortMapKey, "COM" + std::to_string(port), path);
  return store_.CommitBatch();
}

bool PortMap::Untie(unsigned port) {
  bool found = false;
  store_.BeginBatch();
  for (const auto& name : store_.ValueNames(kPortMapKey)) {
    if (ParsePortName(name) != port) continue;
    store_.DeleteValue(kPortMapKey, name);
    found = true;
  }
  if (!found) {
    // The batch is closed even though nothing was deleted.
    store_.CommitBatch();
    return true;
  }
  return store_.CommitBatch();
}

bool PortMap::AddNewPorts(const std::vector<MachinePort>& ports) {
  auto entries = Entries();
  std::vector<std::pair<unsigned, std::string>> added;
  unsigned next = 1;
  for (const auto& port : ports) {
    if (NumberOf(port.path)) continue;
    bool known = false;
    // NumberOf reads the store, which does not hold this call's additions yet, so a path given
    // twice is caught here.
    for (const auto& [number, path] : added) known = known || path == port.path;
    if (known) continue;
    while (next <= kMaxPortNumber && entries.count(next)) ++next;
    // Nothing has been written at this point, so running out of numbers leaves the store as it
    // was.
    if (next > kMaxPortNumber) return false;
    // Marks the number as taken for the next round: with 1 and 3 in use, two new ports get 2 and
    // 4.
    entries[next] = port.path;
    added.emplace_back(next, port.path);
  }
  if (added.empty()) return true;
  store_.BeginBatch();
  for (const auto& [number, path] : added) store_.WriteString(kPortMapKey, "COM" + std::to_string(number), path);
  return store_.CommitBatch();
}

std::function<std::optional<std::string>(unsigned port)> PortResolverFor(SettingsStore& store) {
  return [&store](unsigned port) {
    // The result of adding ports is dropped on purpose: a port already in the map still resolves
    // when the store cannot be written.
    PortMap map(store);
    (void)map.AddNewPorts(ListMachinePorts());
    return map.PathOf(port);
  };
}

std::optional<std::string> DefaultPortResolver(unsigned port) {
  SettingsStore store(SettingsStore::DefaultPath());
  // The resolver refers to the local store, so it is called here and not handed out.
  return PortResolverFor(store)(port);
}

}  // namespace ostrevia
