// Between the part of the termination requests every system shares (sinais.cpp: the first request, and whether
// the frame loop is there to see it) and each system's own part, which takes the signals in.
#ifndef SINAIS_SO_H
#define SINAIS_SO_H

// Records a request, the first one counting: the signal the process must end by at once, or 0 when the frame loop,
// or the teardown after it, will see the request. Safe in a signal handler.
int anotarPedido(int sinal);

// After a run ended by a request has released everything: ends the process by `sinal`.
[[noreturn]] void encerrarDepoisDoLaco(int sinal);

#endif
