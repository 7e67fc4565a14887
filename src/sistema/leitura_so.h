// What reading a file asks of the operating system, one unit per system: open without blocking and without
// text-mode translation, tell a regular file and its size, read, close.
#ifndef LEITURA_SO_H
#define LEITURA_SO_H

#include <cstddef>

enum class TipoDeArquivo : unsigned char { Regular, Pasta, Dispositivo, Outro };

struct EstadoDoArquivo {
    TipoDeArquivo tipo = TipoDeArquivo::Outro;
    long long tamanho = 0;
};

// A descriptor for reading the file in binary, or -1 with errno set; a FIFO or device at the path does not block.
int abrirParaLer(const char *arquivo);
// False, with errno set, when the system cannot tell: of an open file, and of whatever is at a path, which a system
// may refuse to open (Windows opens no folder).
bool estadoDoArquivo(int descritor, EstadoDoArquivo &estado);
bool estadoDoCaminho(const char *arquivo, EstadoDoArquivo &estado);
// Up to `quantos` bytes; 0 at the end of the file, -1 with errno set on an error.
long long lerBytes(int descritor, unsigned char *destino, std::size_t quantos);
void fecharArquivo(int descritor);

#endif
