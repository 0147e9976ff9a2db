/*
 * Decides which help file to open and looks for a viewer for the .chm format. ResolveHelp prefers
 * the .chm beside the program, then goes through ManualFolders in order; the result of
 * FindChmViewer can tell its caller whether a viewer exists. Nothing is opened here, only paths
 * are returned.
 */
#include "app/help_files.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace ostrevia {
namespace {

// The error_code overload makes an unreadable or missing path count as no file instead of
// throwing.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> ManualFolders(const std::string& executableFolder) {
  namespace fs = std::filesystem;
  const fs::path folder(executableFolder);
  // For "/usr/bin" this gives "/usr/bin/manual" and "/usr/share/ostrevia/manual". A trailing slash
  // would make parent_path return "/usr/bin" itself.
  return {(folder / "manual").string(),
          (folder.parent_path() / "share" / "ostrevia" / "manual").lexically_normal().string()};
}

HelpTarget ResolveHelp(const std::string& executableFolder, std::string_view page, bool chmViewer) {
  namespace fs = std::filesystem;
  HelpTarget target;
  const fs::path chm = fs::path(executableFolder) / std::string(kHelpFileName);
  if (chmViewer && IsFile(chm)) {
    target.Kind = HelpKind::Chm;
    target.Path = chm.string();
    return target;
  }
  std::string name(page);
  if (const size_t hash = name.find('#'); hash != std::string::npos) {
    target.Fragment = name.substr(hash + 1);
    name.resize(hash);
  }
  // A request such as "#part" leaves no page name, so the fragment applies to the index.
  if (name.empty()) name = std::string(help_pages::kIndex);
  for (const std::string& folder : ManualFolders(executableFolder)) {
    const fs::path wanted = fs::path(folder) / name;
    const fs::path index = fs::path(folder) / std::string(help_pages::kIndex);
    if (IsFile(wanted)) {
      target.Kind = HelpKind::Manual;
      target.Path = wanted.string();
      return target;
    }
    if (IsFile(index)) {
      target.Kind = HelpKind::Manual;
      target.Path = index.string();
      // The fragment belongs to the missing page, not to the index.
      target.Fragment.clear();
      return target;
    }
  }
  return target;
}

std::optional<std::string> FindChmViewer(const std::string& pathVariable) {
  namespace fs = std::filesystem;
  static constexpr const char* kViewers[] = {"xchm", "kchmviewer", "chmsee"};
  // The viewer order outranks the PATH order: a later folder's xchm wins over an earlier folder's
  // kchmviewer.
  for (const char* viewer : kViewers) {
    size_t from = 0;
    while (from <= pathVariable.size()) {
      size_t to = pathVariable.find(':', from);
      if (to == std::string::npos) to = pathVariable.size();
      const std::string folder = pathVariable.substr(from, to - from);
      if (!folder.empty()) {
        const fs::path candidate = fs::path(folder) / viewer;
        if (IsFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      }
      // After the last entry this passes size() and ends the loop: for "/usr/bin:/bin" (13
      // characters) from goes 0, 9, 14.
      from = to + 1;
    }
  }
  return std::nullopt;
}

}  // namespace ostrevia
