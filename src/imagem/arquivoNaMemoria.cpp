// The in-memory packfile's calls, each kept inside the bytes.
#include "imagem/arquivoNaMemoria.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace {

using Memoria = ArquivoNaMemoria::Posicao;

std::size_t restantes(const Memoria &m)
{
    return static_cast<std::size_t>(m.fim - m.atual);
}

// Nothing to release: the bytes belong to the caller and the position to the ArquivoNaMemoria.
int fechar(void * /*userdata*/)
{
    return 0;
}

int lerByte(void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    // The bytes are unsigned, so a stored 0xFF returns 255 and is never mistaken for EOF.
    return m->atual < m->fim ? *m->atual++ : EOF;
}

// Only steps back: the bytes are const, so `c` is returned but not stored.
int devolverByte(int c, void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    if (m->atual == m->inicio) {
        return EOF;
    }
    --m->atual;
    return c;
}

long lerBytes(void *destino, long quantos, void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    // A negative count becomes 0 before the unsigned conversion would make it huge. With 10 bytes
    // left, asking for 16 gives 10.
    const std::size_t lidos = quantos < 0 ? 0 : std::min(static_cast<std::size_t>(quantos), restantes(*m));
    std::memcpy(destino, m->atual, lidos);
    m->atual += lidos;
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
    // Compared before moving, so the pointer never passes `fim`. A refused skip stops at the end,
    // where later reads give EOF.
    if (quantos < 0 || static_cast<std::size_t>(quantos) > restantes(*m)) {
        m->atual = m->fim;
        return -1;
    }
    m->atual += quantos;
    return 0;
}

int noFim(void *userdata)
{
    const auto *m = static_cast<Memoria *>(userdata);
    return m->atual == m->fim ? 1 : 0;
}

int semErro(void * /*userdata*/)
{
    return 0;
}

// Positional: the order must match the library's struct.
const PACKFILE_VTABLE MEMORIA = {fechar,      lerByte, devolverByte, lerBytes, semEscrita,
                                 semEscritas, avancar, noFim,        semErro};

}  // namespace

// The packfile keeps the address of `posicao`, which is declared first and so is set before the
// opening.
ArquivoNaMemoria::ArquivoNaMemoria(const unsigned char *dados, std::size_t tamanho)
    : posicao{dados, dados, dados + tamanho}, pacote(pack_fopen_vtable(&MEMORIA, &posicao))
{
}

ArquivoNaMemoria::~ArquivoNaMemoria()
{
    if (pacote != nullptr) {
        pack_fclose(pacote);
    }
}
