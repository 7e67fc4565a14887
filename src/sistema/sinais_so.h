// Between the part of the termination requests every system shares (sinais.cpp: the first request, and whether
// the frame loop is there to see it) and each system's own unit, which takes the signals in.
//
// Each system's unit (sinais_linux.cpp, sinais_windows.cpp) gives:
// - ouvirSinais: takes the system's termination signals over, leaving ignored those the game was started with
//   ignored, and from then on hands each one that comes to anotarPedido, then ends the process at once by the
//   signal it returns, if any;
// - reterSinais and liberarSinais: between them, a request that would end the process at once waits, a moment at
//   most, for the held call to end (where ending the process in the middle of it would leave something behind or
//   let the library's own handlers run), or nothing where no such harm can come;
// - encerrarDepoisDoLaco, below.
// Ending the process "by a signal" means as that signal's default action would, without a core file, so that
// whoever sent it sees it obeyed.
#ifndef SINAIS_SO_H
#define SINAIS_SO_H

// Given by sinais.cpp. Records a request, the first one counting: the signal the process must end by at once, or 0
// when the frame loop, or the teardown after it, will see the request. Safe in a signal handler.
int anotarPedido(int sinal);

// Given by each system's unit. After a run ended by a request has released everything: ends the process by
// `sinal`.
[[noreturn]] void encerrarDepoisDoLaco(int sinal);

#endif
