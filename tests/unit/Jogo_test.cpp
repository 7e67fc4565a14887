// The game screen: what one pass of the frame loop shows and leaves behind, Esc, and the order of teardown.
#include "Jogo.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "Personagem.h"
#include "Principal.h"
#include "alocacoes.h"
#include "sem_tela.h"
#include "sistema/sinais.h"

namespace {

class JogoTest : public ::testing::Test {
protected:
    JogoTest() : tela(32) { jogo.setpersonagem(&personagem); }

    // Lends the back buffer to the character as the game does, without entering the loop.
    void iniciarSemLaco()
    {
        const Teclas esc{KEY_ESC};
        jogo.Iniciar();
    }

    static void esperarNaTela(int x, int y)
    {
        EXPECT_EQ(pixelsDiferentes(screen, quadroEsperado(x, y)), 0)
            << "expected the character at (" << x << ", " << y << ")";
    }

    TelaFalsa tela;
    Jogo jogo;
    Personagem personagem;
};

// Every new bitmap starts full of garbage here (see envoltorios.h), so only a buffer cleared when made is black.
TEST_F(JogoTest, TheBackBufferIsBlackFromItsCreation)
{
    EXPECT_EQ(pixelsAcesos(jogo.getbuffer()), 0);
}

TEST_F(JogoTest, EscHeldBeforeTheLoopStartsDrawsNothing)
{
    const Cor branco{255, 255, 255};
    clear_to_color(screen, makecol(branco.r, branco.g, branco.b));
    Imagem todaBranca(Jogo::LARGURA, Jogo::ALTURA);
    for (int py = 0; py < Jogo::ALTURA; ++py) {
        for (int px = 0; px < Jogo::LARGURA; ++px) {
            todaBranca.em(px, py) = branco;
        }
    }
    iniciarSemLaco();
    EXPECT_EQ(pixelsAcesos(jogo.getbuffer()), 0);
    EXPECT_EQ(pixelsDiferentes(screen, todaBranca), 0);
    const Teclas esc{KEY_ESC};
    EXPECT_FALSE(jogo.Quadro());
}

TEST_F(JogoTest, APassShowsThePositionFromBeforeItsMoveAndLeavesTheBufferBlack)
{
    iniciarSemLaco();
    const Teclas direita{KEY_RIGHT};
    ASSERT_TRUE(jogo.Quadro());
    esperarNaTela(350, 250);
    EXPECT_EQ(personagem.getx(), 351);
    EXPECT_EQ(pixelsAcesos(jogo.getbuffer()), 0);

    ASSERT_TRUE(jogo.Quadro());
    esperarNaTela(351, 250);
    for (int quadro = 0; quadro < 48; ++quadro) {
        jogo.Quadro();
    }
    esperarNaTela(399, 250);
    EXPECT_EQ(personagem.getx(), 400);
}

// The frame is shown whole: nothing of what the screen held before survives, to its last row and column, where the
// character, cut off by both edges, still shows.
TEST_F(JogoTest, APassShowsTheWholeFrameToTheScreensLastRowAndColumn)
{
    iniciarSemLaco();
    clear_to_color(screen, makecol(255, 255, 255));
    const int x = Jogo::LARGURA - 50;
    const int y = Jogo::ALTURA - 50;
    personagem.setx(x);
    personagem.sety(y);
    ASSERT_TRUE(jogo.Quadro());
    esperarNaTela(x, y);
}

TEST_F(JogoTest, WithNoKeyHeldEveryFrameIsTheCharacterAtTheStartOnBlack)
{
    iniciarSemLaco();
    for (int quadro = 0; quadro < 3; ++quadro) {
        ASSERT_TRUE(jogo.Quadro());
        esperarNaTela(350, 250);
    }
}

class SemAlocacaoTest : public ::testing::TestWithParam<int> {};

// A count, not a time: every allocation of the process is counted, the library's included.
TEST_P(SemAlocacaoTest, ThousandsOfPassesAllocateNothing)
{
    const TelaFalsa tela(GetParam());
    Jogo jogo;
    Personagem personagem;
    jogo.setpersonagem(&personagem);
    {
        const Teclas esc{KEY_ESC};
        jogo.Iniciar();
    }
    // Up and to the left, from the start through the edges to wholly off the screen.
    const Teclas teclas{KEY_LEFT, KEY_UP};
    unsigned long long alocacoes = 0;
    {
        const ContagemDeAlocacoes contagem;
        for (int quadro = 0; quadro < 2000; ++quadro) {
            jogo.Quadro();
        }
        alocacoes = ContagemDeAlocacoes::total();
    }
    EXPECT_EQ(alocacoes, 0U);
    EXPECT_EQ(personagem.getx(), 350 - 2000);
}

INSTANTIATE_TEST_SUITE_P(Profundidades, SemAlocacaoTest, ::testing::Values(8, 15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int> &caso) {
                             return std::to_string(caso.param) + "_bits";
                         });

TEST(PrincipalTest, ReleasesThePictureBeforeTheBackBuffer)
{
    set_color_depth(32);
    bitmapsLiberados().clear();
    {
        const Teclas esc{KEY_ESC};
        const Principal principal;
    }
    const std::vector<std::pair<int, int>> ordem{{100, 100}, {800, 600}};
    EXPECT_EQ(bitmapsLiberados(), ordem);
}

// Plays a whole run with a termination request made while the frame loop runs: the run unwinds as after Esc,
// then the process ends by that signal. Any other end is a failure.
void jogarComSinal()
{
    alarm(20);  // a loop that never sees the request ends by SIGALRM instead of hanging the test
    ouvirSinais();
    const TelaFalsa tela(32);
    bitmapsLiberados().clear();
    entregarSinaisAoLaco();
    kill(getpid(), SIGTERM);
    while (!encerramentoPedido()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        const Principal principal;
    }
    const std::vector<std::pair<int, int>> ordem{{100, 100}, {800, 600}};
    if (bitmapsLiberados() != ordem) {
        std::_Exit(1);
    }
    repetirSinal();
    std::_Exit(2);
}

// In a child process, since the request cannot be taken back.
TEST(PrincipalTest, ASignalEndsTheRunAsEscDoesThenTheProcessByThatSignal)
{
    EXPECT_EXIT(jogarComSinal(), ::testing::KilledBySignal(SIGTERM), "");
}

static_assert(!std::is_copy_constructible_v<Jogo> && !std::is_copy_assignable_v<Jogo>,
              "a copy would release the back buffer twice");

}  // namespace
