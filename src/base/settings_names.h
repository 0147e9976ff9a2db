#pragma once
// Key paths and value names of the settings store and the section and key names of the legacy
// "Ostrevia.ini". They are texts of the main window's message table; the number after each is its
// text number there. Only text 88 is ever translated (see SettingsNames in preferences.h).
#include <string_view>

namespace ostrevia::settings_names {

inline constexpr std::string_view kProgramKey = "\\Software\\Kova\\Ostrevia";                  // 51 (and 33)
inline constexpr std::string_view kSettings = "Settings";                                     // 52
inline constexpr std::string_view kPreferencias = "Preferencias";                             // 53
inline constexpr std::string_view kGrafico = "Grafico";                                       // 54
inline constexpr std::string_view kGrid = "Grid";                                             // 55
inline constexpr std::string_view kEscala = "Escala";                                         // 56
inline constexpr std::string_view kDebug = "Debug";                                           // 57
inline constexpr std::string_view kEnabled = "Enabled";                                       // 58
inline constexpr std::string_view kSettingsKey = "\\Software\\Kova\\Ostrevia\\Settings";      // 59
inline constexpr std::string_view kCommunication = "Communication";                           // 60
inline constexpr std::string_view kPort = "Port";                                             // 61
inline constexpr std::string_view kBaud = "Baud";                                             // 62
inline constexpr std::string_view kTimeout = "Timeout";                                       // 63
inline constexpr std::string_view kAddress = "Address";                                       // 64
inline constexpr std::string_view kDevice = "Device";                                         // 65
inline constexpr std::string_view kLabel = "Label";                                           // 66
inline constexpr std::string_view kPreferences = "Preferences";                               // 67
inline constexpr std::string_view kGraph = "Graph";                                           // 68
inline constexpr std::string_view kScale = "Scale";                                           // 69
inline constexpr std::string_view kConfiguratorKey = "\\Software\\Kova\\Ostrevia\\Configurator";  // 73
inline constexpr std::string_view kWindowSize = "Window Size";                                // 74
inline constexpr std::string_view kCor = "Cor";                                               // 84
inline constexpr std::string_view kLinhaPontilhada = "Linha Pontilhada";                      // 85
inline constexpr std::string_view kLargura = "Largura";                                       // 86
inline constexpr std::string_view kAutoComm = "AutoComm";                                     // 88, line 300
inline constexpr std::string_view kParity = "Parity";                                         // 89
// The preferences' language choice; a value this program added, with no text in the table.
inline constexpr std::string_view kLanguage = "Language";

// Names of this program's own, in no message table: the key under kSettingsKey that the exports keep
// their last choices in, and the CSV export's dialect there.
inline constexpr std::string_view kExport = "Export";
inline constexpr std::string_view kCsvDialect = "CsvDialect";

// The legacy settings file's fixed name.
inline constexpr std::string_view kLegacyIniName = "Ostrevia.ini";
// The translation line that replaces text 88.
inline constexpr int kAutoCommLine = 300;

// The names above by text number, for checking them against the message table.
struct NumberedText {
  int text;
  std::string_view value;
};
inline constexpr NumberedText kMessageTexts[] = {
    {33, kProgramKey}, {51, kProgramKey},  {52, kSettings},    {53, kPreferencias},     {54, kGrafico},
    {55, kGrid},       {56, kEscala},      {57, kDebug},       {58, kEnabled},          {59, kSettingsKey},
    {60, kCommunication}, {61, kPort},     {62, kBaud},        {63, kTimeout},          {64, kAddress},
    {65, kDevice},     {66, kLabel},       {67, kPreferences}, {68, kGraph},            {69, kScale},
    {73, kConfiguratorKey}, {74, kWindowSize}, {84, kCor},     {85, kLinhaPontilhada},  {86, kLargura},
    {88, kAutoComm},   {89, kParity},
};

}  // namespace ostrevia::settings_names
