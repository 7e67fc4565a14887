// The real game in Xvfb with pictures of kinds the library's reader decodes exactly only once they are rewritten:
// alpha in a 124-byte header or in bit fields with alpha, rows top-down, 2-, 16- and 64-bit pixels, RLE4 behind a
// later header, OS/2's RLE24. The window shows each as its file says, at the start position, with its transparent
// pixels black, and an opaque pixel of the mask colour drawn at every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Arquivos.h"
#include "CorpusBmp.h"
#include "Jogo.h"
#include "Partida.h"
#include "PastaTemporaria.h"
#include "Personagem.h"

namespace fs = std::filesystem;

namespace {

Bmp figura(const std::string &nome)
{
    for (const FiguraBmp &f : figurasReescritas()) {
        if (f.nome == nome) {
            return f.fazer();
        }
    }
    ADD_FAILURE() << "no picture " << nome;
    return {};
}

// The pixels of the frame that are not, within the picture's precision and the screen's, black with its opaque
// pixels drawn at the start position. At 15 and 16 bits a channel keeps only its top 5 or 6 bits; an opaque pixel
// of the mask colour may show one step of the screen's depth away from it, and must not show black.
int diferencas(const Bmp &bmp, const Imagem &quadro, int profundidade = 24)
{
    const int daTela = profundidade < 24 ? 8 : 0;
    int contagem = 0;
    for (int y = 0; y < quadro.altura(); ++y) {
        for (int x = 0; x < quadro.largura(); ++x) {
            const int fx = x - Personagem::X_INICIAL;
            const int fy = y - Personagem::Y_INICIAL;
            CorBmp esperada{0, 0, 0, false};
            if (fx >= 0 && fy >= 0 && fx < bmp.largura && fy < bmp.altura) {
                esperada = bmp.figura[static_cast<std::size_t>(fy) * static_cast<std::size_t>(bmp.largura) +
                                      static_cast<std::size_t>(fx)];
            }
            const Cor esperado = esperada.transparente ? Cor{} : Cor{esperada.r, esperada.g, esperada.b};
            const Cor &visto = quadro.em(x, y);
            const int folga = std::max(bmp.precisao + daTela, esperado == MASCARA ? 1 : 0);
            const bool igual = std::abs(visto.r - esperado.r) <= folga && std::abs(visto.g - esperado.g) <= folga &&
                               std::abs(visto.b - esperado.b) <= folga;
            contagem += igual ? 0 : 1;
        }
    }
    return contagem;
}

class FiguraTest : public ::testing::TestWithParam<std::string> {
public:
    // Plays the picture in the real game on a screen of that depth and reads its first frame.
    void jogar(const Bmp &bmp, int profundidade)
    {
        gravarBytes(pasta / "Arquivos" / "Imagens" / "Objeto1.bmp", serializar(bmp));
        const ServidorX servidor(profundidade);
        Partida partida(servidor, execucaoDoJogo(servidor, {}, pasta.string()), "jogo", Ritmo::Compassado);
        ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
        const Imagem quadro = partida.quadro();
        ASSERT_EQ(quadro.largura(), Jogo::LARGURA);
        EXPECT_EQ(diferencas(bmp, quadro, profundidade), 0);
        EXPECT_EQ(comoTerminou(partida.sairComEsc()), "exit 0");
    }

protected:
    void SetUp() override { fs::create_directories(pasta / "Arquivos" / "Imagens"); }

    const PastaTemporaria temporaria{"jogo-figura"};
    const fs::path pasta = temporaria.caminho();
};

TEST_P(FiguraTest, TheWindowShowsThePictureAsItsFileSays)
{
    jogar(figura(GetParam()), 24);
}

INSTANTIATE_TEST_SUITE_P(Reescritas, FiguraTest,
                         ::testing::Values("v124_argb8888_32_13x7", "cima_v124_alfa8888_13x7", "cima_rgb24_13x7",
                                           "cima_rgb2_13x7", "v124_rle4_13x7", "campos565_tabela_de_cores_13x7",
                                           "alfa6_argb8888_13x7", "os2v2_rle24_13x7", "rgb64_13x7", "rgb16_13x7"),
                         [](const ::testing::TestParamInfo<std::string> &caso) { return caso.param; });

// Opaque pixels of the mask colour in a picture with alpha, and transparent ones, at each depth of the screen:
// the game runs at 15 and 16 bits on those screens and at 32 on a 24-bit one, as the library's X driver reports
// every depth above 16 as 32 (24 bits a pixel is reached in memory only, by the unit tests).
class RosaTest : public FiguraTest {};

TEST_P(RosaTest, AnOpaqueMaskColourPixelShowsAtEveryDepth)
{
    jogar(figura("v124_argb8888_rosa_13x7"), std::stoi(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Profundidades, RosaTest, ::testing::Values("15", "16", "24"),
                         [](const ::testing::TestParamInfo<std::string> &caso) { return caso.param + "_bits"; });

}  // namespace
