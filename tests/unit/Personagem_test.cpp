// The character: arrow-key movement by each axis's step, its int limits, and masked, clipped drawing at every colour
// depth and of pictures of other shapes.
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
    int vx = Personagem::PASSO;
    int vy = Personagem::PASSO;
};

void PrintTo(const CasoDeMovimento &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class MovimentoTest : public PersonagemTest, public ::testing::WithParamInterface<CasoDeMovimento> {};

// Unequal steps tell the axes apart: each arrow moves by its own axis's step.
TEST_P(MovimentoTest, MovesByItsAxisStepPerFrameForEachHeldArrow)
{
    const CasoDeMovimento &caso = GetParam();
    Personagem personagem;
    personagem.setvx(caso.vx);
    personagem.setvy(caso.vy);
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
                      CasoDeMovimento{"longe_para_cima", {KEY_UP}, 100000, 350, 250 - 100000},
                      CasoDeMovimento{"direita_passos_3_e_7", {KEY_RIGHT}, 2, 356, 250, 3, 7},
                      CasoDeMovimento{"esquerda_passos_3_e_7", {KEY_LEFT}, 2, 344, 250, 3, 7},
                      CasoDeMovimento{"baixo_passos_3_e_7", {KEY_DOWN}, 2, 350, 264, 3, 7},
                      CasoDeMovimento{"cima_passos_3_e_7", {KEY_UP}, 2, 350, 236, 3, 7},
                      CasoDeMovimento{"cima_e_esquerda_passos_3_e_7", {KEY_UP, KEY_LEFT}, 3, 341, 229, 3, 7},
                      CasoDeMovimento{"baixo_e_direita_passos_7_e_3", {KEY_DOWN, KEY_RIGHT}, 3, 371, 259, 7, 3}),
    [](const ::testing::TestParamInfo<CasoDeMovimento> &caso) { return std::string(caso.param.nome); });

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

// Drawn over a coloured buffer, so that a mask pixel drawn in any colour, black included, shows.
TEST_P(DesenhoTest, MaskPixelsLetTheBufferShowThroughAndTheRestKeepsItsColour)
{
    const int profundidade = GetParam();
    set_color_depth(profundidade);
    Personagem personagem;
    BITMAP *buffer = create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
    const Cor fundo{40, 80, 200};
    clear_to_color(buffer, makecol(fundo.r, fundo.g, fundo.b));
    personagem.setbuffer(buffer);
    personagem.Desenha();
    EXPECT_EQ(pixelsDiferentes(buffer, quadroEsperado(350, 250, fundo)), 0) << "at " << profundidade << " bits";
    destroy_bitmap(buffer);
}

INSTANTIATE_TEST_SUITE_P(Profundidades, DesenhoTest, ::testing::Values(8, 15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int> &caso) {
                             return std::to_string(caso.param) + "_bits";
                         });

// Counts the masked drawings that reach a bitmap. draw_sprite is inline in the library's headers and calls the
// destination's own routine through its vtable, so a copy of that vtable with counting routines sees every call.
class ContadorDeDesenhos {
public:
    explicit ContadorDeDesenhos(BITMAP *alvo) : bitmap(alvo), proprio(alvo->vtable), copia(*alvo->vtable)
    {
        original = proprio;
        desenhos = 0;
        copia.draw_sprite = contar;
        copia.draw_256_sprite = contar256;
        bitmap->vtable = &copia;
    }
    ~ContadorDeDesenhos() { bitmap->vtable = proprio; }
    ContadorDeDesenhos(const ContadorDeDesenhos &) = delete;
    ContadorDeDesenhos &operator=(const ContadorDeDesenhos &) = delete;

    static int total() { return desenhos; }

private:
    static void contar(BITMAP *destino, BITMAP *sprite, int x, int y)
    {
        ++desenhos;
        original->draw_sprite(destino, sprite, x, y);
    }
    static void contar256(BITMAP *destino, BITMAP *sprite, int x, int y)
    {
        ++desenhos;
        original->draw_256_sprite(destino, sprite, x, y);
    }

    static inline GFX_VTABLE *original = nullptr;
    static inline int desenhos = 0;
    BITMAP *bitmap;
    GFX_VTABLE *proprio;
    GFX_VTABLE copia;
};

class DesenhoEmBufferTest : public PersonagemTest {
protected:
    void SetUp() override
    {
        PersonagemTest::SetUp();
        buffer = create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
        clear_bitmap(buffer);
    }
    void TearDown() override { destroy_bitmap(buffer); }
    BITMAP *buffer = nullptr;
};

// A picture whose every pixel tells where it lies, on a diagonal pattern of mask pixels.
Imagem figuraNumerada(int largura, int altura)
{
    Imagem figura(largura, altura);
    for (int py = 0; py < altura; ++py) {
        for (int px = 0; px < largura; ++px) {
            figura.em(px, py) = (px + py) % 5 == 0 ? MASCARA : Cor{px * 8 % 256, py * 3 % 256, 255 - px - py};
        }
    }
    return figura;
}

// The same picture as a bitmap at the current colour depth, the mask colour included.
BITMAP *bitmapDe(const Imagem &figura)
{
    BITMAP *bitmap = create_bitmap(figura.largura(), figura.altura());
    for (int py = 0; py < figura.altura(); ++py) {
        for (int px = 0; px < figura.largura(); ++px) {
            const Cor &cor = figura.em(px, py);
            putpixel(bitmap, px, py, makecol(cor.r, cor.g, cor.b));
        }
    }
    return bitmap;
}

struct CasoDeFigura {
    const char *nome;
    int largura;
    int altura;
    int x;
    int y;
    int desenhos;  // calls that reach the library
};

void PrintTo(const CasoDeFigura &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class FiguraTest : public DesenhoEmBufferTest, public ::testing::WithParamInterface<CasoDeFigura> {};

// Pictures that are not square, so that width and height cannot stand in for each other: partly off the buffer
// by more than the other side (where only the right side shows that any of it is inside), or wholly off by
// exactly one side.
TEST_P(FiguraTest, APictureOfItsOwnShapeIsDrawnAtItsOwnSizeClippedExactly)
{
    const CasoDeFigura &caso = GetParam();
    Personagem personagem;
    const Imagem figura = figuraNumerada(caso.largura, caso.altura);
    destroy_bitmap(personagem.getimg());
    personagem.setimg(bitmapDe(figura));
    personagem.setbuffer(buffer);
    personagem.setx(caso.x);
    personagem.sety(caso.y);
    const Cor fundo{40, 80, 200};
    clear_to_color(buffer, makecol(fundo.r, fundo.g, fundo.b));
    const ContadorDeDesenhos contador(buffer);
    personagem.Desenha();

    EXPECT_EQ(ContadorDeDesenhos::total(), caso.desenhos);
    EXPECT_EQ(pixelsDiferentes(buffer, quadroCom(figura, caso.x, caso.y, Jogo::LARGURA, Jogo::ALTURA, fundo)), 0);
    // The sides it keeps are the start picture's, 100 by 100: a new picture does not change them.
    EXPECT_EQ(personagem.getl(), 100);
    EXPECT_EQ(personagem.geth(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Formas, FiguraTest,
    ::testing::Values(CasoDeFigura{"de_30_por_20_no_inicio", 30, 20, 350, 250, 1},
                      CasoDeFigura{"de_30_por_70_a_esquerda_e_abaixo", 30, 70, -10, 560, 1},
                      CasoDeFigura{"de_30_por_70_acima_mais_que_a_largura", 30, 70, -20, -50, 1},
                      CasoDeFigura{"de_70_por_30_a_esquerda_mais_que_a_altura", 70, 30, -50, 20, 1},
                      CasoDeFigura{"de_30_por_70_fora_pela_esquerda", 30, 70, -30, 300, 0},
                      CasoDeFigura{"de_70_por_30_fora_por_cima", 70, 30, 350, -30, 0},
                      CasoDeFigura{"de_30_por_70_fora_por_baixo", 30, 70, 350, 600, 0}),
    [](const ::testing::TestParamInfo<CasoDeFigura> &caso) { return std::string(caso.param.nome); });

struct CasoDePosicao {
    int x;
    int y;
    int desenhos;  // calls that reach the library
};

void PrintTo(const CasoDePosicao &caso, std::ostream *saida)
{
    *saida << "(" << caso.x << ", " << caso.y << ")";
}

// Wholly outside, nothing is drawn and the library is not called, whose clipping arithmetic (x + width) would
// overflow near the int limits; any part inside is drawn, clipped, and nothing wraps around.
TEST_F(DesenhoEmBufferTest, DrawsWhatFallsInsideTheBufferAndCallsTheLibraryOnlyThen)
{
    Personagem personagem;
    personagem.setbuffer(buffer);
    const std::array<CasoDePosicao, 13> casos{{{350, 250, 1},
                                               {-50, 250, 1},
                                               {-99, -99, 1},
                                               {799, 599, 1},
                                               {-100, 250, 0},
                                               {800, 250, 0},
                                               {350, -100, 0},
                                               {350, 600, 0},
                                               {INT_MIN, INT_MIN, 0},
                                               {INT_MAX, INT_MAX, 0},
                                               {INT_MAX - 50, 250, 0},
                                               {350, INT_MAX - 50, 0},
                                               {INT_MIN + 50, 250, 0}}};
    for (const CasoDePosicao &caso : casos) {
        clear_bitmap(buffer);
        personagem.setx(caso.x);
        personagem.sety(caso.y);
        const ContadorDeDesenhos contador(buffer);
        personagem.Desenha();
        EXPECT_EQ(ContadorDeDesenhos::total(), caso.desenhos) << ::testing::PrintToString(caso);
        EXPECT_EQ(pixelsDiferentes(buffer, quadroEsperado(caso.x, caso.y)), 0) << ::testing::PrintToString(caso);
    }
}

static_assert(!std::is_copy_constructible_v<Personagem> && !std::is_copy_assignable_v<Personagem>,
              "a copy would release the picture twice");

}  // namespace
