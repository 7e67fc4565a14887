// The packfile the library's BMP reader reads the checked bytes from, in memory, so that what was checked is what is
// decoded. It reads and never writes. No read, skip or put-back goes outside the bytes. The reader takes most
// pictures a byte at a time, so a byte is one comparison away.
#ifndef ARQUIVO_NA_MEMORIA_H
#define ARQUIVO_NA_MEMORIA_H

#include <cstddef>

struct PACKFILE;

class ArquivoNaMemoria {
public:
    // Opens a packfile over the `tamanho` bytes at `dados`, which must outlive it.
    ArquivoNaMemoria(const unsigned char *dados, std::size_t tamanho);
    ~ArquivoNaMemoria();
    ArquivoNaMemoria(const ArquivoNaMemoria &) = delete;
    ArquivoNaMemoria &operator=(const ArquivoNaMemoria &) = delete;

    // The open packfile, or null when there was no memory to open it.
    PACKFILE *arquivo() const { return pacote; }

    // Where the packfile stands in the bytes.
    struct Posicao {
        const unsigned char *atual;
        const unsigned char *inicio;
        const unsigned char *fim;
    };

private:
    Posicao posicao;
    PACKFILE *pacote;
};

#endif
