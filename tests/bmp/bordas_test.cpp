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

// A plain 8-bit picture, 16 x 8.
Bytes base()
{
    return serializar(semCompressao(8, 16, 8));
}

// An 8-bit picture whose header states another size, its pixels left as they are.
Bytes comTamanho(std::uint32_t largura, std::uint32_t altura)
{
    return com32(com32(base(), BMP_LARGURA, largura), BMP_ALTURA, altura);
}

// Its first `tamanho` bytes.
Bytes cortado(Bytes bytes, std::size_t tamanho)
{
    bytes.resize(tamanho);
    return bytes;
}

// An 8-bit picture made, then changed.
Bytes mudado(const std::function<void(Bmp &)> &mudar)
{
    Bmp bmp = semCompressao(8, 16, 8);
    mudar(bmp);
    return serializar(bmp);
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
const std::string FORA = "; save it uncompressed (ImageMagick: -compress none)";
const std::string GRANDE = " pixels, more than the 16384 a side and 33554432 in all that are accepted; scale it down";

class RecusaNaBordaTest : public ::testing::TestWithParam<CasoDeRecusa> {};

TEST_P(RecusaNaBordaTest, NamesItsWholeReason)
{
    const Bytes bytes = GetParam().gerar();
    FormatoBmp f;
    EXPECT_EQ(problemaNoBmp(bytes.data(), bytes.size(), f), GetParam().motivo);
}

const std::string SALVAR = "; save it as an uncompressed BMP";

INSTANTIATE_TEST_SUITE_P(
    Bordas, RecusaNaBordaTest,
    ::testing::Values(
        // Each rule's reason once.
        CasoDeRecusa{"sem_marca", [] { return com32(base(), 0, 0x4D41); },
                     "it is not a BMP file (no \"BM\" mark and headers)" + SALVAR},
        CasoDeRecusa{"info_de_41", [] { return com32(base(), BMP_TAMANHO_DA_INFO, 41); },
                     "its info header is 41 bytes long, which is no version of the format (12, 16, 40, 52, 56, 64, "
                     "108 or 124 bytes)" +
                         DANIFICADO},
        // Headers one byte short of their end, then whole with nothing after them.
        CasoDeRecusa{"cabecalho_cortado", [] { return cortado(base(), 53); }, "its header is cut short" + DANIFICADO},
        CasoDeRecusa{"so_cabecalho", [] { return cortado(base(), 54); },
                     "its pixel offset (1078) lies past the file's end" + DANIFICADO},
        CasoDeRecusa{"mascaras_cortadas", [] { return cortado(serializar(camposDeBits(16, 4, 4)), 60); },
                     "its bit field masks are cut short" + DANIFICADO},
        CasoDeRecusa{"largura_zero", [] { return comTamanho(0, 8); },
                     "its width is not positive or its height is zero" + DANIFICADO},
        CasoDeRecusa{"dois_planos", [] { return com32(base(), BMP_PLANOS, (8U << 16U) | 2U); },
                     "it has 2 colour planes, and the format allows only 1" + DANIFICADO},
        CasoDeRecusa{"jpeg", [] { return com32(base(), BMP_COMPRESSAO, 4); },
                     "it holds a JPEG picture inside a BMP, which is not read" + SALVAR},
        CasoDeRecusa{"png", [] { return com32(base(), BMP_COMPRESSAO, 5); },
                     "it holds a PNG picture inside a BMP, which is not read" + SALVAR},
        CasoDeRecusa{"huffman",
                     [] {
                         return mudado([](Bmp &b) {
                             b.os2 = true;
                             b.info = 64;
                             b.compressao = 3;
                         });
                     },
                     "it is compressed with OS/2's Huffman 1D coding, which is not read" + SALVAR},
        CasoDeRecusa{"sete_bits", [] { return com32(base(), BMP_PLANOS, (7U << 16U) | 1U); },
                     "7 bits per pixel with compression none is not a kind of BMP that is read" + SALVAR},
        CasoDeRecusa{"rle_de_cima",
                     [] {
                         Bmp bmp = rle(8, 16, 6);
                         bmp.info = 124;
                         bmp.deCimaParaBaixo = true;
                         return serializar(bmp);
                     },
                     "it is compressed (RLE8) and stored top-down, which the format does not allow; save it "
                     "uncompressed"},
        CasoDeRecusa{"inicio_no_cabecalho", [] { return com32(base(), BMP_INICIO_DOS_PIXELS, 20); },
                     "its pixel offset (20) lies inside its headers" + DANIFICADO},
        CasoDeRecusa{"paleta_grande_demais",
                     [] {
                         return mudado([](Bmp &b) {
                             b.coresForcadas = 256;
                             b.paleta.resize(10);
                         });
                     },
                     "its palette of 256 colours does not fit before its pixels" + DANIFICADO},
        CasoDeRecusa{"rle_vazio",
                     [] {
                         Bmp bmp = rle(8, 16, 6);
                         bmp.pixels.clear();
                         return serializar(bmp);
                     },
                     "its compressed pixels are cut short" + DANIFICADO},
        CasoDeRecusa{"corrida_alem_da_borda", [] { return serializar(rle24Pequeno({3, 1, 2, 3, 0, 0}, {})); },
                     "a run of its compressed pixels goes outside the picture" + FORA},
        CasoDeRecusa{"linha_alem_da_ultima", [] { return serializar(rle24Pequeno({0, 0}, {0, 0, 0, 0})); },
                     "its compressed pixels go past the last row" + FORA},
        // Width and height apart, so that each is seen in its place.
        CasoDeRecusa{"um_lado_alem", [] { return comTamanho(16385, 3); }, "it is 16385 x 3" + GRANDE},
        CasoDeRecusa{"outro_lado_alem", [] { return comTamanho(5, 16385); }, "it is 5 x 16385" + GRANDE},
        CasoDeRecusa{"um_pixel_alem", [] { return comTamanho(8193, 4096); }, "it is 8193 x 4096" + GRANDE},
        // Pixels that start exactly at the file's end are none at all; one byte later the offset itself is wrong.
        CasoDeRecusa{"inicio_no_fim", [] { return comInicioAlemDoFim(0); }, "its pixels are cut short" + DANIFICADO},
        // One bit a pixel, 33 wide: each row takes two 32-bit words, and the last row misses its last byte.
        CasoDeRecusa{"um_bit_cortado",
                     [] {
                         const Bytes bytes = serializar(semCompressao(1, 33, 2));
                         return cortado(bytes, bytes.size() - 1);
                     },
                     "its pixels are cut short" + DANIFICADO},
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
                     "a move in its compressed pixels goes outside the picture" + FORA},
        // A move outside in the file's last two bytes: refused for where it goes, its bytes being all there.
        CasoDeRecusa{"movimento_alem_da_borda_no_fim",
                     [] {
                         Bmp bmp = rle(8, 16, 6);
                         bmp.pixels = {0, 2, 200, 0};
                         return serializar(bmp);
                     },
                     "a move in its compressed pixels goes outside the picture" + FORA}),
    [](const ::testing::TestParamInfo<CasoDeRecusa> &caso) { return std::string(caso.param.nome); });

struct CasoDeForma {
    const char *nome;
    std::function<Bmp()> gerar;
    std::string motivo;
};

void PrintTo(const CasoDeForma &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class FormaDoLeitorTest : public ::testing::TestWithParam<CasoDeForma> {};

// A good picture that the library's reader cannot take as it stands names why, whole: the words that a refusal of
// its rewritten bytes would give, should the rewriting ever leave it so.
TEST_P(FormaDoLeitorTest, NamesWhyTheReaderCannotTakeItWhole)
{
    const Bytes bytes = serializar(GetParam().gerar());
    FormatoBmp f;
    ASSERT_EQ(problemaNoBmp(bytes.data(), bytes.size(), f), "");
    EXPECT_EQ(f.foraDoLeitor, GetParam().motivo);
}

INSTANTIATE_TEST_SUITE_P(
    Formas, FormaDoLeitorTest,
    ::testing::Values(
        CasoDeForma{"info_de_124",
                    [] {
                        Bmp b = semCompressao(24, 4, 4);
                        b.info = 124;
                        return b;
                    },
                    "its info header is 124 bytes long; the reader takes only 40-byte (Windows) and 12-byte (OS/2) "
                    "headers"},
        CasoDeForma{"de_cima",
                    [] {
                        Bmp b = semCompressao(24, 4, 4);
                        b.deCimaParaBaixo = true;
                        return b;
                    },
                    "it is stored top-down (negative height), which the reader does not take"},
        CasoDeForma{"pixels_de_64_bits", [] { return bits64(4, 4); },
                    "its pixels (64 bits, compression none) are not of a kind the reader decodes exactly"},
        CasoDeForma{"campos_5_6_5", [] { return camposDeBits(16, 4, 4); },
                    "its pixels (16 bits, compression bit fields) are not of a kind the reader decodes exactly"},
        CasoDeForma{"bytes_apos_as_mascaras",
                    [] {
                        Bmp b = camposDeBits(32, 4, 4);
                        b.intervalo = 4;
                        return b;
                    },
                    "bytes lie between its bit field masks and its pixels, which the reader does not skip"},
        CasoDeForma{"bytes_apos_a_paleta",
                    [] {
                        Bmp b = semCompressao(4, 4, 4);
                        b.intervalo = 8;
                        return b;
                    },
                    "more bytes lie before its pixels than its palette of 16 colours, and the reader would take "
                    "them for colours"}),
    [](const ::testing::TestParamInfo<CasoDeForma> &caso) { return std::string(caso.param.nome); });

}  // namespace
