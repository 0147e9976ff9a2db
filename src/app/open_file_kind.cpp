/*
 * Tells a monitoring set-up from a history file by the first 4096 bytes, then by the name and last
 * by the dialog's filter when those bytes are blank or cannot be read.
 */
#include "app/open_file_kind.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace ostrevia {

bool KindOfContent(std::string_view bytes, OpenedFileKind& kind) {
  // A byte order mark would otherwise hide the '[' that opens a section.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  // Without a line end the count is huge and substr stops at the end of the bytes.
  const std::string_view line = bytes.substr(start, bytes.find_first_of("\r\n", start) - start);
  const bool section = line.front() == '[' && line.find(']') != std::string_view::npos;
  kind = section ? OpenedFileKind::Monitoring : OpenedFileKind::History;
  return true;
}

OpenedFileKind KindOfOpenedFile(const std::string& path, bool monitoringFilterChosen) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string first(4096, '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    first.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    OpenedFileKind kind;
    if (KindOfContent(first, kind)) return kind;
  }
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool mon = lower.find(".mon") != std::string::npos, hst = lower.find(".hst") != std::string::npos;
  // A name with both or neither, such as "a.mon.hst", falls through to the filter.
  if (mon != hst) return mon ? OpenedFileKind::Monitoring : OpenedFileKind::History;
  return monitoringFilterChosen ? OpenedFileKind::Monitoring : OpenedFileKind::History;
}

}  // namespace ostrevia
