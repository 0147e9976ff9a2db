// The settings store of one ostrevia-cli run.
#include "base/settings_store.h"
#include "cli/command.h"

namespace ostrevia::cli {

SettingsStore& UserSettings() {
  static SettingsStore store(SettingsStore::DefaultPath());
  return store;
}

}  // namespace ostrevia::cli
