#include "base/comm_status.h"

#include <mutex>
#include <utility>

#include "base/message_catalogue.h"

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
std::string& Prefix() {
  static std::string prefix = MainBuiltInTexts()[kTextCommError];
  return prefix;
}
std::pair<std::string, std::string>& LostTexts() {
  static std::pair<std::string, std::string> texts{MainBuiltInTexts()[kTextLinkLost],
                                                   MainBuiltInTexts()[kTextLinkRetrying]};
  return texts;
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

std::string LinkLostText(unsigned port) {
  std::lock_guard<std::mutex> lock(TextLock());
  return LostTexts().first + std::to_string(port) + LostTexts().second;
}

void SetLinkLostTexts(std::string before, std::string after) {
  std::lock_guard<std::mutex> lock(TextLock());
  LostTexts() = {std::move(before), std::move(after)};
}

}  // namespace ostrevia
