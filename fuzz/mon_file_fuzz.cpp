// Bytes as a .mon file: the reader stops or reads without fault, a set-up read whole is written and
// read again, and the INI text keeps every line of a file with "\r\n" line ends as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text_codec.h"
#include "monitor/ini_document.h"
#include "monitor/mon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = ostrevia::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

  bool crlfOnly = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
  for (size_t i = 0; crlfOnly && i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlfOnly = false;
  if (crlfOnly && ostrevia::IniDocument(text).Text() != text) std::abort();

  ostrevia::MonitoringFile file;
  const auto result = ostrevia::ParseMonitoringText(text, file);
  if (result.outcome != ostrevia::MonitoringLoadResult::kRead) return 0;
  const std::string written = ostrevia::MonitoringText(text, file);
  ostrevia::MonitoringFile again;
  ostrevia::ParseMonitoringText(written, again);
  if (again.Windows.size() > file.Windows.size()) std::abort();
  return 0;
}
