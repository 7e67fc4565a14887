// The process's exit statuses of its own, where the system layer, which ends the process in some of them, and the
// game both see them.
#ifndef SAIDAS_H
#define SAIDAS_H

// Exit status of a run that could not start.
constexpr int SAIDA_FALHA = -1;

// Exit status of a run whose display went away.
constexpr int SAIDA_SEM_TELA = 1;

#endif
