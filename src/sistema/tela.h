// The display under a running game: on X11, the X server closing or dying at any moment, the library starting and
// a failure message's box included, and the keyboard map changing without end.
#ifndef TELA_H
#define TELA_H

// From now on, a display that goes away ends the process at once with SAIDA_SEM_TELA, after a message on standard
// error, and a connection closed for want of memory with the failure status; call it before the library starts,
// which connects to the display.
void encerrarAoPerderATela();

// Until tirarOLimite (sinais.h), gives the library's start a bound to reach the display: an X server that accepts
// the connection and never answers (stopped, or hung) would keep it waiting for ever. When the bound is up the
// process ends with the failure status, saying which display did not answer.
void limitarAEsperaPelaTela();

// From now on, however many changes of the keyboard map wait to be read, the library reads the map once for all of
// them, so that the waiting events cannot pile up in memory while the game falls behind; call it before the
// library starts.
void lerCadaMudancaDoTecladoUmaVez();

#endif
