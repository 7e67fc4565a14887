// The window's shared memory handed to the system on Linux: the segments this process made, in /proc.
#include <sys/shm.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>

#include "memoriaDaJanela.h"

void entregarMemoriaDaJanela()
{
    const pid_t jogo = getpid();
    std::ifstream segmentos("/proc/sysvipc/shm");
    segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    long long chave = 0;
    int id = 0;
    std::string permissoes;
    long long tamanho = 0;
    pid_t criador = 0;
    while (segmentos >> chave >> id >> permissoes >> tamanho >> criador) {
        if (criador == jogo) {
            shmctl(id, IPC_RMID, nullptr);
        }
        segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}
