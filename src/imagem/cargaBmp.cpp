// The picture's path, in one direction: read, check, rewrite where needed, check again, decode.
#include "imagem/cargaBmp.h"

#include <allegro.h>

#include <array>
#include <cerrno>
#include <utility>

#include "imagem/arquivoNaMemoria.h"
#include "imagem/leitura.h"
#include "imagem/reescritaBmp.h"
#include "imagem/verificacaoBmp.h"

namespace {

// Decodes bytes already in the reader's form. A palette picture is decoded through a zeroed palette of ours,
// which the reader fills with the file's colours, so that a pixel whose index lies past them is black rather than
// whatever the reader's own, never filled, palette holds. A true-colour picture gets none, so that at 8 bits the
// reader maps its colours to the screen's palette.
BITMAP *decodificar(const std::vector<unsigned char> &dados, const FormatoBmp &formato, std::string &problema)
{
    const ArquivoNaMemoria memoria(dados.data(), dados.size());
    PACKFILE *arquivo = memoria.arquivo();
    if (arquivo == nullptr) {
        problema = "there is no memory to read it";
        return nullptr;
    }
    std::array<RGB, PAL_SIZE> paleta{};
    errno = 0;
    BITMAP *imagem = load_bmp_pf(arquivo, formato.comPaleta() ? paleta.data() : nullptr);
    // The reader fails on a file in its own form only when memory runs short. It leaves that in errno.
    const bool semMemoria = errno == ENOMEM;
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
