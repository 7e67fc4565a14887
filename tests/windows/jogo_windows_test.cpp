// The Windows build as scripts/windows packs it: the zip unpacked on its own into a folder whose name holds a space
// and a non-ASCII letter, the executable's form read with MinGW's binutils, and the game played under Wine in a
// private Xvfb, seen and driven through Xlib and XTest as on Linux, with no window manager and under openbox; and the
// paced test build that scripts/windows makes beside the zip, for exact distances.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Arquivos.h"
#include "JogoWindows.h"
#include "Partida.h"
#include "PastaTemporaria.h"
#include "Wine.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string PICTURE = "Arquivos/Imagens/Objeto1.bmp";

std::string nomeDe(Gerente gerente)
{
    return gerente == Gerente::Presente ? "openbox" : "no_window_manager";
}

std::chrono::milliseconds desde(std::chrono::steady_clock::time_point inicio)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
}

// The window a window manager names in a property of the root window (itself, the active one), or 0 where none.
Window janelaNaRaiz(ClienteX &cliente, Atom propriedade)
{
    Atom tipo = 0;
    int formato = 0;
    unsigned long itens = 0;
    unsigned long resto = 0;
    unsigned char *dados = nullptr;
    XGetWindowProperty(cliente.display(), DefaultRootWindow(cliente.display()), propriedade, 0, 1, False, XA_WINDOW,
                       &tipo, &formato, &itens, &resto, &dados);
    Window janela = 0;
    if (itens == 1 && formato == 32) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): Xlib hands 32-bit items as longs.
        janela = *reinterpret_cast<Window *>(dados);
    }
    XFree(dados);
    return janela;
}

// openbox on the test's X server, as a player's desktop would run it, with its settings and caches in a folder of
// its own; ready once it names itself on the root window, as the window-manager convention has it.
class Openbox {
public:
    explicit Openbox(const ServidorX &servidor)
        : casa("jogo-openbox"), processo(Execucao{"/usr/bin/openbox",
                                                  {"--sm-disable"},
                                                  casa.caminho().string(),
                                                  {{"DISPLAY", servidor.nome()},
                                                   {"HOME", casa.caminho().string()},
                                                   {"XDG_CONFIG_HOME", (casa.caminho() / "config").string()},
                                                   {"XDG_CACHE_HOME", (casa.caminho() / "cache").string()},
                                                   {"XDG_DATA_HOME", (casa.caminho() / "data").string()}}})
    {
        ClienteX cliente(servidor.nome());
        const Atom marca = XInternAtom(cliente.display(), "_NET_SUPPORTING_WM_CHECK", False);
        const auto limite = std::chrono::steady_clock::now() + 20s;
        while (janelaNaRaiz(cliente, marca) == 0) {
            if (std::chrono::steady_clock::now() >= limite || processo.terminou(0ms)) {
                throw std::runtime_error("openbox did not start: " + processo.saida());
            }
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    PastaTemporaria casa;
    Processo processo;
};

std::vector<unsigned char> bytesDe(const fs::path &arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

// Runs a build tool to its end and returns what it printed.
std::string saidaDe(const std::string &programa, const std::vector<std::string> &argumentos, const fs::path &pasta)
{
    Processo processo(Execucao{programa, argumentos, pasta.string(), {}});
    EXPECT_TRUE(processo.terminou(60s)) << programa << " did not end";
    EXPECT_EQ(comoTerminou(processo.status()), "exit 0") << programa << ": " << processo.saida();
    return processo.saida();
}

// The prefixes stay from one test to the next (they take seconds to make); each test's processes end with it.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override { preparar(Gerente::Nenhum); }

    void preparar(Gerente gerente)
    {
        if (!fs::exists(ZIP_WINDOWS)) {
            GTEST_SKIP() << ZIP_WINDOWS << " does not exist: scripts/windows makes it";
        }
        jogoWindows = std::make_unique<JogoWindows>();
        pasta = jogoWindows->pasta();
        if (gerente == Gerente::Presente) {
            openbox = std::make_unique<Openbox>(servidor);
        }
        wine = std::make_unique<Wine>(servidor, gerente == Gerente::Presente ? PREFIXO_WINE_GERENCIADO : PREFIXO_WINE,
                                      gerente);
    }

    fs::path exe() const { return pasta / "jogo.exe"; }
    Execucao jogo(const std::string &depuracao = "-all") const
    {
        return wine->execucao("jogo.exe", pasta.string(), depuracao);
    }
    // Starts the game and gives its window the focus, as a click would.
    std::unique_ptr<Partida> jogar()
    {
        auto partida = std::make_unique<Partida>(servidor, jogo());
        if (partida->aberta()) {
            partida->cliente().focar(partida->janela());
        }
        return partida;
    }

    // Waits for the game's message box, as Wine's msgbox channel reports the text it opens with; empty if none came.
    static std::string textoDaCaixa(const Processo &processo, std::chrono::steady_clock::time_point limite)
    {
        while (processo.saida().find("MSGBOX_OnInit") == std::string::npos &&
               std::chrono::steady_clock::now() < limite) {
            std::this_thread::sleep_for(50ms);
        }
        const std::string saida = processo.saida();
        const std::size_t inicio = saida.find("MSGBOX_OnInit");
        return inicio == std::string::npos ? "" : saida.substr(inicio, saida.find('\n', inicio) - inicio);
    }

    ServidorX servidor{24};
    std::unique_ptr<JogoWindows> jogoWindows;
    fs::path pasta;
    std::unique_ptr<Openbox> openbox;
    std::unique_ptr<Wine> wine;
};

// The tests that play the game, once with no window manager and once under openbox.
class JogarTest : public WindowsTest, public ::testing::WithParamInterface<Gerente> {
protected:
    void SetUp() override { preparar(GetParam()); }
};

std::string nomeDoGerente(const ::testing::TestParamInfo<Gerente> &caso)
{
    return nomeDe(caso.param);
}

TEST_F(WindowsTest, TheZipHoldsTheGameThePictureBesideItHowToPlayAndTheLicence)
{
    EXPECT_TRUE(fs::is_regular_file(exe()));
    EXPECT_EQ(bytesDe(pasta / PICTURE), bytesDe(RAIZ + "/" + PICTURE));
    std::ifstream texto(pasta / "how-to-play.txt");
    const std::string comoJogar{std::istreambuf_iterator<char>(texto), {}};
    EXPECT_NE(comoJogar.find("Esc"), std::string::npos);
    EXPECT_NE(comoJogar.find("\r\n"), std::string::npos) << "Windows line ends";
    EXPECT_TRUE(fs::is_regular_file(pasta / "LICENSE.txt"));
}

// Only DLLs that every Windows has: no C++ runtime, no Allegro DLL, nothing to ship beside the program.
TEST_F(WindowsTest, TheExecutableIsAGuiPe32PlusProgramThatImportsOnlySystemDlls)
{
    const std::string cabecalhos = saidaDe(OBJDUMP, {"-p", exe().string()}, pasta);
    EXPECT_NE(cabecalhos.find("(PE32+)"), std::string::npos);
    EXPECT_NE(cabecalhos.find("(Windows GUI)"), std::string::npos);

    const std::set<std::string> doSistema{"kernel32.dll", "user32.dll", "gdi32.dll",   "comdlg32.dll",
                                          "ole32.dll",    "dinput.dll", "ddraw.dll",   "dsound.dll",
                                          "winmm.dll",    "msvcrt.dll", "advapi32.dll"};
    std::istringstream linhas(cabecalhos);
    std::set<std::string> importadas;
    for (std::string linha; std::getline(linhas, linha);) {
        const auto nome = linha.find("DLL Name: ");
        if (nome != std::string::npos) {
            std::string dll = linha.substr(nome + 10);
            for (char &c : dll) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            importadas.insert(dll);
            EXPECT_EQ(doSistema.count(dll), 1U) << dll << " is not a system DLL";
        }
    }
    EXPECT_EQ(importadas.count("ddraw.dll"), 1U) << "no imports were read";
}

// One resource of a compiled resource file (.res): its type and name, each a number or a text.
struct Recurso {
    std::string tipo;
    std::string nome;
    std::vector<unsigned char> dados;
};

std::uint32_t u16(const std::vector<unsigned char> &b, std::size_t p)
{
    return b.at(p) | (std::uint32_t{b.at(p + 1)} << 8U);
}

std::uint32_t u32(const std::vector<unsigned char> &b, std::size_t p)
{
    return u16(b, p) | (u16(b, p + 2) << 16U);
}

// An ordinal (0xFFFF, then the number) or a NUL-ended UTF-16 text, as the .res header holds type and name.
std::string idDoRecurso(const std::vector<unsigned char> &b, std::size_t &p)
{
    if (u16(b, p) == 0xFFFF) {
        p += 4;
        return std::to_string(u16(b, p - 2));
    }
    std::string texto;
    for (; u16(b, p) != 0; p += 2) {
        texto += static_cast<char>(u16(b, p));
    }
    p += 2;
    return texto;
}

// A .res file is its resources one after another, each on a 4-byte boundary: the data's size, the header's size,
// type and name, a few fields this test does not need, then the data.
std::vector<Recurso> lerRes(const std::vector<unsigned char> &b)
{
    std::vector<Recurso> recursos;
    std::size_t p = 0;
    while (p + 8 <= b.size()) {
        const std::uint32_t tamanho = u32(b, p);
        const std::uint32_t cabecalho = u32(b, p + 4);
        std::size_t q = p + 8;
        Recurso recurso;
        recurso.tipo = idDoRecurso(b, q);
        recurso.nome = idDoRecurso(b, q);
        const std::size_t inicio = p + cabecalho;
        if (inicio + tamanho > b.size()) {
            break;
        }
        recurso.dados.assign(b.begin() + static_cast<std::ptrdiff_t>(inicio),
                             b.begin() + static_cast<std::ptrdiff_t>(inicio + tamanho));
        recursos.push_back(recurso);
        p = (inicio + tamanho + 3) & ~std::size_t{3};
    }
    return recursos;
}

// The library takes the window's icon from the group icon named ALLEGRO_ICON; it must be ours, 32 x 32 in 256
// colours, byte for byte the picture in resources/icone.ico.
TEST_F(WindowsTest, TheExecutableCarriesOurIconAsAllegroIcon32By32In256Colours)
{
    const fs::path res = pasta / "jogo.res";
    saidaDe(WINDRES, {"-i", exe().string(), "-O", "res", "-o", res.string()}, pasta);
    const std::vector<Recurso> recursos = lerRes(bytesDe(res));
    const std::string RT_ICON = "3";
    const std::string RT_GROUP_ICON = "14";
    const Recurso *grupo = nullptr;
    for (const Recurso &recurso : recursos) {
        if (recurso.tipo == RT_GROUP_ICON && recurso.nome == "ALLEGRO_ICON") {
            grupo = &recurso;
        }
    }
    ASSERT_NE(grupo, nullptr) << "no group icon named ALLEGRO_ICON";
    // The group: reserved, type 1, count; then per picture width, height, colours, reserved, planes, bits,
    // size, and the number of its RT_ICON resource.
    ASSERT_GE(grupo->dados.size(), 6U + 14U);
    ASSERT_EQ(u16(grupo->dados, 4), 1U) << "one picture in the group";
    EXPECT_EQ(grupo->dados[6], 32);
    EXPECT_EQ(grupo->dados[7], 32);
    EXPECT_EQ(u16(grupo->dados, 12), 8U) << "bits per pixel";
    const std::string numero = std::to_string(u16(grupo->dados, 18));

    const std::vector<unsigned char> ico = bytesDe(RAIZ + "/resources/icone.ico");
    const std::vector<unsigned char> nossa(ico.begin() + u32(ico, 18), ico.begin() + u32(ico, 18) + u32(ico, 14));
    bool achada = false;
    for (const Recurso &recurso : recursos) {
        if (recurso.tipo == RT_ICON && recurso.nome == numero) {
            achada = true;
            EXPECT_EQ(recurso.dados, nossa) << "the icon is not the one in resources/icone.ico";
        }
    }
    EXPECT_TRUE(achada) << "the group's picture " << numero << " is missing";
}

struct CasoDeQuadro {
    const char *nome;
    bool comBytesDeTexto;
};

void PrintTo(const CasoDeQuadro &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

// Under openbox: with no window manager the prefix's windows are unmanaged, and Wine draws their frame itself,
// inside the window the test reads.
class SobGerenteTest : public WindowsTest {
protected:
    void SetUp() override { preparar(Gerente::Presente); }

    // The paced test build, started beside jogo.exe: it stops after each frame the test grants. The library names
    // the window after the program.
    std::unique_ptr<Partida> jogarCompassado()
    {
        const std::string exe = jogoWindows->compassado();
        return std::make_unique<Partida>(servidor, wine->execucao(exe, pasta.string()), fs::path(exe).stem().string(),
                                         Ritmo::CompassadoPorDentro);
    }

    // Asks openbox to make the game's window the active one, as a taskbar would, and waits until it names it so.
    // Under a window manager Wine makes a window the foreground one only when the manager hands it the focus
    // (WM_TAKE_FOCUS), and the library's DirectInput keyboard takes keys for the foreground window alone. openbox
    // hands the focus over before it names the window active, and Wine handles the two in the order they came: so
    // every key pressed from then on reaches the game.
    static bool ativar(Partida &partida)
    {
        ClienteX &cliente = partida.cliente();
        Display *display = cliente.display();
        const Atom ativa = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        XEvent pedido{};
        pedido.xclient.type = ClientMessage;
        pedido.xclient.window = partida.janela();
        pedido.xclient.message_type = ativa;
        pedido.xclient.format = 32;
        // From a pager or taskbar, at no particular time, with no window of the asker's active.
        pedido.xclient.data.l[0] = 2;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &pedido);
        XSync(display, False);
        const auto limite = std::chrono::steady_clock::now() + 20s;
        while (janelaNaRaiz(cliente, ativa) != partida.janela()) {
            if (std::chrono::steady_clock::now() >= limite) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // The frame the paced game waits on, which should show the picture at `onde`. The shim has Wine send the
    // window's pixels before it says the frame is shown, but on a connection of Wine's own, which the X server may
    // serve after the harness's: since the game shows nothing newer meanwhile, the window is read again until it
    // shows that frame, for 10 s at most.
    static Imagem mostrado(Partida &partida, std::pair<int, int> onde)
    {
        const Imagem esperado = quadroDoJogo(onde.first, onde.second);
        return partida.cliente().esperarQuadro(
            partida.janela(), [&esperado](const Imagem &visto) { return diferencas(esperado, visto, 24) == 0; }, 10s);
    }
};

class QuadroTest : public SobGerenteTest, public ::testing::WithParamInterface<CasoDeQuadro> {};

// The expected frame comes from the harness's own BMP reader. The second picture's first pixels hold CR LF and
// Ctrl-Z bytes: read in text mode, Windows would drop the CR and stop at the Ctrl-Z, and the game would refuse the
// picture as cut short.

TEST_P(QuadroTest, TheWindowIs800By600AndTheFirstFrameShowsThePictureWhereLinuxDoes)
{
    const fs::path imagem = pasta / PICTURE;
    if (GetParam().comBytesDeTexto) {
        std::vector<unsigned char> bmp = bytesDe(imagem);
        const std::size_t pixels = u32(bmp, 10);
        const std::vector<unsigned char> texto{0x0D, 0x0A, 0x1A, 0x0D, 0x0A, 0x1A};
        std::copy(texto.begin(), texto.end(), bmp.begin() + static_cast<std::ptrdiff_t>(pixels));
        gravarBytes(imagem, bmp);
    }
    const std::unique_ptr<Partida> partida = jogar();
    ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    XWindowAttributes atributos;
    XGetWindowAttributes(partida->cliente().display(), partida->janela(), &atributos);
    EXPECT_EQ(atributos.width, 800);
    EXPECT_EQ(atributos.height, 600);
    const Imagem quadro = partida->cliente().esperarParado(partida->janela());
    EXPECT_EQ(diferencas(quadroCom(lerBmp(imagem.string()), 350, 250, 800, 600), quadro, 24), 0);
    EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0") << partida->processo().saida();
}

INSTANTIATE_TEST_SUITE_P(Imagens, QuadroTest,
                         ::testing::Values(CasoDeQuadro{"as_shipped", false},
                                           CasoDeQuadro{"with_cr_lf_and_ctrl_z_bytes", true}),
                         [](const ::testing::TestParamInfo<CasoDeQuadro> &caso) {
                             return std::string(caso.param.nome);
                         });

// A move of the paced game: the keys held, and how far one pass takes the picture with them.
struct Lance {
    const char *nome;
    std::vector<unsigned long> teclas;
    int dx;
    int dy;
};

// Why held arrows under openbox once moved the picture sideways or not at all, read in Wine's dinput and event
// traces and in the frames themselves: no key was lost. Each release reached DirectInput ("setting key cd to 00")
// and the game's input thread took it within a millisecond; focus and DirectInput's acquisition came before the
// first press. The unpaced game moved the picture 3,500 to 4,300 pixels a second under Wine, and holding an arrow
// until a capture showed 40 pixels took 78 to 93 ms from press to release: Right took the picture 326 to 439
// pixels, to the window's right edge, Down took the rest of it off the screen, and the position read from frames
// that no longer held it was made up (796, 588). So Down "went sideways" and Left and Up "moved" 0 pixels. Here the
// harness grants the passes, waits for the game to see each key down and up, and judges exact distances.
TEST_F(SobGerenteTest, HeldArrowsMoveThePictureOnePixelAPassTheirWayAndEscEndsWithStatusZero)
{
    constexpr int PASSOS = 30;
    const std::array<Lance, 6> lances{Lance{"right", {XK_Right}, 1, 0},
                                      Lance{"down", {XK_Down}, 0, 1},
                                      Lance{"left", {XK_Left}, -1, 0},
                                      Lance{"up", {XK_Up}, 0, -1},
                                      Lance{"right_and_down", {XK_Right, XK_Down}, 1, 1},
                                      Lance{"left_and_up", {XK_Left, XK_Up}, -1, -1}};
    const std::unique_ptr<Partida> partida = jogarCompassado();
    ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    ASSERT_TRUE(ativar(*partida)) << "openbox never made the game's window the active one";
    std::pair<int, int> onde{350, 250};
    for (const Lance &lance : lances) {
        ASSERT_TRUE(partida->pressionar(lance.teclas)) << lance.nome << ": the game never saw the keys held";
        ASSERT_TRUE(partida->passos(PASSOS)) << lance.nome << ": the game did not show " << PASSOS << " frames";
        onde = {onde.first + lance.dx * PASSOS, onde.second + lance.dy * PASSOS};
        const Imagem visto = mostrado(*partida, onde);
        if (diferencas(quadroDoJogo(onde.first, onde.second), visto, 24) != 0) {
            // Every later place depends on this one.
            ADD_FAILURE() << lance.nome << ": the picture is at " << testing::PrintToString(Partida::posicao(visto))
                          << ", not at " << testing::PrintToString(onde);
            break;
        }
        ASSERT_TRUE(partida->soltarTeclas(lance.teclas)) << lance.nome << ": the game never saw the keys released";
    }
    EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0") << partida->processo().saida();
}

// The zip's own jogo.exe, unpaced as a player runs it. However many passes a capture spans, and even when it catches
// two frames at once, a held Right arrow keeps every lit pixel within the picture's rows and none left of where the
// picture started; and it moves the picture at all.
TEST_F(SobGerenteTest, TheShippedGameMovesThePictureRightAlongItsRowsWhileRightIsHeld)
{
    const std::unique_ptr<Partida> partida = std::make_unique<Partida>(servidor, jogo());
    ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    ASSERT_TRUE(ativar(*partida)) << "openbox never made the game's window the active one";
    const Caixa inicio = quadroDoJogo(350, 250).acesa();
    const auto dentro = [&inicio](const Caixa &caixa) {
        return caixa.vazia() ||
               (caixa.topo >= inicio.topo && caixa.baixo <= inicio.baixo && caixa.esquerda >= inicio.esquerda);
    };
    std::vector<Caixa> fora;
    partida->cliente().tecla(XK_Right, true);
    const Imagem ultimo = partida->cliente().esperarQuadro(
        partida->janela(),
        [&](const Imagem &visto) {
            const Caixa caixa = visto.acesa();
            if (!dentro(caixa)) {
                fora.push_back(caixa);
            }
            return caixa.vazia() || caixa.esquerda != inicio.esquerda || caixa.direita != inicio.direita;
        },
        20s);
    partida->cliente().tecla(XK_Right, false);
    for (const Caixa &caixa : fora) {
        ADD_FAILURE() << "lit pixels from (" << caixa.esquerda << ", " << caixa.topo << ") to (" << caixa.direita
                      << ", " << caixa.baixo << "), outside the picture's rows or left of its start";
    }
    const Caixa movida = ultimo.acesa();
    EXPECT_TRUE(movida.vazia() || movida.esquerda != inicio.esquerda || movida.direita != inicio.direita)
        << "the held Right arrow did not move the picture";
    EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0") << partida->processo().saida();
}

// Esc, with the focus on the window, ends the game with status 0, with and without a window manager: the exit that
// once hung the library whenever its window had the focus. How long it took is printed, not judged, since a busy
// machine stretches it. Wine waits 2 s for a window manager as each managed window goes, so with none the window
// must be unmanaged, which X shows as override-redirect.
TEST_P(JogarTest, EscEndsTheGameWithStatusZero)
{
    const std::unique_ptr<Partida> partida = jogar();
    ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    if (GetParam() == Gerente::Nenhum) {
        XWindowAttributes atributos;
        XGetWindowAttributes(partida->cliente().display(), partida->janela(), &atributos);
        EXPECT_TRUE(atributos.override_redirect) << "the window is left to a window manager that is not there";
    }
    // Once the game shows its still picture, as a player sees it before pressing a key.
    partida->cliente().esperarParado(partida->janela());
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0") << partida->processo().saida();
    std::cout << "Esc to the end: " << desde(inicio).count() << " ms\n";
}

// Wine's msgbox channel reports the text each message box is opened with, as the box itself shows it. The path is
// the one a player would type, not the program's own spelling of it.
TEST_P(JogarTest, WithoutThePictureAMessageBoxNamesItAndOnceDismissedTheGameEndsWith255)
{
    fs::remove(pasta / PICTURE);
    Processo processo(jogo("-all,+msgbox"));
    ClienteX cliente(servidor.nome());
    const auto limite = std::chrono::steady_clock::now() + 30s;
    const std::string texto = textoDaCaixa(processo, limite);
    ASSERT_FALSE(texto.empty()) << "no message box: " << processo.saida();
    EXPECT_NE(texto.find(R"(Cannot load the picture \"Arquivos/Imagens/Objeto1.bmp\": No such file)"),
              std::string::npos)
        << texto;

    // The box is the game's one window with room for a text; the game waits for it.
    std::optional<Window> caixa;
    for (; !caixa && std::chrono::steady_clock::now() < limite; std::this_thread::sleep_for(50ms)) {
        for (const Window janela : cliente.janelas("jogo")) {
            XWindowAttributes atributos;
            XGetWindowAttributes(cliente.display(), janela, &atributos);
            if (atributos.width > 100 && atributos.height > 50) {
                caixa = janela;
            }
        }
    }
    ASSERT_TRUE(caixa) << "the message box has no window";
    EXPECT_FALSE(processo.terminou(500ms)) << "the game did not wait for the box to be dismissed";

    cliente.apontarPara(*caixa);
    cliente.focar(*caixa);
    cliente.tecla(XK_Return, true);
    cliente.tecla(XK_Return, false);
    ASSERT_TRUE(processo.terminou(20s)) << "Return did not dismiss the box";
    EXPECT_EQ(comoTerminou(processo.status()), "exit 255");
}

TEST_P(JogarTest, ASigtermToTheRunningGameLeavesNoProcessAndNoWindow)
{
    const std::unique_ptr<Partida> partida = jogar();
    ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    partida->processo().sinal(SIGTERM);
    ASSERT_TRUE(partida->processo().terminou(20s)) << "the game outlived SIGTERM";
    EXPECT_EQ(comoTerminou(partida->processo().status()), "signal 15");
    // The wineserver ends once no program is left in the prefix, ending Wine's own services with it.
    EXPECT_TRUE(wine->esperarFim(20s)) << "processes of the prefix outlived the game";
    EXPECT_TRUE(partida->cliente().janelas("jogo").empty());
}

INSTANTIATE_TEST_SUITE_P(Gerentes, JogarTest, ::testing::Values(Gerente::Nenhum, Gerente::Presente), nomeDoGerente);

struct CasoDeCaminho {
    const char *nome;
    std::function<void(const fs::path &)> preparar;
    const char *motivo;
};

void PrintTo(const CasoDeCaminho &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class CaminhoTest : public WindowsTest, public ::testing::WithParamInterface<CasoDeCaminho> {};

// What stands in the picture's place is named, where Windows itself refuses to open a folder with only "Permission
// denied"; the device is a Unix one that Wine shows the program as a character device.
TEST_P(CaminhoTest, WhatStandsInThePicturesPlaceIsNamed)
{
    fs::remove(pasta / PICTURE);
    GetParam().preparar(pasta / PICTURE);
    const Processo processo(jogo("-all,+msgbox"));
    const std::string texto = textoDaCaixa(processo, std::chrono::steady_clock::now() + 30s);
    EXPECT_NE(
        texto.find(std::string(R"(Cannot load the picture \"Arquivos/Imagens/Objeto1.bmp\": )") + GetParam().motivo),
        std::string::npos)
        << (texto.empty() ? processo.saida() : texto);
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, CaminhoTest,
    ::testing::Values(CasoDeCaminho{"folder", [](const fs::path &lugar) { fs::create_directory(lugar); },
                                    "it is a folder, not a regular file"},
                      CasoDeCaminho{"device", [](const fs::path &lugar) { fs::create_symlink("/dev/zero", lugar); },
                                    "it is a device, not a regular file"}),
    [](const ::testing::TestParamInfo<CasoDeCaminho> &caso) { return std::string(caso.param.nome); });

}  // namespace
