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
#include "sem_tela.h"
#include "sinais.h"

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

    // The frame expected on the screen with the character at (x, y).
    BITMAP *quadroCom(int x, int y)
    {
        BITMAP *quadro = create_bitmap(800, 600);
        clear_bitmap(quadro);
        draw_sprite(quadro, personagem.getimg(), x, y);
        return quadro;
    }

    void esperarNaTela(int x, int y)
    {
        BITMAP *esperado = quadroCom(x, y);
        EXPECT_EQ(pixelsDiferentes(screen, esperado), 0) << "expected the character at (" << x << ", " << y << ")";
        destroy_bitmap(esperado);
    }

    TelaFalsa tela;
    Jogo jogo;
    Personagem personagem;
};

TEST_F(JogoTest, EscHeldBeforeTheLoopStartsDrawsNothing)
{
    clear_to_color(screen, makecol(255, 255, 255));
    iniciarSemLaco();
    EXPECT_EQ(pixelsAcesos(jogo.getbuffer()), 0);
    BITMAP *branco = create_bitmap(800, 600);
    clear_to_color(branco, makecol(255, 255, 255));
    EXPECT_EQ(pixelsDiferentes(screen, branco), 0);
    destroy_bitmap(branco);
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

TEST_F(JogoTest, WithNoKeyHeldEveryFrameIsTheCharacterAtTheStartOnBlack)
{
    iniciarSemLaco();
    for (int quadro = 0; quadro < 3; ++quadro) {
        ASSERT_TRUE(jogo.Quadro());
        esperarNaTela(350, 250);
    }
}

TEST_F(JogoTest, AnEscReleasedBeforeTheNextTestGoesUnnoticed)
{
    iniciarSemLaco();
    key[KEY_ESC] = 1;
    key[KEY_ESC] = 0;
    EXPECT_TRUE(jogo.Quadro());
}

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
