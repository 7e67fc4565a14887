// The report of a start-up failure: a message to the user, then exit status -1. falharAo (inicializacao.h) names
// what the system ran short of, and ends here too.
#ifndef FALHA_H
#define FALHA_H

#include <string>

#include "sistema/saidas.h"

// Leaves the graphics mode if one is set, shows `texto` with the library's message box and ends the process.
[[noreturn]] void falhar(const std::string &texto);

#endif
