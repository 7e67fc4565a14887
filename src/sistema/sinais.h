// Termination requests (SIGTERM, SIGINT, SIGHUP and SIGQUIT; SIGTERM and SIGINT on Windows), the process's own
// business: while the frame loop runs, one ends the loop and the run unwinds as after Esc; at any other moment it
// ends the process at once. Either way the process ends by that same signal, leaving nothing behind.
#ifndef SINAIS_H
#define SINAIS_H

// Takes the requests over from the system and the library for the whole run: the first call of main. A signal the
// game was started with ignored (nohup, a background job) stays ignored.
void ouvirSinais();

// Around the library's own start and the opening of the window: a request that comes meanwhile waits until the
// call is over, a moment at most, so that it never cuts one short. The library's start puts in signal handlers of
// its own, and the window holds shared memory, which must be handed over before a request can end the process.
void reterSinais();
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
// Takes the limit away, while something that may rightly last runs: a message waiting for its OK.
void tirarOLimite();

// After a run ended by a request has released everything, ends the process by that same signal; else returns,
// and from then on a request ends the process at once.
void repetirSinal();

#endif
