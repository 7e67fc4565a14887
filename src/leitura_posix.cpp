// Reading a file on POSIX systems: opened non-blocking, so that a FIFO at the path cannot stall the open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "leitura_so.h"

int abrirParaLer(const char *arquivo)
{
    // O_CLOEXEC keeps the descriptor out of programs the process executes.
    return open(arquivo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool estadoDoArquivo(int descritor, EstadoDoArquivo &estado)
{
    struct stat dados{};
    if (fstat(descritor, &dados) != 0) {
        return false;
    }
    estado.regular = S_ISREG(dados.st_mode);
    estado.tamanho = dados.st_size;
    return true;
}

long long lerBytes(int descritor, unsigned char *destino, std::size_t quantos)
{
    // May return fewer bytes than asked; lerTudo keeps calling.
    return read(descritor, destino, quantos);
}

void fecharArquivo(int descritor)
{
    // lerAberto has already turned errno into text.
    close(descritor);
}
