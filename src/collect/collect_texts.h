#pragma once
// The texts of a collection: the progress window's lines while the logger is read, the result of the
// download by code, and the link error texts by status. A translation replaces them as a whole table.
#include <array>
#include <cstdint>
#include <string>

namespace ostrevia {

struct CollectTexts {
  std::string caption = "Coleta";
  std::string readingPart1 = "Lendo 1ª parte Configuração";
  std::string readingPart2 = "Lendo 2ª parte Configuração";
  std::string collecting = "Coletando as aquisições";
  // By result code 0..9; 0 and 6 have no text.
  std::array<std::string, 10> results = {
      "",
      "Erro na leitura da 1ª parte da configuração!",
      "Erro na leitura da 2ª parte da configuração!",
      "Erro na coleta!",
      "Não há aquisições para coletar!",
      "Erro na leitura da 3ª parte da configuração!",
      "",
      "Relógio não localizado!",
      "Memórias não localizadas!",
      "Relógio e Memórias não localizados!",
  };
  std::string error = "Erro";
  // By link status 1..8 (entry 0 unused).
  std::array<std::string, 9> linkErrors = {
      "",
      "Endereço de retorno inválido!",
      "Número de bytes a receber inválido!",
      "Endereço de registrador inválido!",
      "Valor escrito de retorno inválido!",
      "Resposta de exceção!",
      "Comando inválido",
      "CRC inválido",
      "Timeout",
  };
};

const CollectTexts& DefaultCollectTexts();

// The text of a result code; empty for 0 and for codes without one.
std::string CollectResultText(const CollectTexts& texts, int result);
// The text of a link status; empty for 0 and for statuses without one.
std::string LinkErrorText(const CollectTexts& texts, int32_t status);
// What the user is told when a collection ends with `result` (not 0): the logger states (7, 8, 9) by
// their text alone; every other code by its text, a line break, "Erro: " and the link error text of
// the record's LastError.
std::string CollectFailureMessage(const CollectTexts& texts, int result, int32_t lastError);

}  // namespace ostrevia
