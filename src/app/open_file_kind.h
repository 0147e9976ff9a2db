#pragma once
// What "&Abrir" opens a chosen file as: a monitoring set-up or a history file.
//
// The file's content decides: a set-up is INI text whose first line that is not blank is a section
// header ("[Comm Config]", "[Graph 1]"); anything else that can be read is a history file (one begins
// with its version mark, one of the older layout with binary fields). A file that cannot be read, or
// is empty, goes by its name (".mon" or ".hst", in any letter case), and a name with neither or both by
// the filter chosen in the dialog.
#include <string>
#include <string_view>

namespace ostrevia {

enum class OpenedFileKind { History, Monitoring };

// The kind by the first bytes of a file; false when they tell nothing (no bytes, only blanks).
bool KindOfContent(std::string_view firstBytes, OpenedFileKind& kind);

OpenedFileKind KindOfOpenedFile(const std::string& path, bool monitoringFilterChosen);

}  // namespace ostrevia
