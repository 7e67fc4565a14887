// The real game in Xvfb with pictures of kinds the library's reader decodes only once they are rewritten: alpha in
// a 124-byte header, rows top-down, 2-bit pixels, RLE4 behind a later header. The window shows each as its file
// says, at the start position, with its transparent pixels black.
#include <gtest/gtest.h>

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

// The pixels of the frame that are not, within the picture's precision, black with its opaque pixels drawn at the
// start position.
int diferencas(const Bmp &bmp, const Imagem &quadro)
{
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
            const bool igual = std::abs(visto.r - esperado.r) <= bmp.precisao &&
                               std::abs(visto.g - esperado.g) <= bmp.precisao &&
                               std::abs(visto.b - esperado.b) <= bmp.precisao;
            contagem += igual ? 0 : 1;
        }
    }
    return contagem;
}

class FiguraTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { fs::create_directories(pasta / "Arquivos" / "Imagens"); }

    const PastaTemporaria temporaria{"jogo-figura"};
    const fs::path pasta = temporaria.caminho();
};

TEST_P(FiguraTest, TheWindowShowsThePictureAsItsFileSays)
{
    const Bmp bmp = figura(GetParam());
    gravarBytes(pasta / "Arquivos" / "Imagens" / "Objeto1.bmp", serializar(bmp));
    const ServidorX servidor(24);
    Partida partida(servidor, execucaoDoJogo(servidor, {}, pasta.string()));
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    const Imagem quadro = partida.cliente().esperarParado(partida.janela());
    ASSERT_EQ(quadro.largura(), Jogo::LARGURA);
    EXPECT_EQ(diferencas(bmp, quadro), 0);
    EXPECT_EQ(comoTerminou(partida.sairComEsc()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Reescritas, FiguraTest,
                         ::testing::Values("v124_argb8888_32_13x7", "cima_v124_alfa8888_13x7", "cima_rgb24_13x7",
                                           "cima_rgb2_13x7", "v124_rle4_13x7", "campos565_tabela_de_cores_13x7"),
                         [](const ::testing::TestParamInfo<std::string> &caso) { return caso.param; });

}  // namespace
