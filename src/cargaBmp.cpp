// Hands the picture's checked bytes to the library's BMP reader, from memory, so that what was checked is exactly
// what is decoded.
#include "cargaBmp.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

#include "leitura.h"
#include "verificacaoBmp.h"

namespace {

// The packfile the library's BMP reader reads from: the bytes already in memory.
struct Memoria {
    const std::vector<unsigned char> *dados;
    // Never passes the size of `dados`: each callback that moves it stops at the end, so the
    // subtractions below cannot wrap round.
    std::size_t posicao;
};

// Nothing to release: the bytes and the `Memoria` belong to whoever opened the packfile.
int fechar(void * /*userdata*/)
{
    return 0;
}

int lerByte(void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    return m->posicao < m->dados->size() ? (*m->dados)[m->posicao++] : EOF;
}

int devolverByte(int c, void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    if (m->posicao == 0) {
        return EOF;
    }
    // Stepping back is enough, as the byte is still in the vector; `c` itself is not stored.
    --m->posicao;
    return c;
}

long lerBytes(void *destino, long quantos, void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    const std::size_t restantes = m->dados->size() - m->posicao;
    // A short read is cut to what is left: 16 bytes asked for with 10 remaining gives 10, and a
    // negative count gives 0.
    const std::size_t lidos = quantos < 0 ? 0 : std::min(static_cast<std::size_t>(quantos), restantes);
    std::memcpy(destino, m->dados->data() + m->posicao, lidos);
    m->posicao += lidos;
    return static_cast<long>(lidos);
}

int semEscrita(int /*c*/, void * /*userdata*/)
{
    return EOF;
}

long semEscritas(const void * /*origem*/, long /*quantos*/, void * /*userdata*/)
{
    return 0;
}

int avancar(void *userdata, int quantos)
{
    auto *m = static_cast<Memoria *>(userdata);
    const std::size_t restantes = m->dados->size() - m->posicao;
    if (quantos < 0 || static_cast<std::size_t>(quantos) > restantes) {
        // A skip too long still ends the data: from 50 of 54 bytes, skipping 10 leaves the
        // position at 54, and `noFim` then answers 1.
        m->posicao = m->dados->size();
        return -1;
    }
    m->posicao += static_cast<std::size_t>(quantos);
    return 0;
}

int noFim(void *userdata)
{
    const auto *m = static_cast<Memoria *>(userdata);
    return m->posicao >= m->dados->size() ? 1 : 0;
}

int semErro(void * /*userdata*/)
{
    return 0;
}

// The entries are matched by position, so their order must stay that of the library's struct.
const PACKFILE_VTABLE MEMORIA = {fechar,      lerByte, devolverByte, lerBytes, semEscrita,
                                 semEscritas, avancar, noFim,        semErro};

}  // namespace
BITMAP *carregarBmpDaMemoria(const std::vector<unsigned char> &dados, std::string &problema)
{
    problema = problemaNoBmp(dados.data(), dados.size());
    if (!problema.empty()) {
        return nullptr;
    }
    // Lives on this stack frame, so the packfile must be closed before the function returns.
    Memoria memoria{&dados, 0};
    PACKFILE *arquivo = pack_fopen_vtable(&MEMORIA, &memoria);
    if (arquivo == nullptr) {
        problema = "there is no memory to read it";
        return nullptr;
    }
    BITMAP *imagem = load_bmp_pf(arquivo, nullptr);
    // Closed before the result is tested, so that a failed decode releases it too.
    pack_fclose(arquivo);
    if (imagem == nullptr) {
        problema = "the BMP reader could not decode it";
    }
    return imagem;
}

BITMAP *carregarBmp(const char *arquivo, std::string &problema)
{
    std::vector<unsigned char> dados;
    if (!lerArquivo(arquivo, dados, problema)) {
        return nullptr;
    }
    return carregarBmpDaMemoria(dados, problema);
}
