// ostrevia-cli settings: the preference state and communication settings as the program loads them at
// start-up, after doing to the store what start-up does (program key, one-time legacy migration).
#include <cstdio>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "app/settings_names.h"
#include "app/settings_store.h"
#include "app/translation.h"
#include "cli/command.h"
#include "cli/json_text.h"
#include "cli/options.h"

namespace ostrevia::cli {
namespace {

const char* JsonBool(bool value) { return value ? "true" : "false"; }

int RunSettings(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: ostrevia-cli settings\n"
                "Opens the settings store as the program does at start-up (creating the program key and\n"
                "migrating a legacy Ostrevia.ini once) and prints one JSON object: settingsFile,\n"
                "settingsLoadError, autoCommName, the preferences (ChartColor, GridColor, AutoScale,\n"
                "WindowSize in days, AutoComm, AlarmColor, AlarmWidth, AlarmDotted), DebugEnabled and the\n"
                "communication settings (PortIndex, Baud, Timeout, Parity, Rows: 64 arrays\n"
                "[Address, Device, Label], row 1 first).\n");
    return 0;
  }
  Options given;
  std::string problem;
  if (!given.Parse(args, {}, problem)) return UsageError("settings", "settings", problem);
  TranslationList translation;
  translation.Load(TranslationFilePath());
  const SettingsNames names = SettingsNamesFrom(translation);

  SettingsStore& store = UserSettings();
  OpenProgramKey(store, names);
  if (!store.KeyExists(settings_names::kProgramKey)) {
    std::fprintf(stderr, "ostrevia-cli settings: the settings store %s cannot be created (%s)\n",
                 store.FilePath().c_str(), store.WriteError().c_str());
    return 1;
  }
  const PreferenceState prefs = LoadPreferences(store, names);
  const CommunicationSettings comm = LoadCommunicationSettings(store);

  std::string out = "{\n";
  out += "  \"settingsFile\": " + JsonString(store.FilePath()) + ",\n";
  out += "  \"settingsLoadError\": " + JsonString(store.LoadError()) + ",\n";
  out += "  \"autoCommName\": " + JsonString(names.AutoComm) + ",\n";
  out += "  \"ChartColor\": " + std::to_string(prefs.ChartColor) + ",\n";
  out += "  \"GridColor\": " + std::to_string(prefs.GridColor) + ",\n";
  out += std::string("  \"AutoScale\": ") + JsonBool(prefs.AutoScale) + ",\n";
  out += "  \"WindowSize\": " + JsonDouble(prefs.WindowSize) + ",\n";
  out += std::string("  \"AutoComm\": ") + JsonBool(prefs.AutoComm) + ",\n";
  out += "  \"AlarmColor\": " + std::to_string(prefs.AlarmColor) + ",\n";
  out += "  \"AlarmWidth\": " + std::to_string(prefs.AlarmWidth) + ",\n";
  out += std::string("  \"AlarmDotted\": ") + JsonBool(prefs.AlarmDotted) + ",\n";
  out += std::string("  \"DebugEnabled\": ") + JsonBool(prefs.DebugEnabled) + ",\n";
  out += "  \"PortIndex\": " + std::to_string(comm.PortIndex) + ",\n";
  out += "  \"Baud\": " + JsonString(comm.Baud) + ",\n";
  out += "  \"Timeout\": " + std::to_string(comm.Timeout) + ",\n";
  out += "  \"Parity\": " + std::to_string(comm.Parity) + ",\n";
  out += "  \"Rows\": [\n";
  for (size_t i = 0; i < comm.Rows.size(); ++i) {
    const NetworkRow& row = comm.Rows[i];
    out += "    [" + JsonString(row.Address) + ", " + JsonString(row.Device) + ", " + JsonString(row.Label) + "]";
    out += i + 1 < comm.Rows.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

const CliCommand kSettings{"settings", "settings     print the stored preferences and communication settings as JSON "
                                       "(Rows: 64 arrays [Address, Device, Label])",
                           RunSettings};
const RegisterCommand kRegister(kSettings);

}  // namespace
}  // namespace ostrevia::cli
