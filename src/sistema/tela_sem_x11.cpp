// The display going away where the library has no X11 driver, as on Windows: there is no X server to lose, and the
// library's own drivers report a lost display themselves.
#include "sistema/tela.h"

void encerrarAoPerderATela() {}
