/*
 * Builds the file names for saving a history, both the proposed and the chosen one passing through
 * WithExtension.
 */
#include "app/history_save.h"

#include "base/file_name.h"

namespace ostrevia {
namespace {

constexpr std::string_view kExtension = ".hst";

std::string WithExtension(std::string name) {
  if (name.find(kExtension) == std::string::npos) name += kExtension;
  return name;
}

}  // namespace

std::string ProposedHistoryFileName(std::string_view caption, bool captionIsPath) {
  const size_t slash = captionIsPath ? caption.rfind('/') : std::string_view::npos;
  // For the path "/dados/a.hst" the slash is at 6, so "/dados/" is kept and only "a.hst" is
  // repaired.
  const size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
  return WithExtension(std::string(caption.substr(0, nameAt)) + RepairFileName(caption.substr(nameAt)));
}

std::string ChosenHistoryFileName(std::string_view chosen) { return WithExtension(std::string(chosen)); }

}  // namespace ostrevia
