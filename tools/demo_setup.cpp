// ostrevia-demo-setup: writes the communication settings of a demo network into the settings store
// ($OSTREVIA_CONFIG_DIR), choosing the port entry exactly as the configuration dialog lists it, so that
// the program started afterwards talks to the given link.
//   ostrevia-demo-setup --link PATH --com N --baud B --row ADDRESS:TYPE:LABEL [--row ...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "base/settings_store.h"
#include "devices/configure_dialog.h"
#include "devices/network_config.h"
#include "link/port_map.h"

int main(int argc, char** argv) {
  using namespace ostrevia;
  std::string link, baud = "9600";
  unsigned com = 0;
  std::vector<NetworkRow> rows;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--link") {
      link = value;
    } else if (option == "--com") {
      com = static_cast<unsigned>(std::atoi(value.c_str()));
    } else if (option == "--baud") {
      baud = value;
    } else if (option == "--row") {
      const size_t a = value.find(':'), b = value.find(':', a + 1);
      if (a == std::string::npos || b == std::string::npos) {
        std::fprintf(stderr, "ostrevia-demo-setup: a row is ADDRESS:TYPE:LABEL, not \"%s\"\n", value.c_str());
        return 2;
      }
      rows.push_back({value.substr(0, a), value.substr(a + 1, b - a - 1), value.substr(b + 1)});
    } else {
      std::fprintf(stderr, "ostrevia-demo-setup: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (link.empty() || com < 1 || com > 255 || rows.empty() || rows.size() > 64) {
    std::fprintf(stderr, "usage: ostrevia-demo-setup --link PATH --com N --baud B --row ADDRESS:TYPE:LABEL ...\n");
    return 2;
  }
  SettingsStore store(SettingsStore::DefaultPath());
  OpenProgramKey(store, SettingsNames{});
  if (!PortMap(store).Tie(com, link)) {
    std::fprintf(stderr, "ostrevia-demo-setup: cannot write %s\n", store.FilePath().c_str());
    return 1;
  }
  NetworkConfig config;
  config.SetPorts(MachineSerialPorts(&store));
  CommunicationSettings settings;
  settings.PortIndex = config.PortEntryOfNumber(static_cast<int>(com));
  settings.Baud = baud;
  for (size_t i = 0; i < rows.size(); ++i) settings.Rows[i] = rows[i];
  if (!SaveCommunicationSettings(store, settings)) {
    std::fprintf(stderr, "ostrevia-demo-setup: cannot write %s\n", store.FilePath().c_str());
    return 1;
  }
  std::printf("COM%u -> %s, port entry %d, %zu devices, settings in %s\n", com, link.c_str(), settings.PortIndex,
              rows.size(), store.FilePath().c_str());
  return 0;
}
