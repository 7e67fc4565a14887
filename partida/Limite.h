// One run of the game under a resource limit (ulimit -v, -n, -u), judged from outside, as the failure tests and
// the memory sweep judge it.
#ifndef LIMITE_H
#define LIMITE_H

#include <string>

#include "ClienteX.h"
#include "Processo.h"
#include "ServidorX.h"

// Starts `execucao` with `recurso` limited to `limite`, the keyboard map changing all along if `teclasMudando`,
// and tells how the run went: "plays" once its window shows the picture and it has played on for a moment, then
// ended by SIGTERM as asked; otherwise how it ended ("exit 255", "signal 11", "hung") and what it wrote.
// Whether the game's window shows the picture, so that its frame loop runs. A window that a failing start closes
// while it is read shows nothing.
bool mostraAFigura(ClienteX &x);

// With `atrasos`, the game is made to fall behind the map's changes while it plays: stopped (SIGSTOP) for 90 ms
// of every 100, that many times, as a loaded machine leaves its threads waiting.
std::string jogarComLimite(const ServidorX &servidor, Execucao execucao, int recurso, unsigned long limite,
                           bool teclasMudando, int atrasos = 0);

#endif
