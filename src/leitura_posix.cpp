// Reading a file's bytes on POSIX systems: open without blocking, then read only a regular file of sane size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "leitura.h"

namespace {

std::string grandeDemais()
{
    return "it is larger than " + std::to_string(BYTES_MAXIMOS >> 20) + " MiB";
}

// Reads until the end of the file or `dados` is full; false on a read error.
bool lerTudo(int fd, std::vector<unsigned char> &dados)
{
    std::size_t total = 0;
    ssize_t parte = 1;
    while (total < dados.size() && (parte = read(fd, dados.data() + total, dados.size() - total)) > 0) {
        total += static_cast<std::size_t>(parte);
    }
    dados.resize(total);
    return parte >= 0;
}

}  // namespace

bool lerArquivo(const char *arquivo, std::vector<unsigned char> &dados, std::string &problema)
{
    // Non-blocking, so that a FIFO at the path cannot stall the open; only a regular file is then read.
    const int fd = open(arquivo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problema = std::strerror(errno);
        return false;
    }
    struct stat estado {};
    bool lido = false;
    if (fstat(fd, &estado) != 0) {
        problema = std::strerror(errno);
    } else if (!S_ISREG(estado.st_mode)) {
        problema = "it is not a regular file";
    } else if (estado.st_size > BYTES_MAXIMOS) {
        problema = grandeDemais();
    } else {
        dados.resize(static_cast<std::size_t>(estado.st_size));
        lido = lerTudo(fd, dados);
        if (!lido) {
            problema = std::strerror(errno);
        }
    }
    close(fd);
    return lido;
}
