// The process's standard descriptors and its limits on Linux.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "sistema/heranca.h"

namespace {

// Repairs descriptors 0 to 2, caps the C library's heaps, and answers questions about limits and
// memory by asking the system afresh on each call, with no state kept here. A limit that cannot be
// read gives the same answer as no limit: 0 or an empty text.
bool aberto(int descritor)
{
    return fcntl(descritor, F_GETFD) != -1 || errno != EBADF;
}

void *nadaFazer(void * /*nada*/)
{
    return nullptr;
}

}  // namespace

bool abrirDescritoresPadrao()
{
    // Each new descriptor takes the lowest free number, which is the closed one.
    for (int descritor = STDIN_FILENO; descritor <= STDERR_FILENO; ++descritor) {
        if (aberto(descritor)) {
            continue;
        }
        // With only output closed, the copy of descriptor 2 takes the lowest free number from 1
        // up, which is 1.
        const int novo = descritor == STDOUT_FILENO && aberto(STDERR_FILENO)
                             ? fcntl(STDERR_FILENO, F_DUPFD, STDOUT_FILENO)
                             : open("/dev/null", descritor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // Going upwards keeps lower numbers filled, so a mismatch means failure, usually -1.
        if (novo != descritor) {
            return false;
        }
    }
    return true;
}

void usarUmSoHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

unsigned long limiteDeMemoriaEmMib()
{
    rlimit limite{};
    if (getrlimit(RLIMIT_AS, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    // Bytes to whole MiB, rounded down: 1073741824 gives 1024.
    return static_cast<unsigned long>(limite.rlim_cur >> 20U);
}

unsigned long long memoriaEmUso()
{
    // The first field is the whole address space, in pages.
    unsigned long long paginas = 0;
    // If the file cannot be read, the count stays 0 and so does the result.
    std::ifstream("/proc/self/statm") >> paginas;
    return paginas * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

unsigned long long pilhaDeCadaLinha()
{
    pthread_attr_t padrao;
    std::size_t pilha = 0;
    std::size_t guarda = 0;
    if (pthread_getattr_default_np(&padrao) == 0) {
        pthread_attr_getstacksize(&padrao, &pilha);
        pthread_attr_getguardsize(&padrao, &guarda);
        pthread_attr_destroy(&padrao);
    }
    return static_cast<unsigned long long>(pilha) + guarda;
}

bool linhaRecusada()
{
    pthread_t linha{};
    const int erro = pthread_create(&linha, nullptr, nadaFazer, nullptr);
    if (erro == 0) {
        // Joining frees the trial thread's resources before the answer is given.
        pthread_join(linha, nullptr);
    }
    // Any other error counts as not refused.
    return erro == EAGAIN;
}

std::string limiteDeProcessos()
{
    rlimit limite{};
    if (getrlimit(RLIMIT_NPROC, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) {
        return "";
    }
    return "the user's limit of processes and threads (ulimit -u), " + std::to_string(limite.rlim_cur) + ",";
}
