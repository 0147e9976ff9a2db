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
// The status line while the link's port is lost and retried: the main window's texts 91 and 92 around
// the port number, "Conexão perdida na porta COM7. Tentando reconectar...". The texts are set, as the
// prefix above, when the main window's table is built.
std::string LinkLostText(unsigned port);
void SetLinkLostTexts(std::string before, std::string after);
}  // namespace ostrevia
