// The program's one way of reporting a start-up failure: a message to the user, then exit status -1.
#ifndef FALHA_H
#define FALHA_H

#include <string>

// Exit status of a run that could not start.
constexpr int SAIDA_FALHA = -1;

// Leaves the graphics mode if one is set, shows `texto` with the library's message box and ends the process.
[[noreturn]] void falhar(const std::string &texto);

#endif
