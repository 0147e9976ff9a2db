#pragma once
// CommStatusText: the communication status line. The poll step writes it after every live read
// ("Erro de comunicação Código " + status, or empty after a success); the main window's timer shows it.
#include <string>

namespace ostrevia {
std::string CommStatusText();
void SetCommStatusText(std::string text);
}  // namespace ostrevia
