#include "base/history_texts.h"

#include <array>

#include "base/translation.h"

namespace ostrevia {
namespace {

const std::array<std::string, kHistTextCount> kBuiltIn = {
    "Arquivo Histórico",
    "Título",
    "Nome do Arquivo",
    "Primeira Aquisição",
    "Última Aquisição",
    "Número de Intervalos Base",
    "Intervalo Base entre Aquisições",
    "h",
    "min",
    "seg",
    "Número de Série",
    "Versão de Firmware",
    "Pena",
    "Parâmetro",
    "Dispositivo",
    "Rótulo",
    " N#  Data       Hora        Canal 1  Canal 2  Canal 3  Canal 4  Canal 5  Canal 6  Canal 7  Canal 8  Canal 9"
    " Canal 10 Canal 11 Canal 12 Canal 13 Canal 14 Canal 15 Canal 16",
    "---  ---------- ----------  -------  -------  -------  -------  -------  -------  -------  -------  -------"
    " -------- -------- -------- -------- -------- -------- --------",
    "Formato de Histórico inválido",
    "",
};

// Entry -> translation line; -1 where the entry is never translated.
constexpr std::array<int, kHistTextCount> kLines = {154, 138, 197, 198, 199, 200, 202, 214, 215, 201,
                                                    203, 204, 144, 140, 113, 114, 216, -1,  218, -1};

std::array<std::string, kHistTextCount>& Table() {
  static std::array<std::string, kHistTextCount> table = kBuiltIn;
  return table;
}

}  // namespace

const std::string& HistoryText(int entry) { return Table().at(static_cast<size_t>(entry)); }

int TranslateHistoryTexts(const TranslationList& translation) {
  int firstMissing = -1;
  for (int entry = 0; entry < kHistTextCount; ++entry) {
    if (kLines[entry] < 0) continue;
    if (const std::string* line = translation.Line(static_cast<size_t>(kLines[entry]))) {
      Table()[entry] = *line;
    } else if (firstMissing < 0 || kLines[entry] < firstMissing) {
      firstMissing = kLines[entry];
    }
  }
  return firstMissing;
}

void ResetHistoryTexts() { Table() = kBuiltIn; }

}  // namespace ostrevia
