// Start-up failures: each is reported with a text that says what went wrong, and the run ends with status -1.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Jogo.h"
#include "PastaTemporaria.h"
#include "Personagem.h"
#include "falha.h"

namespace fs = std::filesystem;

namespace {

// The library's message goes to standard output when there is no system driver; death tests read standard error.
void comMensagemEmStderr(const std::function<void()> &acao)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    acao();
}

// A working directory whose Arquivos/Imagens/Objeto1.bmp is made by `preparar`.
class PastaDeTrabalho {
public:
    explicit PastaDeTrabalho(const std::function<void(const fs::path &)> &preparar)
    {
        fs::create_directories(raiz / "Arquivos" / "Imagens");
        preparar(raiz / "Arquivos" / "Imagens" / "Objeto1.bmp");
    }

    const PastaTemporaria pasta{"jogo-falha"};
    const fs::path &raiz = pasta.caminho();
};

struct CasoDeImagem {
    const char *nome;
    std::function<void(const fs::path &)> preparar;
};

void PrintTo(const CasoDeImagem &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class ImagemRuimTest : public ::testing::TestWithParam<CasoDeImagem> {};

TEST_P(ImagemRuimTest, NamesTheFileAndEndsWithStatusMinusOne)
{
    // The child is forked here, so that it uses this folder instead of making one of its own that nothing removes.
    GTEST_FLAG_SET(death_test_style, "fast");
    const PastaDeTrabalho pasta(GetParam().preparar);
    EXPECT_EXIT(comMensagemEmStderr([&] {
                    fs::current_path(pasta.raiz);
                    set_color_depth(32);
                    const Personagem personagem;
                }),
                ::testing::ExitedWithCode(255), "Cannot load the picture \"Arquivos/Imagens/Objeto1.bmp\"");
}

INSTANTIATE_TEST_SUITE_P(
    Imagens, ImagemRuimTest,
    ::testing::Values(CasoDeImagem{"ausente", [](const fs::path &) {}},
                      CasoDeImagem{"vazia", [](const fs::path &arquivo) { std::ofstream{arquivo}; }},
                      CasoDeImagem{"texto",
                                   [](const fs::path &arquivo) { std::ofstream{arquivo} << "not a picture\n"; }},
                      CasoDeImagem{"pasta", [](const fs::path &arquivo) { fs::create_directory(arquivo); }}),
    [](const ::testing::TestParamInfo<CasoDeImagem> &caso) { return std::string(caso.param.nome); });

TEST(FalhaTest, ABackBufferThatCannotBeCreatedIsReported)
{
    // The library makes no bitmap at a depth it does not support.
    EXPECT_EXIT(comMensagemEmStderr([] {
                    set_color_depth(7);
                    const Jogo jogo;
                }),
                ::testing::ExitedWithCode(255),
                "^Cannot create the 800x600 back buffer: out of memory, or no colour depth is set\\.\n$");
}

TEST(FalhaTest, TheTextIsShownAsDataNeverAsAFormat)
{
    EXPECT_EXIT(comMensagemEmStderr([] { falhar("100% sure: %s %d %n"); }), ::testing::ExitedWithCode(255),
                "^100% sure: %s %d %n\n$");
}

// The library's shutdown, which exit() runs, can end the process before the C library writes out what it holds
// (when the display has gone, say): the text is written out before that.
TEST(FalhaTest, TheTextIsWrittenOutEvenWhenTheShutdownEndsTheProcess)
{
    EXPECT_EXIT(comMensagemEmStderr([] {
                    static_cast<void>(std::atexit([] { _exit(SAIDA_FALHA); }));
                    falhar("written before the shutdown");
                }),
                ::testing::ExitedWithCode(255), "^written before the shutdown\n$");
}

}  // namespace
