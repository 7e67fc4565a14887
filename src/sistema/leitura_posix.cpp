// Reading a file on POSIX systems: opened non-blocking, so that a FIFO at the path cannot stall the open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sistema/leitura_so.h"

// Wraps the POSIX file calls for code that works with descriptors: open, ask for the state, read,
// close. Both state queries share one translation of the mode bits, so an open file and a path are
// classified alike.
int abrirParaLer(const char *arquivo)
{
    return open(arquivo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

namespace {

EstadoDoArquivo estadoDe(const struct stat &dados)
{
    // A FIFO or socket matches no branch and keeps the default type, Outro.
    EstadoDoArquivo estado;
    if (S_ISREG(dados.st_mode)) {
        estado.tipo = TipoDeArquivo::Regular;
    } else if (S_ISDIR(dados.st_mode)) {
        estado.tipo = TipoDeArquivo::Pasta;
    } else if (S_ISCHR(dados.st_mode) || S_ISBLK(dados.st_mode)) {
        estado.tipo = TipoDeArquivo::Dispositivo;
    }
    estado.tamanho = dados.st_size;
    return estado;
}

}  // namespace

bool estadoDoArquivo(int descritor, EstadoDoArquivo &estado)
{
    struct stat dados{};
    if (fstat(descritor, &dados) != 0) {
        return false;
    }
    estado = estadoDe(dados);
    return true;
}

bool estadoDoCaminho(const char *arquivo, EstadoDoArquivo &estado)
{
    struct stat dados{};
    // stat follows symbolic links, so a link to a folder is reported as Pasta.
    if (stat(arquivo, &dados) != 0) {
        return false;
    }
    estado = estadoDe(dados);
    return true;
}

long long lerBytes(int descritor, unsigned char *destino, std::size_t quantos)
{
    // May return fewer bytes than asked before the end; only 0 marks it.
    return read(descritor, destino, quantos);
}

void fecharArquivo(int descritor)
{
    close(descritor);
}
