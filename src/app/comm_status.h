#pragma once
// CommStatusText: the communication status line. The poll step writes it after every live read
// ("Erro de comunicação Código " + status, or empty after a success); the main window's timer shows it.
#include <string>

namespace ostrevia {
std::string CommStatusText();
void SetCommStatusText(std::string text);
// The text a failed read's status number follows: the main window's text 30 as its table holds it
// (translated from line 86), set when the table is built; its built-in text until then.
std::string CommErrorPrefix();
void SetCommErrorPrefix(std::string prefix);
}  // namespace ostrevia
