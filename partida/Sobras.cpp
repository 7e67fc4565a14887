// What a run of the game may leave behind: found in /proc and the process's own limits.
#include "Sobras.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <fstream>
#include <limits>
#include <string>

int segmentosDe(pid_t pid, bool remover)
{
    std::ifstream segmentos("/proc/sysvipc/shm");
    // Skips the line of column titles.
    segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    long long chave = 0;
    int id = 0;
    std::string permissoes;
    long long tamanho = 0;
    pid_t criador = 0;
    int deles = 0;
    // The fifth column is the creator's pid; extraction fails at the end of the table, which ends
    // the loop.
    while (segmentos >> chave >> id >> permissoes >> tamanho >> criador) {
        if (criador == pid) {
            ++deles;
            if (remover) {
                // A segment still attached somewhere goes only when its last process detaches.
                shmctl(id, IPC_RMID, nullptr);
            }
        }
        segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return deles;
}

void vigiarSobras()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    // Raising the soft limit to the hard one needs no privilege, and children inherit it; a hard
    // limit of 0 still allows no core file.
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
}
