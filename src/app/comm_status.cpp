#include "app/comm_status.h"

#include <mutex>

namespace ostrevia {
namespace {
std::mutex& TextLock() {
  static std::mutex lock;
  return lock;
}
std::string& Text() {
  static std::string text;
  return text;
}
}  // namespace

std::string CommStatusText() {
  std::lock_guard<std::mutex> lock(TextLock());
  return Text();
}

void SetCommStatusText(std::string text) {
  std::lock_guard<std::mutex> lock(TextLock());
  Text() = std::move(text);
}

}  // namespace ostrevia
