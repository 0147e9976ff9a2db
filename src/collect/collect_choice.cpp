/*
 * Turns the network's devices into the list a user can collect from, turns the user's pick into a
 * request, and words the messages for a port that did not open or an erase that did not happen.
 * The list from CollectableDevices is the common ground: the indexes InitialCollectIndex returns
 * and ChooseCollection accepts are positions in it, so both need the same unchanged list. The
 * functions keep no state of their own.
 */
#include "collect/collect_choice.h"

#include "collect/collect_texts.h"
#include "collect/memory_download.h"
#include "devices/device_list.h"

namespace ostrevia {

// Labels and types are copied out, so the result stays usable after the caller has released the
// lock.
std::vector<CollectCandidate> CollectableDevices(const DeviceList& devices) {
  std::vector<CollectCandidate> offered;
  for (size_t i = 0; i < devices.Count(); ++i) {
    const Device& device = devices.At(i);
    if (device.TypeName == kCollectLoggerType && !device.Name.empty()) offered.push_back({device.Name, device.TypeName});
  }
  return offered;
}

// When two loggers share a label, the first one wins. An empty lastCollected matches nothing
// CollectableDevices returns, since it leaves out unlabelled devices, and so leads to entry 0.
int InitialCollectIndex(const std::vector<CollectCandidate>& offered, std::string_view lastCollected) {
  if (offered.empty()) return -1;
  for (size_t i = 0; i < offered.size(); ++i) {
    if (offered[i].Name == lastCollected) return static_cast<int>(i);
  }
  return 0;
}

std::optional<CollectChoice> ChooseCollection(const std::vector<CollectCandidate>& offered, int index, bool erase) {
  // The sign is tested before the cast. With two loggers offered, 0 and 1 pass, while -1 (nothing
  // selected) and 2 give no choice.
  if (index < 0 || static_cast<size_t>(index) >= offered.size()) return std::nullopt;
  return CollectChoice{offered[static_cast<size_t>(index)].Name, erase};
}

std::string CollectPortMessage(const std::string& portName, const std::string& reason) {
  std::string text = "A Porta Serial " + portName + " não pôde ser aberta para a coleta";
  if (!reason.empty()) text += ": " + reason;
  return text + ". Nada foi lido do Murlentrack.";
}

namespace {

// Keeps the brackets in the messages from being empty: status 8 gives its text from the default
// table, while a status without one, such as 12, gives "código 12".
std::string StatusText(const CollectTexts& texts, int16_t status) {
  const std::string why = LinkErrorText(texts, status);
  return why.empty() ? "código " + std::to_string(status) : why;
}

}  // namespace

std::string CollectEraseMessage(const std::string& loggerName, const EraseReport& erase, const CollectTexts& texts) {
  if (!erase.requested || erase.done) return {};
  // Tested before the "não foi apagada" wording, which would claim more than is known here.
  if (erase.unknown) {
    return "Não se sabe se a memória de \"" + loggerName +
           "\" foi apagada: o Murlentrack não confirmou o apagamento (" + StatusText(texts, erase.status) +
           ") e a contagem de palavras gravadas não pôde ser lida (" +
           StatusText(texts, erase.checkStatus) +
           "). As aquisições coletadas estão no gráfico; colete de novo para ver o que o Murlentrack ainda guarda.";
  }
  std::string text = "A memória de \"" + loggerName + "\" não foi apagada";
  // A disturbed line takes precedence over the status; with neither, the sentence gives no reason.
  if (erase.lineDisturbed) {
    text += ": chegaram na linha bytes que nenhuma troca pediu durante a coleta (uma resposta atrasada ou ruído)";
  } else if (erase.status != 0) {
    text += ": " + StatusText(texts, erase.status);
  }
  if (erase.checked) text += "; o Murlentrack ainda guarda " + std::to_string(erase.wordsLeft) + " palavras";
  return text + ". As aquisições coletadas estão no gráfico e continuam no Murlentrack.";
}

// The order must follow CollectDialogText, whose values index this list.
std::vector<std::string> CollectDialogBuiltInTexts() {
  return {"Nenhum", "Não há Murlentrack na rede para coletar! Inclua-o em Dispositivo > Configurar.",
          "Coletando as aquisições"};
}

std::span<const TranslationTarget> CollectDialogCaptionLines() {
  // Static because the returned span only points at the array; a plain local would be gone when
  // the caller reads it.
  static constexpr TranslationTarget kLines[] = {
      {"FormCollect", 191}, {"LabelName", 139},    {"LabelDev", 113},
      {"ButtonOK", 22},     {"ButtonCancel", 105}, {"ckEraseAcquis", 259},
  };
  return kLines;
}

std::span<const MessageLine> CollectDialogMessageLines() {
  static constexpr MessageLine kLines[] = {
      {kCollectTextNone, 90}, {kCollectTextNoLogger, 192}, {kCollectTextCollecting, 189}};
  return kLines;
}

}  // namespace ostrevia
