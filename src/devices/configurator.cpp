/*
 * Gives the launcher dialog its texts, the translation lines that replace them, the stored program
 * paths and the check of a program file. Nothing is kept between calls: the store and the text
 * table are passed in by the caller. A path read here is shown by the dialog, written back once
 * chosen, and has to pass ProgramProblem before a start is tried.
 */
#include "devices/configurator.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "base/settings_names.h"
#include "base/settings_store.h"

namespace ostrevia {

// A text's position is its ConfiguratorText value, so both lists must keep the same order. The
// last two have no entry in ConfiguratorMessageLines.
std::vector<std::string> ConfiguratorBuiltInTexts() {
  return {
      "Programas (*.exe)|*.EXE",
      "Informe o programa do configurador!",
      "Não foi possível executar o programa ",
      "Selecione o programa do configurador",
      "Programas executáveis (*)|*",
      "Erro ao salvar configurações !",
  };
}

std::span<const TranslationTarget> ConfiguratorCaptionLines() {
  static constexpr TranslationTarget kLines[] = {
      {"FormCfg", 226},      {"LabelDev", 113},  {"LabelPath", 228},
      {"ButtonBrowse", 230}, {"ButtonRun", 231}, {"ButtonClose", 152},
  };
  return kLines;
}

std::span<const MessageLine> ConfiguratorMessageLines() {
  static constexpr MessageLine kLines[] = {
      {kCfgTextFilter, 282}, {kCfgTextNoProgram, 232}, {kCfgTextNotStarted, 233}, {kCfgTextChooseTitle, 234}};
  return kLines;
}

std::vector<ConfiguratorEntry> ReadConfiguratorPaths(const SettingsStore& store) {
  std::vector<ConfiguratorEntry> entries;
  for (std::string_view name : kConfiguratorNames) {
    ConfiguratorEntry entry{std::string(name), ""};
    // A configurator without a stored path still gets an entry, which keeps the entries in step
    // with the dialog's list.
    if (auto path = store.ReadString(settings_names::kConfiguratorKey, name)) entry.Path = *path;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool WriteConfiguratorPath(SettingsStore& store, std::string_view name, std::string_view path) {
  return store.WriteString(settings_names::kConfiguratorKey, name, path);
}

std::optional<std::string> ProgramProblem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Links are followed, so a link to a program passes as a regular file.
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return "o arquivo não existe.";
  if (fs::is_directory(status)) return "é uma pasta, não um programa.";
  if (!fs::is_regular_file(status)) return "não é um arquivo de programa.";
  if (::access(path.c_str(), X_OK) != 0) return "o arquivo não tem permissão de execução.";
  return std::nullopt;
}

std::string NotStartedMessage(const MessageTable& texts, const std::string& path,
                              const std::string& reason) {
  std::string text = texts[kCfgTextNotStarted] + "\"" + path + "\"";
  if (!reason.empty()) text += ": " + reason;
  return text;
}

}  // namespace ostrevia
