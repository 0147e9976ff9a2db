#include "base/network_lock.h"

namespace ostrevia {
std::mutex& NetworkLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace ostrevia
