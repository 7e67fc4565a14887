// What the process gets from whoever started it: its standard descriptors, and its limits on memory and on
// processes.
#ifndef HERANCA_H
#define HERANCA_H

#include <string>

// Opens each standard descriptor (input, output, error) that the game was started with closed (`>&-`), before
// anything else opens a file or a connection, which would otherwise take its number: the library writes a message
// it cannot show to standard output, and that must never land in the X connection. A closed standard output gets
// standard error's file, where that is open, so that such a message is still seen; the rest get the null device.
// False, with errno, if one could not be opened.
bool abrirDescritoresPadrao();

// One heap for every thread. Where the C library gives each thread a heap of its own, it reserves 64 MiB of address
// space for each; under a limit on address space it cannot, and its fallback then grows by some kilobytes each time
// the library's thread reads the keyboard map again (as `xmodmap` makes it), until Xlib, out of memory, aborts.
// The game's threads allocate little, and the frame loop nothing. Called before any thread starts.
void usarUmSoHeap();

// The limit the system sets on this process's address space (ulimit -v), in MiB, or 0 where there is none.
unsigned long limiteDeMemoriaEmMib();

// The address space the process holds now, in bytes, or 0 where that cannot be told.
unsigned long long memoriaEmUso();

// The address space each new thread's stack takes, its guard page included, in bytes: the C library sizes it by the
// limit on the stack (ulimit -s) at the program's start.
unsigned long long pilhaDeCadaLinha();

// Whether the system refuses a new thread now for want of resources (EAGAIN), as a thread is tried.
bool linhaRecusada();

// Where a thread or process could not be made: the system's limit that refused it, in words ("the limit of N
// processes and threads for this user (ulimit -u)"), or empty if no such limit is reached.
std::string limiteDeProcessos();

#endif
