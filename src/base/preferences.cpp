#include "base/preferences.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "base/legacy_ini.h"
#include "base/settings_names.h"
#include "base/settings_store.h"
#include "base/translation.h"

namespace ostrevia {
namespace {

namespace n = settings_names;

std::string SubKey(std::string_view parent, std::string_view name) {
  std::string path(parent);
  path += '\\';
  path += name;
  return path;
}

const std::string& PreferencesKey() {
  static const std::string key = SubKey(n::kSettingsKey, n::kPreferences);
  return key;
}
const std::string& CommunicationKey() {
  static const std::string key = SubKey(n::kSettingsKey, n::kCommunication);
  return key;
}
const std::string& DebugKey() {
  static const std::string key = SubKey(n::kSettingsKey, n::kDebug);
  return key;
}

std::string RowName(std::string_view word, int row) { return std::string(word) + std::to_string(row); }

// A text value as the platform reads it: a missing value is the empty text, another type a failure.
std::optional<std::string> ReadText(const SettingsStore& store, std::string_view key, std::string_view name) {
  const auto value = store.ReadValue(key, name);
  if (!value) return std::string();
  if (value->type != RegType::String) return std::nullopt;
  return value->text;
}

// The 8 bytes of "Window Size": a little-endian IEEE double; anything else (or no finite number) fails.
std::optional<double> ReadWindowSize(const SettingsStore& store, std::string_view name) {
  const auto bytes = store.ReadBinary(PreferencesKey(), name);
  if (!bytes || bytes->size() != 8) return std::nullopt;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | (*bytes)[static_cast<size_t>(i)];
  const double value = std::bit_cast<double>(bits);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<uint8_t> WindowSizeBytes(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
  return bytes;
}

}  // namespace

SettingsNames SettingsNamesFrom(const TranslationList& translation) {
  SettingsNames names;
  if (translation.Loaded())
    if (const std::string* line = translation.Line(n::kAutoCommLine)) names.AutoComm = *line;
  return names;
}

bool MigrateIniSettings(SettingsStore& store, const SettingsNames& names, const std::string& iniPath) {
  LegacyIni ini;
  if (!ini.Load(iniPath)) return false;
  const PreferenceState defaults;
  const CommunicationSettings commDefaults;
  store.BeginBatch();
  store.CreateKey(PreferencesKey());
  store.WriteInteger(PreferencesKey(), n::kGraph,
                     ini.ReadInteger(n::kPreferencias, n::kGrafico, static_cast<int32_t>(defaults.ChartColor)));
  store.WriteInteger(PreferencesKey(), n::kGrid,
                     ini.ReadInteger(n::kPreferencias, n::kGrid, static_cast<int32_t>(defaults.GridColor)));
  store.WriteBool(PreferencesKey(), n::kScale, ini.ReadBool(n::kPreferencias, n::kEscala, defaults.AutoScale));
  store.WriteBool(PreferencesKey(), names.AutoComm, ini.ReadBool(n::kPreferencias, names.AutoComm, defaults.AutoComm));

  store.CreateKey(DebugKey());
  store.WriteBool(DebugKey(), n::kEnabled, ini.ReadBool(n::kDebug, n::kEnabled, defaults.DebugEnabled));

  const std::string& comm = CommunicationKey();
  store.CreateKey(comm);
  store.WriteInteger(comm, n::kPort, ini.ReadInteger(n::kCommunication, n::kPort, commDefaults.PortIndex));
  store.WriteString(comm, n::kBaud, ini.ReadString(n::kCommunication, n::kBaud, commDefaults.Baud));
  // The old program stopped here when a text was no integer; now the default is taken and the rest follows.
  const auto timeout = ParseLegacyInteger(ini.ReadString(n::kCommunication, n::kTimeout, "150"));
  store.WriteInteger(comm, n::kTimeout, timeout.value_or(commDefaults.Timeout));
  const auto parity = ParseLegacyInteger(ini.ReadString(n::kCommunication, n::kParity, "0"));
  store.WriteInteger(comm, n::kParity, parity.value_or(commDefaults.Parity));
  for (int row = 1; row <= 64; ++row) {
    for (std::string_view word : {n::kAddress, n::kDevice, n::kLabel}) {
      const std::string name = RowName(word, row);
      store.WriteString(comm, name, ini.ReadString(n::kCommunication, name, ""));
    }
  }
  return store.CommitBatch();
}

void OpenProgramKey(SettingsStore& store, const SettingsNames& names, const std::string& legacyIniPath) {
  store.CreateKey(n::kProgramKey);
  if (store.KeyExists(n::kSettingsKey)) return;
  // A damaged store was in use already: what it lost takes its defaults, and the legacy file, read
  // when the store began, is not read over it again, now or at a later start.
  if (store.FoundDamage()) {
    store.CreateKey(n::kSettingsKey);
    return;
  }
  const std::string ini = legacyIniPath.empty() ? FindLegacyIni() : legacyIniPath;
  if (!ini.empty()) MigrateIniSettings(store, names, ini);
}

PreferenceState LoadPreferences(const SettingsStore& store, const SettingsNames& names) {
  PreferenceState prefs;
  const std::string& key = PreferencesKey();
  if (store.KeyExists(key)) {
    // Known values that are absent leave their field at zero; the window span keeps its ten minutes.
    const PreferenceState fallback;
    prefs.ChartColor = 0;
    prefs.GridColor = 0;
    prefs.AutoScale = false;
    prefs.AutoComm = false;
    prefs.AlarmColor = 0;
    prefs.AlarmWidth = 0;
    prefs.AlarmDotted = false;
    for (const std::string& name : store.ValueNames(key)) {
      if (NamesEqual(name, n::kGraph)) {
        prefs.ChartColor = static_cast<uint32_t>(store.ReadInteger(key, name).value_or(static_cast<int32_t>(fallback.ChartColor)));
      } else if (NamesEqual(name, n::kGrid)) {
        prefs.GridColor = static_cast<uint32_t>(store.ReadInteger(key, name).value_or(static_cast<int32_t>(fallback.GridColor)));
      } else if (NamesEqual(name, n::kScale)) {
        prefs.AutoScale = store.ReadBool(key, name).value_or(false);
      } else if (NamesEqual(name, names.AutoComm)) {
        prefs.AutoComm = store.ReadBool(key, name).value_or(true);
      } else if (NamesEqual(name, n::kCor)) {
        prefs.AlarmColor = static_cast<uint32_t>(store.ReadInteger(key, name).value_or(static_cast<int32_t>(fallback.AlarmColor)));
      } else if (NamesEqual(name, n::kLargura)) {
        prefs.AlarmWidth = store.ReadInteger(key, name).value_or(fallback.AlarmWidth);
      } else if (NamesEqual(name, n::kLinhaPontilhada)) {
        prefs.AlarmDotted = store.ReadBool(key, name).value_or(true);
      } else if (NamesEqual(name, n::kWindowSize)) {
        prefs.WindowSize = ReadWindowSize(store, name).value_or(fallback.WindowSize);
      }
    }
  }
  prefs.Language = LoadLanguageChoice(store);
  prefs.DebugEnabled = store.KeyExists(DebugKey()) && store.ReadBool(DebugKey(), n::kEnabled).value_or(false);
  return prefs;
}

CommunicationSettings LoadCommunicationSettings(const SettingsStore& store) {
  CommunicationSettings settings;
  const std::string& key = CommunicationKey();
  if (!store.KeyExists(key)) return settings;
  const auto port = store.ReadInteger(key, n::kPort);
  const auto baud = ReadText(store, key, n::kBaud);
  const auto timeout = store.ReadInteger(key, n::kTimeout);
  const auto parity = store.ReadInteger(key, n::kParity);
  if (port && baud && timeout && parity) {
    settings.PortIndex = *port;
    settings.Baud = *baud;
    settings.Timeout = *timeout;
    settings.Parity = *parity;
  }
  for (int row = 1; row <= 64; ++row) {
    const auto address = ReadText(store, key, RowName(n::kAddress, row));
    const auto device = ReadText(store, key, RowName(n::kDevice, row));
    const auto label = ReadText(store, key, RowName(n::kLabel, row));
    if (address && device && label) settings.Rows[static_cast<size_t>(row - 1)] = {*address, *device, *label};
  }
  return settings;
}

bool SaveCommunicationSettings(SettingsStore& store, const CommunicationSettings& settings) {
  const std::string& key = CommunicationKey();
  store.BeginBatch();
  store.CreateKey(key);
  store.WriteInteger(key, n::kPort, settings.PortIndex);
  store.WriteString(key, n::kBaud, settings.Baud);
  store.WriteInteger(key, n::kTimeout, settings.Timeout);
  store.WriteInteger(key, n::kParity, settings.Parity);
  for (int row = 1; row <= 64; ++row) {
    const NetworkRow& r = settings.Rows[static_cast<size_t>(row - 1)];
    store.WriteString(key, RowName(n::kAddress, row), r.Address);
    store.WriteString(key, RowName(n::kDevice, row), r.Device);
    store.WriteString(key, RowName(n::kLabel, row), r.Label);
  }
  return store.CommitBatch();
}

bool SavePreferences(SettingsStore& store, const SettingsNames& names, const PreferenceState& prefs) {
  const std::string& key = PreferencesKey();
  store.BeginBatch();
  store.CreateKey(key);
  store.WriteInteger(key, n::kGraph, static_cast<int32_t>(prefs.ChartColor));
  store.WriteInteger(key, n::kGrid, static_cast<int32_t>(prefs.GridColor));
  store.WriteInteger(key, n::kCor, static_cast<int32_t>(prefs.AlarmColor));
  store.WriteInteger(key, n::kLargura, prefs.AlarmWidth);
  store.WriteBool(key, n::kLinhaPontilhada, prefs.AlarmDotted);
  store.WriteBool(key, n::kScale, prefs.AutoScale);
  store.WriteBool(key, names.AutoComm, prefs.AutoComm);
  store.WriteBinary(key, n::kWindowSize, WindowSizeBytes(prefs.WindowSize));
  store.WriteInteger(key, n::kLanguage, static_cast<int32_t>(prefs.Language));
  return store.CommitBatch();
}

void WriteDebugFlag(SettingsStore& store, bool debugEnabled) {
  if (!store.KeyExists(n::kSettingsKey)) return;
  store.WriteBool(DebugKey(), n::kEnabled, debugEnabled);  // the write creates the key when missing
}

TranslationLanguage LoadLanguageChoice(const SettingsStore& store) {
  if (!store.KeyExists(PreferencesKey())) return TranslationLanguage::Automatic;
  switch (store.ReadInteger(PreferencesKey(), n::kLanguage).value_or(0)) {
    case static_cast<int32_t>(TranslationLanguage::Portuguese): return TranslationLanguage::Portuguese;
    case static_cast<int32_t>(TranslationLanguage::English): return TranslationLanguage::English;
    default: return TranslationLanguage::Automatic;
  }
}

}  // namespace ostrevia
