// What a run of the game may leave behind in the system, as the tests that end it at odd moments look for it: its
// window's shared memory, its orphaned children, core files.
#ifndef SOBRAS_H
#define SOBRAS_H

#include <sys/types.h>

// The shared memory segments the process `pid` made that are in the system now; `remover` removes them, so that a
// failing run leaves nothing behind either.
int segmentosDe(pid_t pid, bool remover = false);

// Those of them not marked for removal (SHM_DEST). A marked segment goes once the X server too lets go of it,
// whenever the server sees the game gone; one left unmarked outlives both.
int segmentosNaoEntreguesDe(pid_t pid);

// Makes this process the reaper of its descendants' orphans (the message programs a game leaves), so that a test
// can count and end them, and allows core files, so that a run killed by a signal that dumps one shows it.
void vigiarSobras();

#endif
