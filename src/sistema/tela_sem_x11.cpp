// The display where the library has no X11 driver, as on Windows: there is no X server to lose, and the library's
// own drivers report a lost display themselves and read the keyboard as the system gives it.
#include "sistema/tela.h"

void encerrarAoPerderATela() {}

void lerCadaMudancaDoTecladoUmaVez() {}
void limitarAEsperaPelaTela() {}
