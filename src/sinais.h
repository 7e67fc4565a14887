// Termination requests (SIGTERM, SIGINT): a run they end unwinds as after Esc, then the process ends by them.
#ifndef SINAIS_H
#define SINAIS_H

// Takes over the signals from the library, whose own handler can abort the process.
void ouvirSinais();

// After a run ended by a signal has released everything, ends the process by that same signal; else returns.
void repetirSinal();

#endif
