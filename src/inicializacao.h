// The game's start-up: the library, the colour depth, the 800 x 600 window, timer, keyboard and mouse.
#ifndef INICIALIZACAO_H
#define INICIALIZACAO_H

// Colour depth asked for when the library cannot tell the desktop's.
constexpr int PROFUNDIDADE_PADRAO = 32;

// Starts everything the game needs, in that order; a failure is reported and ends the process.
void init();

#endif
