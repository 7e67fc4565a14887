// The display going away under a running game: on X11, the X server closing or dying at any moment, the library
// starting and a failure message's box included.
#ifndef TELA_H
#define TELA_H

// From now on, a display that goes away ends the process at once with SAIDA_SEM_TELA, after a message on standard
// error, and a connection closed for want of memory with the failure status; call it before the library starts,
// which connects to the display.
void encerrarAoPerderATela();

#endif
