#pragma once
// The history texts table: 20 texts shared by the history file reader and the text exports,
// replaced from the translation file at start-up.
#include <string>

namespace ostrevia {

class TranslationList;

enum HistoryTextEntry {
  kHistTitle = 0,            // "Arquivo Histórico"
  kHistTitleLine = 1,        // "Título"
  kHistFileName = 2,         // "Nome do Arquivo"
  kHistFirstAcquisition = 3,
  kHistLastAcquisition = 4,
  kHistSampleCount = 5,
  kHistInterval = 6,
  kHistHours = 7,
  kHistMinutes = 8,
  kHistSeconds = 9,
  kHistSerialNumber = 10,
  kHistFirmware = 11,
  kHistColumnHeader = 16,
  kHistDashLine16 = 17,
  kHistInvalidFormat = 18,   // "Formato de Histórico inválido"
  kHistTextCount = 20
};

const std::string& HistoryText(int entry);
// Replaces the translated entries from their lines; a line the file lacks keeps the built-in text.
// Returns the first missing line number, or -1 when every line was there.
int TranslateHistoryTexts(const TranslationList& translation);
// Back to the built-in texts (tests).
void ResetHistoryTexts();

}  // namespace ostrevia
