#pragma once
// The program's UTF-8 text as a QString, for the windows.
#include <QString>
#include <string_view>

namespace ostrevia {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ostrevia
