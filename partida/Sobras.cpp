// What a run of the game may leave behind: found in /proc and the process's own limits.
#include "Sobras.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>

#include <fstream>
#include <limits>
#include <string>

namespace {

// Calls `ver` with the id and the mode (SHM_DEST among its bits) of each segment the process `pid` made.
template <typename Funcao> void cadaSegmentoDe(pid_t pid, Funcao ver)
{
    std::ifstream segmentos("/proc/sysvipc/shm");
    segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    long long chave = 0;
    int id = 0;
    unsigned int modo = 0;
    long long tamanho = 0;
    pid_t criador = 0;
    while (segmentos >> chave >> id >> std::oct >> modo >> std::dec >> tamanho >> criador) {
        if (criador == pid) {
            ver(id, modo);
        }
        segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}

}  // namespace

int segmentosDe(pid_t pid, bool remover)
{
    int deles = 0;
    cadaSegmentoDe(pid, [&deles, remover](int id, unsigned int /*modo*/) {
        ++deles;
        if (remover) {
            shmctl(id, IPC_RMID, nullptr);
        }
    });
    return deles;
}

int segmentosNaoEntreguesDe(pid_t pid)
{
    int deles = 0;
    cadaSegmentoDe(pid, [&deles](int /*id*/, unsigned int modo) {
        if ((modo & SHM_DEST) == 0) {
            ++deles;
        }
    });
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
