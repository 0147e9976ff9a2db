#include "base/file_name.h"

namespace ostrevia {

std::string RepairFileName(std::string_view name) {
  std::string repaired(name);
  for (char& c : repaired) {
    switch (c) {
      case '/': case '|': case '<': case '>': case '?': case '*':
        c = '_';
        break;
      default:
        break;
    }
  }
  return repaired;
}

}  // namespace ostrevia
