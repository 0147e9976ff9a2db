// ostrevia-cli settings: the preference state and communication settings as the program loads them at
// start-up, after doing to the store what start-up does (program key, one-time legacy migration).
#include <cstdio>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "base/settings_names.h"
#include "base/settings_store.h"
#include "base/translation.h"
#include "cli/command.h"
#include "base/json_text.h"
#include "cli/options.h"

namespace ostrevia::cli {
namespace {

// The two texts feed the CliCommand entry at the end. kHelp names the JSON keys in the order
// RunSettings prints them, so a key added or renamed there has to be changed here as well.
constexpr const char* kPurpose = "print the stored preferences and communication settings as JSON";
constexpr const char* kHelp =
    R"HELP(Opens the settings store as the program does at start-up (creating the program key and
migrating a legacy Ostrevia.ini once) and prints one JSON object: settingsFile,
settingsLoadError, autoCommName, the preferences (ChartColor, GridColor, AutoScale,
WindowSize in days, AutoComm, AlarmColor, AlarmWidth, AlarmDotted), DebugEnabled and the
communication settings (PortIndex, Baud, Timeout, Parity, Rows: 64 arrays
[Address, Device, Label], row 1 first). The store is the file ostrevia.reg in
$OSTREVIA_CONFIG_DIR, else in $XDG_CONFIG_HOME/ostrevia or ~/.config/ostrevia.

Options:
  -h, --help        show this help and exit

Exit status:
  0   the settings were printed
  1   the settings store cannot be created, or the output cannot be written
  2   the command line is wrong

Examples:
  OSTREVIA_CONFIG_DIR=/srv/ostrevia ostrevia-cli settings
)HELP";

// Returns a bare pointer to a literal, which is why the callers wrap their left operand in
// std::string: two const char pointers cannot be joined with +.
const char* JsonBool(bool value) { return value ? "true" : "false"; }

// The order is fixed by what each step needs: the translation gives the names, the names are
// needed to open the program key, and both loads read the store only once that key exists. Errors
// go to stderr, so stdout holds either the JSON object or nothing from this function.
int RunSettings(const std::vector<std::string>& args) {
  Options given;
  std::string problem;
  // The option list is empty and this runs before the store is touched, so a wrong command line
  // creates no key and migrates nothing.
  if (!given.Parse(args, {}, problem)) return UsageError("settings", "settings", problem);
  TranslationList translation;
  translation.Load(TranslationFilePath());
  const SettingsNames names = SettingsNamesFrom(translation);

  // A reference to the one store of the run; what OpenProgramKey does to it is what the loads
  // below see.
  SettingsStore& store = UserSettings();
  OpenProgramKey(store, names);
  // OpenProgramKey's outcome is judged by whether the key is there afterwards. Going on without it
  // would print settings from a store that could not be set up.
  if (!store.KeyExists(settings_names::kProgramKey)) {
    std::fprintf(stderr, "ostrevia-cli settings: the settings store %s cannot be created (%s)\n",
                 store.FilePath().c_str(), store.WriteError().c_str());
    return 1;
  }
  const PreferenceState prefs = LoadPreferences(store, names);
  const CommunicationSettings comm = LoadCommunicationSettings(store);

  // The text is gathered in memory and written in one go at the end.
  std::string out = "{\n";
  out += "  \"settingsFile\": " + JsonString(store.FilePath()) + ",\n";
  out += "  \"settingsLoadError\": " + JsonString(store.LoadError()) + ",\n";
  out += "  \"autoCommName\": " + JsonString(names.AutoComm) + ",\n";
  out += "  \"ChartColor\": " + std::to_string(prefs.ChartColor) + ",\n";
  out += "  \"GridColor\": " + std::to_string(prefs.GridColor) + ",\n";
  out += std::string("  \"AutoScale\": ") + JsonBool(prefs.AutoScale) + ",\n";
  // std::to_string would keep just six decimals, too coarse for a length in days: one second is
  // 1/86400 day and would come out as 0.000012.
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
    // JSON allows no comma after the last element: with 64 rows, index 62 still gets one and index
    // 63 does not. Adding 1 to i, not taking 1 from the size, keeps the unsigned comparison right
    // for an empty list too.
    out += i + 1 < comm.Rows.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

const CliCommand kSettings{"settings", "settings", kPurpose, kHelp, RunSettings};
// Constructed during static initialisation, before main. It must stay below kSettings, because
// objects in one source file are initialised in the order they are defined.
const RegisterCommand kRegister(kSettings);

}  // namespace
}  // namespace ostrevia::cli
