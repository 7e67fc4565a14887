// Reading a file on Windows: binary mode, so that CR LF bytes reach the check untouched, and not inherited by
// child processes.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "sistema/leitura_so.h"

int abrirParaLer(const char *arquivo)
{
    return _open(arquivo, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

namespace {

EstadoDoArquivo estadoDe(const struct _stat64 &dados)
{
    EstadoDoArquivo estado;
    switch (dados.st_mode & _S_IFMT) {
    case _S_IFREG:
        estado.tipo = TipoDeArquivo::Regular;
        break;
    case _S_IFDIR:
        estado.tipo = TipoDeArquivo::Pasta;
        break;
    case _S_IFCHR:
        estado.tipo = TipoDeArquivo::Dispositivo;
        break;
    default:
        break;
    }
    estado.tamanho = dados.st_size;
    return estado;
}

}  // namespace

bool estadoDoArquivo(int descritor, EstadoDoArquivo &estado)
{
    struct _stat64 dados{};
    if (_fstat64(descritor, &dados) != 0) {
        return false;
    }
    estado = estadoDe(dados);
    return true;
}

bool estadoDoCaminho(const char *arquivo, EstadoDoArquivo &estado)
{
    struct _stat64 dados{};
    if (_stat64(arquivo, &dados) != 0) {
        return false;
    }
    estado = estadoDe(dados);
    return true;
}

long long lerBytes(int descritor, unsigned char *destino, std::size_t quantos)
{
    // _read takes an unsigned int count.
    return _read(descritor, destino, static_cast<unsigned int>(std::min<std::size_t>(quantos, INT_MAX)));
}

void fecharArquivo(int descritor)
{
    _close(descritor);
}
