#pragma once
// What the configurator launcher TFormCfg ("Executa o Configurador") knows without its window: the
// configurators it offers, their program paths under the Configurator key of the settings store (one
// text value per configurator, named after it), the open dialog's filters, the checks made before a
// program is started, and the dialog's texts with the translation lines that replace them.
//
// Translation lines of the dialog (Language.trl, counted from 0):
//   226 the caption "Executa o Configurador"      113 LabelDev "Dispositivo" (the configurator list)
//   228 LabelPath "Programa"                      230 ButtonBrowse "&Procurar..."
//   231 ButtonRun "&Executar"                     152 ButtonClose "&Fechar" (the main window's "&Fechar")
//   282 text 0, the open dialog's first filter "Programas (*.exe)|*.EXE"
//   232 text 1, "Informe o programa do configurador!" (Executar with no program given)
//   233 text 2, "Não foi possível executar o programa " (followed by the path and the reason)
//   234 text 3, "Selecione o programa do configurador" (the open dialog's title)
// The second filter, any executable file, has no line: programs on this system carry no ".exe".
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_catalogue.h"

namespace ostrevia {

class SettingsStore;

// The configurators offered, in list order; each one's name is also its value name in the store.
inline constexpr std::string_view kConfiguratorNames[] = {"Murlen Track", "Vextrano"};

enum ConfiguratorText : int {
  kCfgTextFilter = 0,
  kCfgTextNoProgram = 1,
  kCfgTextNotStarted = 2,
  kCfgTextChooseTitle = 3,
  kCfgTextExecutableFilter = 4,
  kCfgTextSaveFailed = 5,
};

std::vector<std::string> ConfiguratorBuiltInTexts();
std::span<const TranslationTarget> ConfiguratorCaptionLines();
std::span<const MessageLine> ConfiguratorMessageLines();

// One configurator and the program path stored for it ("" when none is).
struct ConfiguratorEntry {
  std::string Name;
  std::string Path;
  friend bool operator==(const ConfiguratorEntry&, const ConfiguratorEntry&) = default;
};

// Every offered configurator with its stored path: the values of the Configurator key are read once
// (as the launcher does when it is created); value names compare without regard to letter case, a value
// that is not text counts as no path, and values of configurators not offered are left alone.
std::vector<ConfiguratorEntry> ReadConfiguratorPaths(const SettingsStore& store);
// Writes one configurator's path, creating the key when missing; false when the store cannot be written.
bool WriteConfiguratorPath(SettingsStore& store, std::string_view name, std::string_view path);

// Why `path` cannot be started, checked before anything is closed or started; none when it looks
// startable (an existing regular file the user may execute). The reason is a sentence for the user.
std::optional<std::string> ProgramProblem(const std::string& path);

// The message when the program did not start: text 2, the path in quotes, then the reason.
std::string NotStartedMessage(const MessageTable& texts, const std::string& path,
                              const std::string& reason);

}  // namespace ostrevia
