// The real game in a real X server: its window, what it draws, how it answers keys, close requests and
// failures, all seen from outside through Xlib and XTest.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "Partida.h"
#include "PastaTemporaria.h"
#include "icone.xpm"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A move's direction on one axis, given how far the picture went on the other. Keys held "together" still reach
// the game one event after another, some frames apart at thousands of frames a second; that drift does not grow
// with the hold, so an axis counts as still when it moved less than a tenth as far as the other, or 5 pixels.
int sentido(int deslocamento, int outro)
{
    const int folga = std::max(5, std::abs(outro) / 10);
    return (deslocamento > folga) - (deslocamento < -folga);
}

// Every test starts its own server, so that no key or window is left over from another.
class JogoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        partida = std::make_unique<Partida>(servidor);
        ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    }
    void TearDown() override
    {
        if (partida && !partida->processo().terminou(0ms)) {
            EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0");
        }
    }

    Imagem quadroAtual() { return partida->cliente().esperarParado(partida->janela()); }

    ServidorX servidor{24};
    std::unique_ptr<Partida> partida;
};

TEST_F(JogoTest, TheWindowIs800By600AtTheOriginNamedAfterTheProgramWithOurIcon)
{
    Display *display = partida->cliente().display();
    XWindowAttributes atributos;
    XGetWindowAttributes(display, partida->janela(), &atributos);
    EXPECT_EQ(atributos.width, 800);
    EXPECT_EQ(atributos.height, 600);
    int x = -1;
    int y = -1;
    Window filha = 0;
    XTranslateCoordinates(display, partida->janela(), DefaultRootWindow(display), 0, 0, &x, &y, &filha);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    char *titulo = nullptr;
    XFetchName(display, partida->janela(), &titulo);
    EXPECT_STREQ(titulo, "jogo");
    XFree(titulo);

    XWMHints *dicas = XGetWMHints(display, partida->janela());
    ASSERT_NE(dicas, nullptr);
    ASSERT_TRUE(dicas->flags & IconPixmapHint);
    Window raiz = 0;
    int ix = 0;
    int iy = 0;
    unsigned int largura = 0;
    unsigned int altura = 0;
    unsigned int borda = 0;
    unsigned int profundidade = 0;
    XGetGeometry(display, dicas->icon_pixmap, &raiz, &ix, &iy, &largura, &altura, &borda, &profundidade);
    ASSERT_EQ(largura, 32U);
    ASSERT_EQ(altura, 32U);

    // Every opaque pixel of the icon data shows in the icon pixmap with its own colour.
    const Imagem icone = partida->cliente().capturarPixmap(dicas->icon_pixmap, 32, 32);
    XFree(dicas);
    int cores = 0;
    std::istringstream(icone_xpm[0]) >> largura >> altura >> cores;
    std::map<char, std::string> tabela;
    for (int i = 1; i <= cores; ++i) {
        tabela[icone_xpm[i][0]] = std::string(icone_xpm[i]).substr(4);
    }
    int opacos = 0;
    for (int py = 0; py < 32; ++py) {
        for (int px = 0; px < 32; ++px) {
            const std::string &valor = tabela[icone_xpm[1 + cores + py][px]];
            if (valor == "None") {
                continue;
            }
            const Cor esperada{std::stoi(valor.substr(1, 2), nullptr, 16), std::stoi(valor.substr(3, 2), nullptr, 16),
                               std::stoi(valor.substr(5, 2), nullptr, 16)};
            EXPECT_EQ(icone.em(px, py), esperada) << "icon pixel (" << px << ", " << py << ")";
            ++opacos;
        }
    }
    EXPECT_GT(opacos, 500);
}

TEST_F(JogoTest, TheFirstFrameIsThePictureAtItsStartOnBlack)
{
    const Imagem esperado = quadroDoJogo(350, 250);
    const Imagem quadro = quadroAtual();
    EXPECT_EQ(diferencas(esperado, quadro, 24), 0);
}

struct CasoDeSetas {
    const char *nome;
    std::vector<unsigned long> teclas;
    int sentidoX;
    int sentidoY;
};

void PrintTo(const CasoDeSetas &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class SetasTest : public JogoTest, public ::testing::WithParamInterface<CasoDeSetas> {};

TEST_P(SetasTest, HeldArrowsMoveThePictureTheirWay)
{
    const CasoDeSetas &caso = GetParam();
    const std::pair<int, int> inicio = Partida::posicao(quadroAtual());
    const int x0 = inicio.first;
    const int y0 = inicio.second;
    ASSERT_EQ(x0, 350);
    ASSERT_EQ(y0, 250);
    // At thousands of frames a second a move is judged by its direction, not its length. The keys are tapped, so
    // that the picture stops near where it was seen to arrive.
    const Imagem quadro = partida->tocarAte(caso.teclas, [&](const Imagem &visto) {
        const auto [x, y] = Partida::posicao(visto);
        return (caso.sentidoX == 0 || std::abs(x - x0) >= 20) && (caso.sentidoY == 0 || std::abs(y - y0) >= 20);
    });
    const auto [x, y] = Partida::posicao(quadro);
    EXPECT_EQ(sentido(x - x0, y - y0), caso.sentidoX) << "moved to (" << x << ", " << y << ")";
    EXPECT_EQ(sentido(y - y0, x - x0), caso.sentidoY) << "moved to (" << x << ", " << y << ")";
    if (x >= 0 && y >= 0 && x + 100 <= 800 && y + 100 <= 600) {
        EXPECT_EQ(diferencas(quadroDoJogo(x, y), quadro, 24), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Teclas, SetasTest,
                         ::testing::Values(CasoDeSetas{"esquerda", {XK_Left}, -1, 0},
                                           CasoDeSetas{"direita", {XK_Right}, 1, 0},
                                           CasoDeSetas{"cima", {XK_Up}, 0, -1}, CasoDeSetas{"baixo", {XK_Down}, 0, 1},
                                           CasoDeSetas{"cima_e_direita", {XK_Up, XK_Right}, 1, -1},
                                           CasoDeSetas{"baixo_e_esquerda", {XK_Down, XK_Left}, -1, 1}),
                         [](const ::testing::TestParamInfo<CasoDeSetas> &caso) {
                             return std::string(caso.param.nome);
                         });

class OpostasTest : public JogoTest, public ::testing::WithParamInterface<CasoDeSetas> {};

// Keys pressed together still reach the game one event after another, and the frames between those events move
// the picture by the keys held so far. While both are held, though, opposite keys cancel exactly: the picture
// stays still, and taps of the perpendicular key, each sent after them, move it that key's way alone. Held too, it
// would cross the screen in a tenth of a second, as long as a slow build or a busy machine may take between two
// captures; tapped, it waits to be seen.
TEST_P(OpostasTest, CancelExactlyWhileHeldAndThePerpendicularKeyMoves)
{
    const CasoDeSetas &caso = GetParam();
    const std::vector<unsigned long> opostas(caso.teclas.begin(), caso.teclas.end() - 1);
    const std::vector<unsigned long> perpendicular{caso.teclas.back()};
    const auto afastado = [&](std::pair<int, int> origem) {
        return [&caso, origem](const Imagem &visto) {
            const auto exata = Partida::posicaoExata(visto);
            return exata && std::abs(exata->first - origem.first) * std::abs(caso.sentidoX) +
                                    std::abs(exata->second - origem.second) * std::abs(caso.sentidoY) >=
                                20;
        };
    };
    const std::pair<int, int> inicio = Partida::posicao(quadroAtual());
    partida->cliente().teclas(opostas, true);
    const auto antes = Partida::posicaoExata(partida->tocarAte(perpendicular, afastado(inicio)));
    ASSERT_TRUE(antes) << "the picture was not seen whole while the keys were held";
    const auto depois = Partida::posicaoExata(partida->tocarAte(perpendicular, afastado(*antes)));
    partida->cliente().teclas(opostas, false);
    ASSERT_TRUE(depois) << "the picture was not seen whole while the keys were held";
    const int dx = depois->first - antes->first;
    const int dy = depois->second - antes->second;
    EXPECT_EQ((dx > 0) - (dx < 0), caso.sentidoX) << "moved by (" << dx << ", " << dy << ") while held";
    EXPECT_EQ((dy > 0) - (dy < 0), caso.sentidoY) << "moved by (" << dx << ", " << dy << ") while held";
}

INSTANTIATE_TEST_SUITE_P(Teclas, OpostasTest,
                         ::testing::Values(CasoDeSetas{"esquerda_direita_e_baixo", {XK_Left, XK_Right, XK_Down}, 0, 1},
                                           CasoDeSetas{"cima_baixo_e_direita", {XK_Up, XK_Down, XK_Right}, 1, 0}),
                         [](const ::testing::TestParamInfo<CasoDeSetas> &caso) {
                             return std::string(caso.param.nome);
                         });

TEST_F(JogoTest, OffTheLeftEdgeAndBackThePictureIsWholeAgain)
{
    // Tapped both ways, so that it stops near the edge however long a capture takes. Held, it would run on for as
    // long as a slow build takes to see it gone, thousands of pixels, and the taps back could not bring it home.
    const Imagem fora = partida->tocarAte({XK_Left}, [](const Imagem &visto) { return visto.acesa().vazia(); });
    ASSERT_TRUE(fora.acesa().vazia()) << "the picture never left the screen";
    const Imagem volta = partida->tocarAte(
        {XK_Right}, [](const Imagem &visto) { return !visto.acesa().vazia() && visto.acesa().esquerda >= 100; });
    ASSERT_FALSE(volta.acesa().vazia()) << "the picture never came back";
    const auto [x, y] = Partida::posicao(volta);
    EXPECT_EQ(y, 250);
    EXPECT_EQ(diferencas(quadroDoJogo(x, y), volta, 24), 0);
}

TEST_F(JogoTest, LosingFocusWhileAKeyIsHeldStopsTheMovement)
{
    Display *display = partida->cliente().display();
    const Window outra = XCreateSimpleWindow(display, DefaultRootWindow(display), 900, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, outra);
    XSync(display, False);
    const int x0 = Partida::posicao(quadroAtual()).first;
    partida->cliente().tecla(XK_Right, true);
    partida->cliente().esperarQuadro(
        partida->janela(), [&](const Imagem &visto) { return Partida::posicao(visto).first >= x0 + 20; }, 20s);
    XSetInputFocus(display, outra, RevertToParent, CurrentTime);
    XSync(display, False);
    const Imagem parado = quadroAtual();
    std::this_thread::sleep_for(200ms);
    const Imagem depois = partida->cliente().capturar(partida->janela());
    partida->cliente().tecla(XK_Right, false);
    EXPECT_EQ(Partida::posicao(depois), Partida::posicao(parado)) << "the picture moved with the focus elsewhere";
    EXPECT_GT(Partida::posicao(depois).first, x0);
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XDestroyWindow(display, outra);
    XSync(display, False);
}

TEST_F(JogoTest, ACloseRequestIsIgnoredAndTheGameGoesOn)
{
    partida->cliente().pedirFechamento(partida->janela());
    EXPECT_FALSE(partida->processo().terminou(300ms));
    const int y0 = Partida::posicao(quadroAtual()).second;
    const Imagem quadro =
        partida->segurarAte({XK_Down}, [&](const Imagem &visto) { return Partida::posicao(visto).second >= y0 + 20; });
    EXPECT_GE(Partida::posicao(quadro).second, y0 + 20);
}

TEST_F(JogoTest, CtrlAltEndEndsTheRunAtOnceByTheTeardownOfSigterm)
{
    Processo &jogo = partida->processo();
    partida->cliente().tecla(XK_Control_L, true);
    partida->cliente().tecla(XK_Alt_L, true);
    partida->cliente().tecla(XK_End, true);
    const bool terminou = jogo.terminou(5s);
    for (const unsigned long tecla : {XK_End, XK_Alt_L, XK_Control_L}) {
        partida->cliente().tecla(tecla, false);
    }
    ASSERT_TRUE(terminou);
    // The library answers the keys by sending the game SIGTERM. The game's handler ends the run as Esc does and the
    // process then ends by that signal; the library's own handler would instead shut it down inside the signal,
    // saying so, and may abort.
    EXPECT_EQ(comoTerminou(jogo.status()), "signal " + std::to_string(SIGTERM)) << jogo.saida();
    EXPECT_EQ(jogo.saida().find("Shutting down Allegro"), std::string::npos) << jogo.saida();
}

// The game hands the system the shared memory of its own window, and only that: a segment another program made
// before the game started is still there once the game has shown its window and ended.
TEST(MemoriaAlheiaTest, AnotherProgramsSharedMemoryOutlivesTheGame)
{
    const int segmento = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(segmento, 0) << std::strerror(errno);
    {
        const ServidorX servidor(24);
        Partida partida(servidor);
        EXPECT_TRUE(partida.aberta()) << partida.processo().saida();
        EXPECT_EQ(comoTerminou(partida.sairComEsc()), "exit 0");
    }
    shmid_ds estado{};
    EXPECT_EQ(shmctl(segmento, IPC_STAT, &estado), 0) << "the game removed another program's shared memory";
    shmctl(segmento, IPC_RMID, nullptr);
}

class ArgumentosTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ArgumentosTest, ArgumentsChangeNothingAndEscEndsWithStatusZero)
{
    const ServidorX servidor(24);
    Partida partida(servidor, GetParam());
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    const Imagem quadro = partida.cliente().esperarParado(partida.janela());
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), quadro, 24), 0);
    EXPECT_EQ(comoTerminou(partida.sairComEsc()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Linhas, ArgumentosTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--help", "-x", "800", "Arquivos//outro.bmp"}));

class ProfundidadeTest : public ::testing::TestWithParam<int> {};

TEST_P(ProfundidadeTest, RunsAtTheDesktopDepthWithMaskPixelsBlack)
{
    const int profundidade = GetParam();
    const ServidorX servidor(profundidade);
    Partida partida(servidor);
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    XWindowAttributes atributos;
    XGetWindowAttributes(partida.cliente().display(), partida.janela(), &atributos);
    EXPECT_EQ(atributos.depth, profundidade);
    const Imagem esperado = quadroDoJogo(350, 250);
    const Imagem quadro = partida.cliente().esperarQuadro(
        partida.janela(), [&](const Imagem &visto) { return diferencas(esperado, visto, profundidade) == 0; }, 10s);
    EXPECT_EQ(diferencas(esperado, quadro, profundidade), 0);
    EXPECT_EQ(comoTerminou(partida.sairComEsc()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Profundidades, ProfundidadeTest, ::testing::Values(24, 16, 8),
                         [](const ::testing::TestParamInfo<int> &caso) {
                             return std::to_string(caso.param) + "_bits";
                         });

// A display number no server answers on.
std::string displaySemServidor()
{
    for (int numero = 990;; --numero) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(numero)) &&
            !fs::exists("/tmp/.X" + std::to_string(numero) + "-lock")) {
            return ":" + std::to_string(numero);
        }
    }
}

class SemTelaTest : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(SemTelaTest, SaysSoAndEndsWithStatus255)
{
    const std::optional<std::string> display = GetParam() ? std::optional(displaySemServidor()) : std::nullopt;
    Processo jogo(Execucao{JOGO, {}, RAIZ, {{"DISPLAY", display}}});
    ASSERT_TRUE(jogo.terminou(20s));
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255");
    EXPECT_NE(jogo.saida().find("Cannot start the Allegro library"), std::string::npos) << jogo.saida();
}

INSTANTIATE_TEST_SUITE_P(Displays, SemTelaTest, ::testing::Values(std::nullopt, std::optional<std::string>("")),
                         [](const ::testing::TestParamInfo<std::optional<std::string>> &caso) {
                             return std::string(caso.param ? "DISPLAY_sem_servidor" : "sem_DISPLAY");
                         });

struct CasoDeImagemRuim {
    const char *nome;
    const char *conteudo;  // nullptr: no file at all
    bool comXmessage;
};

void PrintTo(const CasoDeImagemRuim &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class ImagemRuimTest : public ::testing::TestWithParam<CasoDeImagemRuim> {
protected:
    void SetUp() override
    {
        fs::create_directories(pasta / "Arquivos" / "Imagens");
        fs::create_directories(pasta / "bin");
    }

    // Stands in for xmessage: records the text it is given, stays up until the test has looked at the screen (at
    // most ten seconds), and answers as its OK button does.
    void instalarXmessage() const
    {
        const fs::path programa = pasta / "bin" / "xmessage";
        const std::string mensagem = "'" + (pasta / "mensagem").string() + "'";
        std::ofstream(programa) << "#!/bin/sh\nfor last; do :; done\nprintf '%s' \"$last\" > " << mensagem
                                << ".parcial\nmv " << mensagem << ".parcial " << mensagem << "\ni=0\n"
                                << "while [ ! -e '" << (pasta / "visto").string() << "' ] && [ $i -lt 200 ]; do "
                                << "sleep 0.05; i=$((i + 1)); done\nexit 101\n";
        fs::permissions(programa, fs::perms::owner_all);
    }

    // Whether the game's window is gone from the screen while its message box is up.
    bool semJanelaNaCaixa(const ServidorX &servidor) const
    {
        const auto prazo = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(pasta / "mensagem") && std::chrono::steady_clock::now() < prazo) {
            std::this_thread::sleep_for(10ms);
        }
        ClienteX x(servidor.nome());
        const bool semJanela = fs::exists(pasta / "mensagem") && x.janelas("jogo").empty();
        std::ofstream(pasta / "visto") << "";
        return semJanela;
    }

    const PastaTemporaria temporaria{"jogo-e2e"};
    const fs::path &pasta = temporaria.caminho();
};

TEST_P(ImagemRuimTest, TheMessageNamesThePictureInPlaceOfTheWindowAndTheRunEndsWithStatus255)
{
    const CasoDeImagemRuim &caso = GetParam();
    if (caso.conteudo != nullptr) {
        std::ofstream(pasta / "Arquivos" / "Imagens" / "Objeto1.bmp") << caso.conteudo;
    }
    if (caso.comXmessage) {
        instalarXmessage();
    }
    const ServidorX servidor(24);
    Execucao execucao = execucaoDoJogo(servidor, {}, pasta.string());
    execucao.ambiente["PATH"] = (pasta / "bin").string() + (caso.comXmessage ? ":/usr/bin:/bin" : "");
    Processo jogo(execucao);
    if (caso.comXmessage) {
        EXPECT_TRUE(semJanelaNaCaixa(servidor)) << "no message box, or the game's window still showing under it";
    }
    ASSERT_TRUE(jogo.terminou(20s)) << "the game hung";
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255");
    const std::string esperado = "Cannot load the picture \"Arquivos/Imagens/Objeto1.bmp\"";
    if (caso.comXmessage) {
        std::ifstream arquivo(pasta / "mensagem");
        const std::string mensagem{std::istreambuf_iterator<char>(arquivo), {}};
        EXPECT_NE(mensagem.find(esperado), std::string::npos) << mensagem;
    } else {
        EXPECT_NE(jogo.saida().find(esperado), std::string::npos) << jogo.saida();
    }
}

INSTANTIATE_TEST_SUITE_P(Imagens, ImagemRuimTest,
                         ::testing::Values(CasoDeImagemRuim{"ausente_na_caixa", nullptr, true},
                                           CasoDeImagemRuim{"ausente_na_saida", nullptr, false},
                                           CasoDeImagemRuim{"texto_na_caixa", "not a picture\n", true},
                                           CasoDeImagemRuim{"texto_na_saida", "not a picture\n", false}),
                         [](const ::testing::TestParamInfo<CasoDeImagemRuim> &caso) {
                             return std::string(caso.param.nome);
                         });

}  // namespace
