#pragma once
// The main window's preference state and the communication settings as the settings store keeps them.
#include <array>
#include <cstdint>
#include <string>

#include "base/translation.h"

namespace ostrevia {

class SettingsStore;

struct PreferenceState {
  uint32_t ChartColor = 0xFFFFFF;
  uint32_t GridColor = 0x808080;
  bool AutoScale = false;
  double WindowSize = 10.0 / (24 * 60);  // ten minutes, as a date-time span
  bool AutoComm = true;
  uint32_t AlarmColor = 0x0000FF;
  int32_t AlarmWidth = 2;
  bool AlarmDotted = false;
  bool DebugEnabled = false;
  // The texts' language; it takes effect when the program next starts (windows translate once).
  TranslationLanguage Language = TranslationLanguage::Automatic;
};

struct NetworkRow {
  std::string Address, Device, Label;  // the table's columns "Endereço", "Dispositivo", "Rótulo"
};

struct CommunicationSettings {
  int32_t PortIndex = 0;          // entry of the dialog's port list, not a port number
  std::string Baud = "9600";      // text of the baud list entry
  int32_t Timeout = 150;          // ms
  int32_t Parity = 0;             // 0 none, 1 odd, 2 even
  std::array<NetworkRow, 64> Rows;
};

// The value name of the automatic-communication preference: "AutoComm", or line 300 of a loaded translation.
struct SettingsNames {
  std::string AutoComm = "AutoComm";
};

// AutoComm is line 300 of the translation when it is loaded and has that line.
SettingsNames SettingsNamesFrom(const TranslationList& translation);

// Start-up: opens (creates) the program key and migrates the legacy file once when it applies.
// legacyIniPath empty: look for "Ostrevia.ini" where the program does (see LegacyIniCandidates).
void OpenProgramKey(SettingsStore& store, const SettingsNames& names, const std::string& legacyIniPath = {});
// Copies the legacy "Ostrevia.ini" into the store in one replace of the file (the file itself is never
// changed); false when it cannot be read or the store cannot be written, and then nothing is copied.
bool MigrateIniSettings(SettingsStore& store, const SettingsNames& names, const std::string& iniPath);
PreferenceState LoadPreferences(const SettingsStore& store, const SettingsNames& names);
CommunicationSettings LoadCommunicationSettings(const SettingsStore& store);
// The writers; false when the key cannot be opened or the file cannot be written (nothing is written).
bool SaveCommunicationSettings(SettingsStore& store, const CommunicationSettings& settings);
bool SavePreferences(SettingsStore& store, const SettingsNames& names, const PreferenceState& prefs);
void WriteDebugFlag(SettingsStore& store, bool debugEnabled);
// The language chosen in the preferences ("Language" in the Preferences key: 0 automatic, 1 Portuguese,
// 2 English); none, another number or another type is automatic. Read before the translation is loaded.
TranslationLanguage LoadLanguageChoice(const SettingsStore& store);

}  // namespace ostrevia
