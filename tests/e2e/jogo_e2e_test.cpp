// The real game in a real X server: its window, what it draws, how it answers keys, close requests and
// failures, all seen from outside through Xlib and XTest.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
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

    // Holds the keys for `passos` passes, then lets them go; the frame the last pass showed.
    Imagem segurar(const std::vector<unsigned long> &teclas, unsigned long passos)
    {
        EXPECT_TRUE(partida->pressionar(teclas)) << "the game never saw the keys pressed";
        const std::optional<Imagem> quadro = partida->passos(passos);
        EXPECT_TRUE(partida->soltarTeclas(teclas)) << "the game never saw the keys released";
        EXPECT_TRUE(quadro) << "the game did not show " << passos << " frames: " << partida->processo().saida();
        return quadro.value_or(Imagem(0, 0));
    }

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
    EXPECT_EQ(partida->numeroDoQuadro(), 1U);
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), partida->quadro(), 24), 0);
    // With no key held, the frames that follow are the same.
    const std::optional<Imagem> depois = partida->passos(1000);
    ASSERT_TRUE(depois);
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), *depois, 24), 0);
}

// Keys held, how far the picture must go each pass, and the frames the test grants.
struct CasoDeSetas {
    const char *nome;
    std::vector<unsigned long> teclas;
    int passoX;
    int passoY;
};

void PrintTo(const CasoDeSetas &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class SetasTest : public JogoTest, public ::testing::WithParamInterface<CasoDeSetas> {};

// One pixel a pass each way a key asks: after 37 passes the frame is the picture 37 pixels on, exactly, and after
// 37 more with the keys released it has not moved. Opposite keys cancel; perpendicular ones add.
TEST_P(SetasTest, HeldKeysMoveThePictureOnePixelAPassTheirWay)
{
    const CasoDeSetas &caso = GetParam();
    constexpr int PASSOS = 37;
    const int x = 350 + caso.passoX * PASSOS;
    const int y = 250 + caso.passoY * PASSOS;
    EXPECT_EQ(diferencas(quadroDoJogo(x, y), segurar(caso.teclas, PASSOS), 24), 0)
        << "expected the picture at (" << x << ", " << y << ")";
    const std::optional<Imagem> parado = partida->passos(PASSOS);
    ASSERT_TRUE(parado);
    EXPECT_EQ(diferencas(quadroDoJogo(x, y), *parado, 24), 0) << "the picture moved with no key held";
}

INSTANTIATE_TEST_SUITE_P(Teclas, SetasTest,
                         ::testing::Values(CasoDeSetas{"esquerda", {XK_Left}, -1, 0},
                                           CasoDeSetas{"direita", {XK_Right}, 1, 0},
                                           CasoDeSetas{"cima", {XK_Up}, 0, -1}, CasoDeSetas{"baixo", {XK_Down}, 0, 1},
                                           CasoDeSetas{"cima_e_direita", {XK_Up, XK_Right}, 1, -1},
                                           CasoDeSetas{"baixo_e_esquerda", {XK_Down, XK_Left}, -1, 1},
                                           CasoDeSetas{"esquerda_e_direita", {XK_Left, XK_Right}, 0, 0},
                                           CasoDeSetas{"cima_e_baixo", {XK_Up, XK_Down}, 0, 0},
                                           CasoDeSetas{"esquerda_direita_e_baixo", {XK_Left, XK_Right, XK_Down}, 0, 1},
                                           CasoDeSetas{"cima_baixo_e_direita", {XK_Up, XK_Down, XK_Right}, 1, 0},
                                           CasoDeSetas{"as_quatro", {XK_Left, XK_Right, XK_Up, XK_Down}, 0, 0}),
                         [](const ::testing::TestParamInfo<CasoDeSetas> &caso) {
                             return std::string(caso.param.nome);
                         });

// An edge, the passes that take the picture across it, and the key that brings it back.
struct CasoDeBorda {
    const char *nome;
    unsigned long ida;
    unsigned long volta;
    int passoX;
    int passoY;
    int passos;  // from the start until the picture is wholly past the edge
};

void PrintTo(const CasoDeBorda &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class BordaTest : public JogoTest, public ::testing::WithParamInterface<CasoDeBorda> {};

// Nothing keeps the picture on the screen: a pass before it is wholly past the edge one line of it still shows,
// cut by the edge; past it the frame is black; held back as long, it is whole at its start again.
TEST_P(BordaTest, ThePictureCrossesTheEdgeAndComesBackWhole)
{
    const CasoDeBorda &caso = GetParam();
    const int quase = caso.passos - 1;
    const Imagem cortado = segurar({caso.ida}, static_cast<unsigned long>(quase));
    EXPECT_EQ(diferencas(quadroDoJogo(350 + caso.passoX * quase, 250 + caso.passoY * quase), cortado, 24), 0);
    const Imagem fora = segurar({caso.ida}, 1);
    EXPECT_TRUE(fora.acesa().vazia()) << "the picture is still on the screen";
    EXPECT_EQ(diferencas(quadroDoJogo(350 + caso.passoX * caso.passos, 250 + caso.passoY * caso.passos), fora, 24), 0);
    const Imagem volta = segurar({caso.volta}, static_cast<unsigned long>(caso.passos));
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), volta, 24), 0);
}

// The picture starts at (350, 250), 100 pixels a side, in an 800 by 600 window.
INSTANTIATE_TEST_SUITE_P(Bordas, BordaTest,
                         ::testing::Values(CasoDeBorda{"esquerda", XK_Left, XK_Right, -1, 0, 450},
                                           CasoDeBorda{"direita", XK_Right, XK_Left, 1, 0, 450},
                                           CasoDeBorda{"topo", XK_Up, XK_Down, 0, -1, 350},
                                           CasoDeBorda{"base", XK_Down, XK_Up, 0, 1, 350}),
                         [](const ::testing::TestParamInfo<CasoDeBorda> &caso) {
                             return std::string(caso.param.nome);
                         });

TEST_F(JogoTest, LosingFocusWhileAKeyIsHeldStopsTheMovement)
{
    Display *display = partida->cliente().display();
    const Window outra = XCreateSimpleWindow(display, DefaultRootWindow(display), 900, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, outra);
    XSync(display, False);
    ASSERT_TRUE(partida->pressionar({XK_Right}));
    ASSERT_TRUE(partida->passos(20));
    // The library lets go of every key when its window loses the focus, though the key is still down.
    XSetInputFocus(display, outra, RevertToParent, CurrentTime);
    XSync(display, False);
    const auto limite = std::chrono::steady_clock::now() + 20s;
    while (!partida->teclasVistas().empty() && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(partida->teclasVistas().empty()) << "the game still sees the key held with the focus elsewhere";
    const std::optional<Imagem> depois = partida->passos(50);
    partida->cliente().tecla(XK_Right, false);
    ASSERT_TRUE(depois);
    EXPECT_EQ(diferencas(quadroDoJogo(370, 250), *depois, 24), 0) << "the picture moved with the focus elsewhere";
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XDestroyWindow(display, outra);
    XSync(display, False);
}

// A key given a new meaning while the game plays, as xmodmap or a switch of layout gives it: a keycode no key used,
// made Right, is seen by the game as Right, and held for 20 passes moves the picture 20 pixels right.
TEST_F(JogoTest, AKeyMadeAnArrowWhileItPlaysMovesThePictureThatWay)
{
    Display *display = partida->cliente().display();
    int primeira = 0;
    int ultima = 0;
    XDisplayKeycodes(display, &primeira, &ultima);
    KeySym direita = XK_Right;
    XChangeKeyboardMapping(display, ultima, 1, &direita, 1);
    XSync(display, False);
    const auto codigo = static_cast<unsigned int>(ultima);
    XTestFakeKeyEvent(display, codigo, True, CurrentTime);
    XSync(display, False);
    const std::vector<unsigned long> soDireita{XK_Right};
    const auto limite = std::chrono::steady_clock::now() + 20s;
    std::vector<unsigned long> vistas = partida->teclasVistas();
    while (vistas != soDireita && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(1ms);
        vistas = partida->teclasVistas();
    }
    EXPECT_EQ(vistas, soDireita) << "the game did not take the key's new meaning";
    const std::optional<Imagem> quadro = partida->passos(20);
    XTestFakeKeyEvent(display, codigo, False, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(quadro);
    EXPECT_EQ(diferencas(quadroDoJogo(370, 250), *quadro, 24), 0) << "expected the picture at (370, 250)";
}

TEST_F(JogoTest, ACloseRequestIsIgnoredAndTheGameGoesOn)
{
    // Meant: the window's close button does nothing, and Esc is the way out.
    partida->cliente().pedirFechamento(partida->janela());
    XSync(partida->cliente().display(), False);
    EXPECT_EQ(diferencas(quadroDoJogo(350, 270), segurar({XK_Down}, 20), 24), 0);
    EXPECT_FALSE(partida->processo().terminou(0ms));
}

TEST_F(JogoTest, CtrlAltEndEndsTheRunAtOnceByTheTeardownOfSigterm)
{
    Processo &jogo = partida->processo();
    // The request reaches the loop at its next pass, so the game runs unpaced, as a player's does.
    partida->soltar();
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
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), partida.quadro(), 24), 0);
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
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), partida.quadro(), profundidade), 0);
    // Moved at each depth too, as the picture was converted to it.
    ASSERT_TRUE(partida.pressionar({XK_Down, XK_Right}));
    const std::optional<Imagem> movido = partida.passos(33);
    ASSERT_TRUE(movido);
    EXPECT_EQ(diferencas(quadroDoJogo(383, 283), *movido, profundidade), 0);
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
