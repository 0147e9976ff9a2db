// Random port map entries, as a settings file holds them: each line is a value name, a tab, the mapped
// text. The map takes only names COM1..COM255 with a non-empty value, finds every entry it lists by
// number and by its own text, and every value written as an endpoint is taken or refused by the parser
// the link would open it with, without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/settings_store.h"
#include "link/net_endpoint.h"
#include "link/port_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // a port map is short; a long one only costs lookups of the same kind
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string file = "Windows Registry Editor Version 5.00\n\n[Software\\Kova\\Ostrevia\\Ports]\n";
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string name(line.substr(0, tab));
    const std::string value(line.substr(tab + 1));
    file += ostrevia::QuotedRegText(name) + "=" + ostrevia::QuotedRegText(value) + "\n";

    // A name the map takes is COMn, and n names it again.
    if (const auto number = ostrevia::ParsePortName(name)) {
      if (*number < 1 || *number > ostrevia::kMaxPortNumber) std::abort();
      if (ostrevia::ParsePortName("COM" + std::to_string(*number)) != number) std::abort();
    }
    // A value written as an endpoint is never taken for a device path: parsed or refused with a reason.
    if (ostrevia::IsEndpointText(value)) {
      std::string error;
      const auto endpoint = ostrevia::ParseEndpoint(value, &error);
      if (!endpoint && error.empty()) std::abort();
      if (endpoint && (endpoint->port < 1 || endpoint->host.empty())) std::abort();
    } else if (ostrevia::ParseEndpoint(value)) {
      std::abort();
    }
  }

  std::string damage;
  ostrevia::SettingsStore store = ostrevia::SettingsStore::FromText(file, &damage);
  const ostrevia::PortMap map(store);
  for (const auto& [number, path] : map.Entries()) {
    if (number < 1 || number > ostrevia::kMaxPortNumber || path.empty()) std::abort();
    if (map.PathOf(number) != path) std::abort();
    const auto found = map.NumberOf(path);
    if (!found) std::abort();
    // Another entry may name the same device first; it is never an unmapped number.
    if (!map.PathOf(*found)) std::abort();
  }
  if (map.PathOf(0) || map.PathOf(ostrevia::kMaxPortNumber + 1)) std::abort();
  return 0;
}
