// The picture's path, in one direction: read, check, rewrite where needed, check again, decode.
#include "imagem/cargaBmp.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "imagem/leitura.h"
#include "imagem/reescritaBmp.h"
#include "imagem/verificacaoBmp.h"

namespace {

// The packfile the library's BMP reader reads from holds the bytes already in memory. The reader takes most
// pictures a byte at a time, so a byte is one comparison away.
struct Memoria {
    const unsigned char *posicao;
    const unsigned char *inicio;
    const unsigned char *fim;
};

std::size_t restantes(const Memoria &m)
{
    return static_cast<std::size_t>(m.fim - m.posicao);
}

int fechar(void * /*userdata*/)
{
    return 0;
}

int lerByte(void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    return m->posicao < m->fim ? *m->posicao++ : EOF;
}

int devolverByte(int c, void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    if (m->posicao == m->inicio) {
        return EOF;
    }
    --m->posicao;
    return c;
}

long lerBytes(void *destino, long quantos, void *userdata)
{
    auto *m = static_cast<Memoria *>(userdata);
    const std::size_t lidos = quantos < 0 ? 0 : std::min(static_cast<std::size_t>(quantos), restantes(*m));
    std::memcpy(destino, m->posicao, lidos);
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
    if (quantos < 0 || static_cast<std::size_t>(quantos) > restantes(*m)) {
        m->posicao = m->fim;
        return -1;
    }
    m->posicao += quantos;
    return 0;
}

int noFim(void *userdata)
{
    const auto *m = static_cast<Memoria *>(userdata);
    return m->posicao == m->fim ? 1 : 0;
}

int semErro(void * /*userdata*/)
{
    return 0;
}

const PACKFILE_VTABLE MEMORIA = {fechar,      lerByte, devolverByte, lerBytes, semEscrita,
                                 semEscritas, avancar, noFim,        semErro};

// Decodes bytes already in the reader's form. A palette picture is decoded through a zeroed palette of ours,
// which the reader fills with the file's colours, so that a pixel whose index lies past them is black rather than
// whatever the reader's own, never filled, palette holds. A true-colour picture gets none, so that at 8 bits the
// reader maps its colours to the screen's palette.
BITMAP *decodificar(const std::vector<unsigned char> &dados, const FormatoBmp &formato, std::string &problema)
{
    Memoria memoria{dados.data(), dados.data(), dados.data() + dados.size()};
    PACKFILE *arquivo = pack_fopen_vtable(&MEMORIA, &memoria);
    if (arquivo == nullptr) {
        problema = "there is no memory to read it";
        return nullptr;
    }
    std::array<RGB, PAL_SIZE> paleta{};
    errno = 0;
    BITMAP *imagem = load_bmp_pf(arquivo, formato.comPaleta() ? paleta.data() : nullptr);
    // The reader fails on a file in its own form only when memory runs short. It leaves that in errno.
    const bool semMemoria = errno == ENOMEM;
    pack_fclose(arquivo);
    if (imagem == nullptr) {
        problema = semMemoria ? "there is not enough memory to decode it" : "the BMP reader could not decode it";
    }
    return imagem;
}

}  // namespace

BITMAP *carregarBmpDaMemoria(std::vector<unsigned char> dados, std::string &problema)
{
    FormatoBmp formato;
    problema = problemaNoBmp(dados.data(), dados.size(), formato);
    if (!problema.empty()) {
        return nullptr;
    }
    if (formato.doLeitor()) {
        return decodificar(dados, formato, problema);
    }
    // The rewritten bytes are checked again, and must be in the reader's form. A fault of the rewriting is then a
    // refusal, never a file the reader overruns.
    const std::vector<unsigned char> reescritos = reescreverBmp(std::move(dados), formato);
    FormatoBmp reescrito;
    problema = problemaNoBmp(reescritos.data(), reescritos.size(), reescrito);
    if (problema.empty()) {
        problema = reescrito.foraDoLeitor;
    }
    if (!problema.empty()) {
        problema = "it could not be put in the form the BMP reader takes (" + problema + ")";
        return nullptr;
    }
    return decodificar(reescritos, reescrito, problema);
}

BITMAP *carregarBmp(const char *arquivo, std::string &problema)
{
    std::vector<unsigned char> dados;
    if (!lerArquivo(arquivo, dados, problema)) {
        return nullptr;
    }
    return carregarBmpDaMemoria(std::move(dados), problema);
}
