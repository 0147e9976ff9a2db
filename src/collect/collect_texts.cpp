/*
 * Looks up collection texts by code, giving an empty string for codes outside the tables, and
 * joins them into the failure message.
 */
#include "collect/collect_texts.h"

namespace ostrevia {

const CollectTexts& DefaultCollectTexts() {
  static const CollectTexts texts;
  return texts;
}

std::string CollectResultText(const CollectTexts& texts, int result) {
  if (result < 0 || static_cast<size_t>(result) >= texts.results.size()) return {};
  return texts.results[static_cast<size_t>(result)];
}

std::string LinkErrorText(const CollectTexts& texts, int32_t status) {
  if (status <= 0 || static_cast<size_t>(status) >= texts.linkErrors.size()) return {};
  return texts.linkErrors[static_cast<size_t>(status)];
}

std::string CollectFailureMessage(const CollectTexts& texts, int result, int32_t lastError) {
  std::string message = CollectResultText(texts, result);
  // Results 7 to 9 describe the logger, not the link. With the default texts, result 3 and
  // lastError 8 give "Erro na coleta!", then "Erro: Timeout" on the next line.
  if (result >= 7 && result <= 9) return message;
  return message + "\n" + texts.error + ": " + LinkErrorText(texts, lastError);
}

}  // namespace ostrevia
