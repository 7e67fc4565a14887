// The process's standard descriptors and its limits on Windows: a GUI program has no standard descriptors to lose,
// and Windows sets no limit on a process's address space or on a user's processes.
#include "sistema/heranca.h"

bool abrirDescritoresPadrao()
{
    return true;
}

void usarUmSoHeap() {}

unsigned long limiteDeMemoriaEmMib()
{
    return 0;
}

unsigned long long memoriaEmUso()
{
    return 0;
}

unsigned long long pilhaDeCadaLinha()
{
    return 0;
}

bool linhaRecusada()
{
    return false;
}

std::string limiteDeProcessos()
{
    return "";
}
