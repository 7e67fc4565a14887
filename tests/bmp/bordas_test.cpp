// Bad pictures, most just past a bound, each refused with its whole reason: the numbers it names in their places,
// the bound or rule it breaks, and what to do instead.
#include "imagem/formatoBmp.h"
#include "imagem/verificacaoBmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CorpusBmp.h"

namespace {

struct CasoDeRecusa {
    const char *nome;
    std::function<Bytes()> gerar;
    std::string motivo;
};

void PrintTo(const CasoDeRecusa &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

Bytes com32(Bytes bytes, std::size_t posicao, std::uint32_t valor)
{
    for (std::size_t byte = 0; byte < 4; ++byte) {
        bytes.at(posicao + byte) = static_cast<unsigned char>((valor >> (8U * byte)) & 0xFFU);
    }
    return bytes;
}

// An 8-bit picture whose header states another size, its pixels left as they are.
Bytes comTamanho(std::uint32_t largura, std::uint32_t altura)
{
    return com32(com32(serializar(semCompressao(8, 16, 8)), BMP_LARGURA, largura), BMP_ALTURA, altura);
}

// A 24-bit picture whose pixels start `alem` bytes past the file's end.
Bytes comInicioAlemDoFim(std::uint32_t alem)
{
    Bytes bytes = serializar(semCompressao(24, 4, 4));
    return com32(bytes, BMP_INICIO_DOS_PIXELS, static_cast<std::uint32_t>(bytes.size()) + alem);
}

// A 16-bit bit-field picture with other masks.
Bytes comMascarasDe(std::vector<std::uint32_t> mascaras)
{
    Bmp bmp = camposDeBits(16, 4, 4);
    bmp.mascaras = std::move(mascaras);
    return serializar(bmp);
}

const std::string DANIFICADO = "; the file is damaged: save it again as an uncompressed BMP";
const std::string GRANDE = " pixels, more than the 16384 a side and 33554432 in all that are accepted; scale it down";

class RecusaNaBordaTest : public ::testing::TestWithParam<CasoDeRecusa> {};

TEST_P(RecusaNaBordaTest, NamesItsWholeReason)
{
    const Bytes bytes = GetParam().gerar();
    FormatoBmp f;
    EXPECT_EQ(problemaNoBmp(bytes.data(), bytes.size(), f), GetParam().motivo);
}

INSTANTIATE_TEST_SUITE_P(
    Bordas, RecusaNaBordaTest,
    ::testing::Values(
        // Width and height apart, so that each is seen in its place.
        CasoDeRecusa{"um_lado_alem", [] { return comTamanho(16385, 3); }, "it is 16385 x 3" + GRANDE},
        CasoDeRecusa{"outro_lado_alem", [] { return comTamanho(5, 16385); }, "it is 5 x 16385" + GRANDE},
        CasoDeRecusa{"um_pixel_alem", [] { return comTamanho(8193, 4096); }, "it is 8193 x 4096" + GRANDE},
        // Pixels that start exactly at the file's end are none at all; one byte later the offset itself is wrong.
        CasoDeRecusa{"inicio_no_fim", [] { return comInicioAlemDoFim(0); }, "its pixels are cut short" + DANIFICADO},
        CasoDeRecusa{"inicio_alem_do_fim", [] { return comInicioAlemDoFim(1); },
                     "its pixel offset (" + std::to_string(serializar(semCompressao(24, 4, 4)).size() + 1) +
                         ") lies past the file's end" + DANIFICADO},
        // Masks that share a bit, and masks with no colour at all.
        CasoDeRecusa{"mascaras_juntas", [] { return comMascarasDe({0xF800, 0x0FE0, 0x001F}); },
                     "its bit field masks are not each one run of bits inside the 16-bit pixel, apart from the others" +
                         DANIFICADO},
        CasoDeRecusa{"mascaras_sem_cor", [] { return comMascarasDe({0, 0, 0}); },
                     "its bit field masks hold no colour" + DANIFICADO},
        // A move one pixel past the right edge (to the edge itself is in the corpus's valid pictures).
        CasoDeRecusa{"movimento_alem_da_borda", [] { return serializar(rle24Pequeno({0, 2, 3, 0, 0, 0}, {})); },
                     "a move in its compressed pixels goes outside the picture; save it uncompressed (ImageMagick: "
                     "-compress none)"}),
    [](const ::testing::TestParamInfo<CasoDeRecusa> &caso) { return std::string(caso.param.nome); });

}  // namespace
