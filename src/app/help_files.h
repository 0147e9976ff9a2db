#pragma once
// Where the help comes from. The program ships its manual as HTML pages in Portuguese, found beside the
// program ("manual/" in the folder of the executable, as the build tree has it) or, installed, in
// "<prefix>/share/ostrevia/manual/" (the executable being in "<prefix>/bin"; the program's data, not its
// documentation, so that a system without /usr/share/doc still has it). A help file
// "Lumeno.chm" beside the program is opened instead, at its default topic, when a viewer for that
// format is installed. Every help command, F1 and each dialog's "Ajuda" open a page of the manual.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevia {

inline constexpr std::string_view kHelpFileName = "Lumeno.chm";

// The pages of the manual, by what they tell.
namespace help_pages {
inline constexpr std::string_view kIndex = "index.html";                 // the main window, F1
inline constexpr std::string_view kNetwork = "rede.html";                // TFormConfigure, TFormAdvance, TFormSelectDevice
inline constexpr std::string_view kMonitoring = "monitoracao.html";      // TFormGraph, TFormConfMonitor, TFormPenConf
inline constexpr std::string_view kCollect = "coleta.html";              // TFormCollect
inline constexpr std::string_view kHistory = "historico.html";           // TFormFile, TFormList, TFormRange
inline constexpr std::string_view kPreferences = "preferencias.html";    // TFormPrefs
inline constexpr std::string_view kConfigurators = "configuradores.html";  // TFormCfg
inline constexpr std::string_view kDump = "dump.html";                   // TfrmDump
inline constexpr std::string_view kFiles = "arquivos.html";              // the files a user meets
inline constexpr std::string_view kCommandLine = "linha-de-comando.html";  // ostrevia, ostrevia-cli, ostrevia-sim
}  // namespace help_pages

// The folders that may hold the manual, in the order they are tried.
std::vector<std::string> ManualFolders(const std::string& executableFolder);

enum class HelpKind { Chm, Manual, None };

struct HelpTarget {
  HelpKind Kind = HelpKind::None;
  std::string Path;      // the file to open: the .chm, or the manual's page (its index when the page is missing)
  std::string Fragment;  // the part after "#" of a page, when asked for
};

// What a help request for `page` (optionally "page.html#part") opens: the help file beside the program
// when it exists and `chmViewer` names a viewer, else the page in the first manual folder that has it;
// None when there is no manual at all.
HelpTarget ResolveHelp(const std::string& executableFolder, std::string_view page, bool chmViewer);

// A viewer of .chm files found on the PATH, by the usual program names; none when there is none.
std::optional<std::string> FindChmViewer(const std::string& pathVariable);

}  // namespace ostrevia
