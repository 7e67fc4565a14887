// The Windows build as scripts/windows packs it: the zip unpacked on its own into a folder whose name holds a space
// and a non-ASCII letter, the executable's form read with MinGW's binutils, and the game played under Wine in a
// private Xvfb, seen and driven through Xlib and XTest as on Linux, with no window manager and under openbox.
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
// How soon Esc must end the game: under a window manager Wine ended it within 0.05 s.
constexpr auto ESC_ENCERRA = 500ms;

std::string nomeDe(Gerente gerente)
{
    return gerente == Gerente::Presente ? "openbox" : "no_window_manager";
}

std::chrono::milliseconds desde(std::chrono::steady_clock::time_point inicio)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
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
        while (!presente(cliente, marca)) {
            if (std::chrono::steady_clock::now() >= limite || processo.terminou(0ms)) {
                throw std::runtime_error("openbox did not start: " + processo.saida());
            }
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    static bool presente(ClienteX &cliente, Atom marca)
    {
        Atom tipo = 0;
        int formato = 0;
        unsigned long itens = 0;
        unsigned long resto = 0;
        unsigned char *dados = nullptr;
        XGetWindowProperty(cliente.display(), DefaultRootWindow(cliente.display()), marca, 0, 1, False, XA_WINDOW,
                           &tipo, &formato, &itens, &resto, &dados);
        XFree(dados);
        return itens == 1;
    }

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

// Each arrow in turn in one run, then Esc: with the focus on the window, the exit that used to hang the library.
// On a loaded machine Wine can stop drawing for a while with an arrow's release still on its way: the picture looks
// still, then goes on that arrow's way into the next hold, across it. So each hold starts once the picture has been
// still for a while, and a run in which some hold went across is played again in a new game, at most a few times:
// an arrow that itself moves the picture across its way does so in every run.
TEST_F(SobGerenteTest, HeldArrowsMoveThePictureTheirWayAndEscEndsWithStatusZero)
{
    constexpr int PARTIDAS = 3;
    constexpr std::chrono::milliseconds QUIETO(300);
    struct Seta {
        unsigned long tecla;
        int dx;
        int dy;
    };
    const std::array<Seta, 4> setas{Seta{XK_Right, 1, 0}, Seta{XK_Down, 0, 1}, Seta{XK_Left, -1, 0},
                                    Seta{XK_Up, 0, -1}};
    // How far each hold went its arrow's way, and how far across it.
    std::vector<std::pair<int, int>> feitos;
    const auto deAtraves = [&feitos] {
        return std::any_of(feitos.begin(), feitos.end(), [](const auto &feito) { return feito.second != 0; });
    };
    for (int vez = 0; vez < PARTIDAS && (vez == 0 || deAtraves()); ++vez) {
        const std::unique_ptr<Partida> partida = jogar();
        ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
        feitos.clear();
        for (const Seta &seta : setas) {
            const std::pair<int, int> antes =
                Partida::posicao(partida->cliente().esperarParado(partida->janela(), QUIETO));
            const auto andado = [&](const Imagem &visto) {
                const auto [x, y] = Partida::posicao(visto);
                return std::pair<int, int>{(x - antes.first) * seta.dx + (y - antes.second) * seta.dy,
                                           (x - antes.first) * seta.dy + (y - antes.second) * seta.dx};
            };
            partida->cliente().tecla(seta.tecla, true);
            partida->cliente().esperarQuadro(
                partida->janela(), [&](const Imagem &visto) { return andado(visto).first >= 40; }, 20s);
            partida->cliente().tecla(seta.tecla, false);
            feitos.push_back(andado(partida->cliente().esperarParado(partida->janela())));
        }
        EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0") << partida->processo().saida();
    }
    for (std::size_t i = 0; i < setas.size(); ++i) {
        EXPECT_GE(feitos[i].first, 40) << "key " << setas.at(i).tecla;
        EXPECT_EQ(feitos[i].second, 0) << "key " << setas.at(i).tecla << " moved the picture across its way";
    }
}

// Esc, with the focus on the window, ends the game at once, with and without a window manager.
TEST_P(JogarTest, EscEndsTheGameWithinHalfASecond)
{
    const std::unique_ptr<Partida> partida = jogar();
    ASSERT_TRUE(partida->aberta()) << partida->processo().saida();
    // Once the game shows its still picture, as a player sees it before pressing a key.
    partida->cliente().esperarParado(partida->janela());
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(comoTerminou(partida->sairComEsc()), "exit 0") << partida->processo().saida();
    const std::chrono::milliseconds esc = desde(inicio);
    std::cout << "Esc to the end: " << esc.count() << " ms\n";
    EXPECT_LE(esc, ESC_ENCERRA);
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
