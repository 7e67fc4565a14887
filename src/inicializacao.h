// The game's start-up: the library, the colour depth, the 800 x 600 window, timer, keyboard and mouse.
#ifndef INICIALIZACAO_H
#define INICIALIZACAO_H

// Colour depth asked for when the library cannot tell the desktop's.
constexpr int PROFUNDIDADE_PADRAO = 32;

#include <string>

// Starts everything the game needs, in that order; a failure is reported and ends the process.
void init();

// Reports a start-up step that failed, `acao` ("open the window"): by what the system ran short of, which errno
// names (the library keeps its error number there) or which a test of memory shows now, else by the library's own
// text, else by `conselho`.
[[noreturn]] void falharAo(const std::string &acao, const std::string &conselho = "");

#endif
