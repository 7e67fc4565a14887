// Termination requests (SIGTERM, SIGINT, SIGHUP and SIGQUIT; SIGTERM and SIGINT on Windows), the process's own
// business: while the frame loop runs, one ends the loop and the run unwinds as after Esc; at any other moment it
// ends the process at once. Either way the process ends by that same signal, leaving nothing behind.
#ifndef SINAIS_H
#define SINAIS_H

#include <chrono>

// Takes the requests over from the system and the library for the whole run: the first call of main. A signal the
// game was started with ignored (nohup, a background job) stays ignored. SIGCHLD, which a launcher may leave
// ignored, gets its default action back: the library waits for its message program, and an ignored SIGCHLD
// leaves it no status to read.
void ouvirSinais();

// The library calls a request must not cut short: its own start, which puts in signal handlers of its own, and the
// opening of the window, which makes shared memory that is handed over to the system only once it returns.
enum class Retido : unsigned char { Nada, Inicio, Janela };

// Around such a call: a request that comes meanwhile waits, for the library's start only until its handlers are
// in, for the window until the call is over, half a second at most either way (saying so on standard error if it
// ran out), then ends the process, the window's memory handed over.
void reterSinais(Retido chamada);
void liberarSinais();

// From now on a request only asks the frame loop to stop, which reads it once per pass.
void entregarSinaisAoLaco();
bool encerramentoPedido();

// From now on the run has a moment (half a second) to end, with exit status `saida`: should its teardown wait for a
// window system that does not answer (an X server stopped, as a hung server is), the process ends anyway when the
// moment is up, with that status, after saying so on standard error, `aviso` first if given. Called again while a
// limit runs, it changes nothing. A request that the frame loop is to see gets the same moment from its coming, to
// end by that very signal: a frozen server never keeps one waiting.
void limitarOFim(int saida, const char *aviso = nullptr);
// Until tirarOLimite, the process may wait `prazo` for something the window system owes it: when that is up, it
// ends with status `saida`, after saying `motivo` on standard error.
void limitarAEspera(std::chrono::milliseconds prazo, int saida, const char *motivo);

// Takes the limit away, while something that may rightly last runs: a message waiting for its OK.
void tirarOLimite();

// After a run ended by a request has released everything, ends the process by that same signal; else returns,
// and from then on a request ends the process at once.
void repetirSinal();

#endif
