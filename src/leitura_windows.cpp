// Reading a file on Windows: binary mode, so that CR LF bytes reach the check untouched, and not inherited by
// child processes.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "leitura_so.h"

int abrirParaLer(const char *arquivo)
{
    return _open(arquivo, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool estadoDoArquivo(int descritor, EstadoDoArquivo &estado)
{
    struct _stat64 dados{};
    if (_fstat64(descritor, &dados) != 0) {
        return false;
    }
    estado.regular = (dados.st_mode & _S_IFMT) == _S_IFREG;
    estado.tamanho = dados.st_size;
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
