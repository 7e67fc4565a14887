// The window's X11 shared memory, which the library makes and marks for removal only at its own shutdown: handed
// to the system so that the segment goes with the process however the process ends.
#ifndef MEMORIA_DA_JANELA_H
#define MEMORIA_DA_JANELA_H

// Marks every shared memory segment this process made for removal: each then goes once the game and the X server
// have both let go of it. Called once the window is open, before a termination request may end the process, and
// again where the X server is lost while the window opens; errno is left as it was. Nothing to do where the system
// frees all of it.
void entregarMemoriaDaJanela();

#endif
