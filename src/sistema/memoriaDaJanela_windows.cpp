// The window's memory on Windows: the system frees all of it with the process, however the process ends.
#include "sistema/memoriaDaJanela.h"

void entregarMemoriaDaJanela() {}
