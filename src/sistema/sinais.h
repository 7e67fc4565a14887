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

// After a run ended by a request has released everything, ends the process by that same signal; else returns,
// and from then on a request ends the process at once.
void repetirSinal();

#endif
