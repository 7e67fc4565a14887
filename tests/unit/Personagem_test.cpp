// The character: arrow-key movement, its int limits, and masked, clipped drawing at every colour depth.
#include "Personagem.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "sem_tela.h"

namespace {

class PersonagemTest : public ::testing::Test {
protected:
    void SetUp() override { set_color_depth(32); }
};

struct CasoDeMovimento {
    const char *nome;
    std::vector<int> teclas;
    int quadros;
    int xFinal;
    int yFinal;
};

void PrintTo(const CasoDeMovimento &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class MovimentoTest : public PersonagemTest, public ::testing::WithParamInterface<CasoDeMovimento> {};

TEST_P(MovimentoTest, MovesOnePixelPerFrameForEachHeldArrow)
{
    const CasoDeMovimento &caso = GetParam();
    Personagem personagem;
    const Teclas teclas(caso.teclas);
    for (int quadro = 0; quadro < caso.quadros; ++quadro) {
        personagem.Movimento();
    }
    EXPECT_EQ(personagem.getx(), caso.xFinal);
    EXPECT_EQ(personagem.gety(), caso.yFinal);
}

INSTANTIATE_TEST_SUITE_P(
    Teclas, MovimentoTest,
    ::testing::Values(CasoDeMovimento{"nenhuma", {}, 10, 350, 250},
                      CasoDeMovimento{"direita", {KEY_RIGHT}, 1, 351, 250},
                      CasoDeMovimento{"esquerda", {KEY_LEFT}, 1, 349, 250},
                      CasoDeMovimento{"cima", {KEY_UP}, 1, 350, 249}, CasoDeMovimento{"baixo", {KEY_DOWN}, 1, 350, 251},
                      CasoDeMovimento{"direita_n_quadros", {KEY_RIGHT}, 500, 850, 250},
                      CasoDeMovimento{"esquerda_e_direita", {KEY_LEFT, KEY_RIGHT}, 7, 350, 250},
                      CasoDeMovimento{"cima_e_baixo", {KEY_UP, KEY_DOWN}, 7, 350, 250},
                      CasoDeMovimento{"cima_e_direita", {KEY_UP, KEY_RIGHT}, 1, 351, 249},
                      CasoDeMovimento{"baixo_e_esquerda", {KEY_DOWN, KEY_LEFT}, 3, 347, 253},
                      CasoDeMovimento{"as_quatro", {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}, 5, 350, 250},
                      CasoDeMovimento{"esquerda_ate_menos_50", {KEY_LEFT}, 400, -50, 250},
                      CasoDeMovimento{"longe_para_cima", {KEY_UP}, 100000, 350, 250 - 100000}),
    [](const ::testing::TestParamInfo<CasoDeMovimento> &caso) { return std::string(caso.param.nome); });

TEST_F(PersonagemTest, StartsCentredWithUnitSpeedAndWithoutBuffer)
{
    const Personagem personagem;
    EXPECT_EQ(personagem.getx(), 350);
    EXPECT_EQ(personagem.gety(), 250);
    EXPECT_EQ(personagem.getl(), 100);
    EXPECT_EQ(personagem.geth(), 100);
    EXPECT_EQ(personagem.getvx(), 1);
    EXPECT_EQ(personagem.getvy(), 1);
    ASSERT_NE(personagem.getimg(), nullptr);
    EXPECT_EQ(personagem.getimg()->w, 100);
    EXPECT_EQ(personagem.getimg()->h, 100);
}

TEST_F(PersonagemTest, FarOffScreenAndBackReturnsToTheStart)
{
    Personagem personagem;
    {
        const Teclas esquerda{KEY_LEFT};
        for (int quadro = 0; quadro < 5000; ++quadro) {
            personagem.Movimento();
        }
    }
    EXPECT_EQ(personagem.getx(), -4650);
    {
        const Teclas direita{KEY_RIGHT};
        for (int quadro = 0; quadro < 5000; ++quadro) {
            personagem.Movimento();
        }
    }
    EXPECT_EQ(personagem.getx(), 350);
}

struct CasoDeLimite {
    int inicio;
    int passo;
    int tecla;
    int esperado;
};

void PrintTo(const CasoDeLimite &caso, std::ostream *saida)
{
    *saida << "from " << caso.inicio << " by " << caso.passo << " with key " << caso.tecla;
}

class LimiteTest : public PersonagemTest, public ::testing::WithParamInterface<CasoDeLimite> {};

// Built with the undefined-behaviour sanitizer, an overflow here would also abort the test.
TEST_P(LimiteTest, SaturatesAtTheIntLimitsInsteadOfOverflowing)
{
    const CasoDeLimite &caso = GetParam();
    Personagem personagem;
    personagem.setx(caso.inicio);
    personagem.sety(caso.inicio);
    personagem.setvx(caso.passo);
    personagem.setvy(caso.passo);
    const Teclas tecla{caso.tecla};
    for (int quadro = 0; quadro < 3; ++quadro) {
        personagem.Movimento();
    }
    const bool horizontal = caso.tecla == KEY_LEFT || caso.tecla == KEY_RIGHT;
    EXPECT_EQ(horizontal ? personagem.getx() : personagem.gety(), caso.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Limites, LimiteTest,
    ::testing::Values(CasoDeLimite{INT_MAX - 1, 1, KEY_RIGHT, INT_MAX}, CasoDeLimite{INT_MIN + 1, 1, KEY_LEFT, INT_MIN},
                      CasoDeLimite{INT_MAX - 1, 1, KEY_DOWN, INT_MAX}, CasoDeLimite{INT_MIN + 1, 1, KEY_UP, INT_MIN},
                      CasoDeLimite{0, INT_MIN, KEY_LEFT, INT_MAX}, CasoDeLimite{0, INT_MIN, KEY_UP, INT_MAX},
                      CasoDeLimite{-5, INT_MAX, KEY_RIGHT, INT_MAX}));

class DesenhoTest : public ::testing::TestWithParam<int> {};

TEST_P(DesenhoTest, MaskPixelsShowTheBlackBufferAndTheRestKeepsItsColour)
{
    const int profundidade = GetParam();
    BITMAP *original = imagemOriginal();
    ASSERT_NE(original, nullptr);
    set_color_depth(profundidade);
    Personagem personagem;
    BITMAP *buffer = create_bitmap(800, 600);
    clear_bitmap(buffer);
    personagem.setbuffer(buffer);
    personagem.Desenha();

    BITMAP *esperado = create_bitmap(800, 600);
    clear_bitmap(esperado);
    for (int py = 0; py < original->h; ++py) {
        for (int px = 0; px < original->w; ++px) {
            const int cor = getpixel(original, px, py);
            if (!ehMascara(original, px, py)) {
                putpixel(esperado, 350 + px, 250 + py, makecol(getr24(cor), getg24(cor), getb24(cor)));
            }
        }
    }
    EXPECT_EQ(pixelsDiferentes(buffer, esperado), 0) << "at " << profundidade << " bits per pixel";
    EXPECT_GT(pixelsAcesos(buffer), 5000);
    destroy_bitmap(esperado);
    destroy_bitmap(buffer);
    destroy_bitmap(original);
}

INSTANTIATE_TEST_SUITE_P(Profundidades, DesenhoTest, ::testing::Values(8, 15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int> &caso) {
                             return std::to_string(caso.param) + "_bits";
                         });

class DesenhoEmBufferTest : public PersonagemTest {
protected:
    void SetUp() override
    {
        PersonagemTest::SetUp();
        buffer = create_bitmap(800, 600);
        clear_bitmap(buffer);
    }
    void TearDown() override { destroy_bitmap(buffer); }
    BITMAP *buffer = nullptr;
};

TEST_F(DesenhoEmBufferTest, AnotherSizeIsDrawnAtItsOwnSizeFromTheStartCorner)
{
    Personagem personagem;
    BITMAP *pequena = create_bitmap(30, 20);
    clear_to_color(pequena, makecol(0, 0, 255));
    destroy_bitmap(personagem.getimg());
    personagem.setimg(pequena);
    personagem.setbuffer(buffer);
    personagem.Desenha();

    BITMAP *esperado = create_bitmap(800, 600);
    clear_bitmap(esperado);
    rectfill(esperado, 350, 250, 379, 269, makecol(0, 0, 255));
    EXPECT_EQ(pixelsDiferentes(buffer, esperado), 0);
    EXPECT_EQ(personagem.getl(), 100);
    destroy_bitmap(esperado);
}

TEST_F(DesenhoEmBufferTest, IsClippedAtTheLeftEdgeAndNothingWrapsAround)
{
    BITMAP *original = imagemOriginal();
    Personagem personagem;
    personagem.setbuffer(buffer);
    personagem.setx(-50);
    personagem.Desenha();

    BITMAP *esperado = create_bitmap(800, 600);
    clear_bitmap(esperado);
    for (int py = 0; py < 100; ++py) {
        for (int px = 50; px < 100; ++px) {
            const int cor = getpixel(original, px, py);
            if (!ehMascara(original, px, py)) {
                putpixel(esperado, px - 50, 250 + py, makecol(getr24(cor), getg24(cor), getb24(cor)));
            }
        }
    }
    EXPECT_EQ(pixelsDiferentes(buffer, esperado), 0);
    destroy_bitmap(esperado);
    destroy_bitmap(original);
}

TEST_F(DesenhoEmBufferTest, WhollyOutsideTheBufferDrawsNothing)
{
    Personagem personagem;
    personagem.setbuffer(buffer);
    const std::array<std::array<int, 2>, 8> posicoes{{{-100, 250},
                                                      {800, 250},
                                                      {350, -100},
                                                      {350, 600},
                                                      {INT_MIN, INT_MIN},
                                                      {INT_MAX, INT_MAX},
                                                      {INT_MAX - 50, 250},
                                                      {350, INT_MAX - 50}}};
    for (const auto &posicao : posicoes) {
        personagem.setx(posicao[0]);
        personagem.sety(posicao[1]);
        personagem.Desenha();
        EXPECT_EQ(pixelsAcesos(buffer), 0) << "at (" << posicao[0] << ", " << posicao[1] << ")";
    }
}

static_assert(!std::is_copy_constructible_v<Personagem> && !std::is_copy_assignable_v<Personagem>,
              "a copy would release the picture twice");

}  // namespace
