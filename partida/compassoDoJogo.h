// The game's side of the pace the harness sets, the same on every system: it counts the frames the game copies to
// the screen, stops after each one the harness asked for, answers it, and runs the passes it grants. Each system's
// shim, preloaded into the game or linked around the library's copy to the screen, calls it after each copy and
// gives it the connection. The harness listens on 127.0.0.1 at the port in JOGO_COMPASSO; the lines it trades:
//   game -> harness  "quadro N"     the N-th frame is on the screen, and the game waits
//   harness -> game  "passos K"     show K more frames, then wait again
//   harness -> game  "teclas"       answered "teclas" and the scancodes the game's key array holds down now
//   harness -> game  "livre"        run unpaced from now on; the connection closing means the same
#ifndef COMPASSO_DO_JOGO_H
#define COMPASSO_DO_JOGO_H

#include <cstddef>
#include <string>

// After each frame copied to the screen; `teclas` is the library's key array, of `quantas` keys.
void quadroMostrado(const volatile char *teclas, int quantas);

// What each system's shim gives: the connection to the harness, made the first time, false where none answers.
bool conectarAoCompasso();
bool enviarAoCompasso(const std::string &linha);
// Up to `tamanho` bytes from the harness; 0 or less once the connection is closed.
long receberDoCompasso(char *bloco, std::size_t tamanho);
void fecharOCompasso();
// The frame just copied put where the harness reads it, before it is told.
void mostrarOQuadro();

#endif
