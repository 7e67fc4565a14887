// The window's shared memory handed to the system on Linux: the segments this process made, found through the
// kernel's own table of them. Nothing here allocates, since it also runs where memory has run out and where the X
// server went away in the middle of a library call, whose C frames an exception could not cross.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>

#include "sistema/memoriaDaJanela.h"

void entregarMemoriaDaJanela()
{
    // Called right after the window's opening, whose failure the caller then reports by errno.
    const int erro = errno;
    const pid_t jogo = getpid();
    shm_info tabela{};
    // SHM_INFO and SHM_STAT take their results through the system call's one pointer type.
    const int ultima = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds *>(&tabela));  // NOLINT(*-reinterpret-cast)
    for (int indice = 0; indice <= ultima; ++indice) {
        shmid_ds segmento{};
        const int id = shmctl(indice, SHM_STAT, &segmento);
        if (id >= 0 && segmento.shm_cpid == jogo) {
            shmctl(id, IPC_RMID, nullptr);
        }
    }
    errno = erro;
}
