/*
 * Keeps two process-wide strings, the status line and the error prefix, behind one mutex. Readers
 * get copies made under the lock, so a later write cannot change text already handed out.
 */
#include "app/comm_status.h"

#include <mutex>

#include "app/message_catalogue.h"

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
// Initialised at the first call, which happens with TextLock held.
std::string& Prefix() {
  static std::string prefix = MainBuiltInTexts()[kTextCommError];
  return prefix;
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

std::string CommErrorPrefix() {
  std::lock_guard<std::mutex> lock(TextLock());
  return Prefix();
}

void SetCommErrorPrefix(std::string prefix) {
  std::lock_guard<std::mutex> lock(TextLock());
  Prefix() = std::move(prefix);
}

}  // namespace ostrevia
