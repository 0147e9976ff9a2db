// Bytes as a settings file: the reader keeps what reads without fault, the store it makes reads back
// whole and the same from its own text, and the preferences and communication loaders run over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/preferences.h"
#include "base/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string damage;
  const ostrevia::SettingsStore store = ostrevia::SettingsStore::FromText(bytes, &damage);
  const std::string text = store.ToText();
  std::string again;
  const ostrevia::SettingsStore reread = ostrevia::SettingsStore::FromText(text, &again);
  if (!again.empty() || reread.ToText() != text) std::abort();
  ostrevia::LoadPreferences(store, ostrevia::SettingsNames{});
  ostrevia::LoadCommunicationSettings(store);
  return 0;
}
