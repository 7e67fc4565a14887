// Reading a file's bytes on Windows: binary mode, so that CR LF bytes reach the check untouched, and only a regular
// file of sane size; a pipe or device at the path is refused before anything is read.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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
    int parte = 1;
    while (total < dados.size()) {
        const std::size_t pedido = std::min<std::size_t>(dados.size() - total, INT_MAX);
        parte = _read(fd, dados.data() + total, static_cast<unsigned int>(pedido));
        if (parte <= 0) {
            break;
        }
        total += static_cast<std::size_t>(parte);
    }
    dados.resize(total);
    return parte >= 0;
}

}  // namespace

bool lerArquivo(const char *arquivo, std::vector<unsigned char> &dados, std::string &problema)
{
    const int fd = _open(arquivo, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        problema = std::strerror(errno);
        return false;
    }
    struct _stat64 estado {};
    bool lido = false;
    if (_fstat64(fd, &estado) != 0) {
        problema = std::strerror(errno);
    } else if ((estado.st_mode & _S_IFMT) != _S_IFREG) {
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
    _close(fd);
    return lido;
}
