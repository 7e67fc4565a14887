// The outside world failing under the real game: the X server gone at each moment of start-up, of the frame loop
// and of a failure message, and memory or descriptors short. Every run must end by itself, promptly, with a
// non-zero status and a message, by no signal (so no core), leaving no process and no shared memory behind.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Limite.h"
#include "Partida.h"
#include "PastaTemporaria.h"
#include "Personagem.h"
#include "Sobras.h"
#include "sistema/tela.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The main thread's system calls from its connection to the X server into the frame loop, on this system about
// 550, and the step between two moments of the sweep.
constexpr int VEZES_NO_INICIO = 700;
constexpr int PASSO_NO_INICIO = 25;

// No hang: a game that has not ended this long after the failure never will. A healthy one ends in milliseconds.
constexpr auto PRAZO = 5s;

enum class Figura {
    Normal,   // the game's own picture
    Grande,   // 16384 x 2048 at 24 bits, 96 MiB: reading and decoding it take long enough to be caught
    Ausente,  // none: the game cannot start and says so in the library's message box
};

// A 24-bit BMP of `largura` x `altura` pixels, all of one grey.
void gravarBmp(const fs::path &arquivo, int largura, int altura)
{
    const auto linha = static_cast<std::uint32_t>(largura) * 3U;
    std::string cabecalho(54, '\0');
    const auto le32 = [&cabecalho](std::size_t posicao, std::uint32_t valor) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            cabecalho[posicao + byte] = static_cast<char>((valor >> (8U * byte)) & 0xFFU);
        }
    };
    cabecalho[0] = 'B';
    cabecalho[1] = 'M';
    le32(2, 54 + linha * static_cast<std::uint32_t>(altura));
    le32(10, 54);
    le32(14, 40);
    le32(18, static_cast<std::uint32_t>(largura));
    le32(22, static_cast<std::uint32_t>(altura));
    le32(26, 1U | (24U << 16U));
    std::ofstream bmp(arquivo, std::ios::binary);
    bmp << cabecalho;
    const std::string pixels(linha, '\x60');
    for (int y = 0; y < altura; ++y) {
        bmp << pixels;
    }
}

// A working folder for the game with its picture, and a bin folder whose `xmessage`, if any, stands in for the
// library's message program.
class PastaDoJogo {
public:
    PastaDoJogo(Figura figura, const fs::path &caixa)
    {
        fs::create_directories(raiz() / "Arquivos" / "Imagens");
        fs::create_directories(raiz() / "bin");
        if (!caixa.empty()) {
            fs::create_symlink(caixa, raiz() / "bin" / "xmessage");
        }
        if (figura == Figura::Normal) {
            fs::copy_file(fs::path(RAIZ) / Personagem::ARQUIVO, raiz() / Personagem::ARQUIVO);
        } else if (figura == Figura::Grande) {
            gravarBmp(raiz() / Personagem::ARQUIVO, 16384, 2048);
        }
    }

    const fs::path &raiz() const { return pasta.caminho(); }
    // Made by the message program's stand-in once it is connected to the server.
    fs::path caixaPronta() const { return raiz() / "caixa.pronta"; }

    Execucao execucao(const std::string &display) const
    {
        Execucao execucao{JOGO, {}, raiz().string(), {{"DISPLAY", display}}};
        execucao.ambiente["PATH"] = (raiz() / "bin").string() + ":/usr/bin:/bin";
        execucao.ambiente["CAIXA_PRONTA"] = caixaPronta().string();
        // The keyboard's moments are read from the X locale files it opens, which follow the locale.
        execucao.ambiente["LC_ALL"] = "C.UTF-8";
        return execucao;
    }

private:
    PastaTemporaria pasta{"jogo-falhas"};
};

// The children of this process still running; each one is killed and reaped as it is counted.
int filhosRestantes()
{
    const auto limite = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < limite) {
        const pid_t filho = waitpid(-1, nullptr, WNOHANG);
        if (filho < 0 && errno == ECHILD) {
            return 0;
        }
        if (filho == 0) {
            std::this_thread::sleep_for(5ms);
        }
    }
    int restantes = 0;
    for (const auto &entrada : fs::directory_iterator("/proc")) {
        std::ifstream estado(entrada.path() / "stat");
        std::string pid;
        std::string nome;
        char situacao = 0;
        pid_t pai = 0;
        if (estado >> pid >> nome >> situacao >> pai && pai == getpid()) {
            kill(std::stoi(pid), SIGKILL);
            waitpid(std::stoi(pid), nullptr, 0);
            ++restantes;
        }
    }
    return restantes;
}

// A moment of start-up, as the game's main thread's system calls show it: the `vez`-th entry to (or return from)
// the call `chamada`, whose path argument, for openat, holds `caminho`. A call of 0 counts every call.
struct Momento {
    const char *nome;
    long chamada;
    const char *caminho;
    int vez;
    bool aoVoltar;
    Figura figura;
};

void PrintTo(const Momento &momento, std::ostream *saida)
{
    *saida << momento.nome;
}

// The game followed from its exec, one system call of its main thread at a time (its other threads run freely),
// and left stopped at a moment; it goes on when released.
class Rastreio {
public:
    explicit Rastreio(pid_t jogo) : pid(jogo) {}
    ~Rastreio() { soltar(); }
    Rastreio(const Rastreio &) = delete;
    Rastreio &operator=(const Rastreio &) = delete;

    // True once the main thread is stopped at the moment; false if the game ended first.
    bool chegar(const Momento &momento)
    {
        int estado = 0;
        if (waitpid(pid, &estado, 0) != pid || !WIFSTOPPED(estado)) {
            return false;
        }
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        bool entrando = true;
        bool conectado = false;
        int vistas = 0;
        int sinal = 0;
        while (true) {
            ptrace(PTRACE_SYSCALL, pid, nullptr, sinal);
            sinal = 0;
            if (waitpid(pid, &estado, 0) != pid || !WIFSTOPPED(estado)) {
                preso = false;
                return false;
            }
            if (WSTOPSIG(estado) != (SIGTRAP | 0x80)) {
                // A signal for the game, such as its message program's SIGCHLD: delivered as it would have been.
                sinal = WSTOPSIG(estado);
                continue;
            }
            const bool naEntrada = entrando;
            entrando = !entrando;
            if (naEntrada != momento.aoVoltar && confere(momento, conectado) && ++vistas == momento.vez) {
                return true;
            }
            conectado = conectado || (!naEntrada && chamadaAtual() == SYS_connect);
        }
    }

    void soltar()
    {
        if (preso) {
            ptrace(PTRACE_DETACH, pid, nullptr, 0);
            preso = false;
        }
    }

private:
    // A count of every call starts once the game is connected to the server: before that, a server gone is no
    // server at all, and another one started meanwhile may take its display's number.
    bool confere(const Momento &momento, bool conectado) const
    {
        if (momento.chamada == 0) {
            return conectado;
        }
        user_regs_struct registros{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &registros);
        if (registros.orig_rax != static_cast<unsigned long long>(momento.chamada)) {
            return false;
        }
        return momento.caminho == nullptr || texto(registros.rsi).find(momento.caminho) != std::string::npos;
    }

    long long chamadaAtual() const
    {
        user_regs_struct registros{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &registros);
        return static_cast<long long>(registros.orig_rax);
    }

    // A string of the game's memory, up to PATH_MAX bytes.
    std::string texto(unsigned long long endereco) const
    {
        std::string lido;
        while (lido.size() < PATH_MAX) {
            errno = 0;
            const long palavra = ptrace(PTRACE_PEEKDATA, pid, endereco + lido.size(), nullptr);
            if (errno != 0) {
                break;
            }
            char bytes[sizeof palavra];
            std::memcpy(bytes, &palavra, sizeof palavra);
            for (const char c : bytes) {
                if (c == '\0') {
                    return lido;
                }
                lido += c;
            }
        }
        return lido;
    }

    pid_t pid;
    bool preso = true;
};

class ServidorPerdidoTest : public ::testing::TestWithParam<Momento> {
protected:
    // The message programs the games leave orphaned come here, where they are counted; a core file shows.
    static void SetUpTestSuite() { vigiarSobras(); }
};

// Starts the game at the moment's place, takes the X server away there, and judges how the game ends.
void perderOServidorEm(const Momento &momento)
{
    auto servidor = std::make_unique<ServidorX>(24);
    const PastaDoJogo pasta(momento.figura, CAIXA_X);
    Execucao execucao = pasta.execucao(servidor->nome());
    const bool noLaco = momento.chamada < 0;
    execucao.rastreado = !noLaco;
    Processo jogo(execucao);
    if (noLaco) {
        ClienteX x(servidor->nome());
        const std::optional<Window> janela = x.esperarJanela("jogo", 20s);
        ASSERT_TRUE(janela && !x.esperarQuadro(
                                    *janela, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 20s)
                                   .acesa()
                                   .vazia())
            << "no frame: " << jogo.saida();
    } else {
        Rastreio rastreio(jogo.id());
        ASSERT_TRUE(rastreio.chegar(momento)) << "the moment never came: " << jogo.saida();
        // A box is up only once connected: a server gone before that is no server at all to it.
        if (momento.figura == Figura::Ausente) {
            const auto limite = std::chrono::steady_clock::now() + 20s;
            while (!fs::exists(pasta.caixaPronta()) && std::chrono::steady_clock::now() < limite) {
                std::this_thread::sleep_for(1ms);
            }
        }
        servidor.reset();
    }
    servidor.reset();
    const bool terminou = jogo.terminou(PRAZO);
    const std::string saida = jogo.saida();
    EXPECT_TRUE(terminou) << "still running " << PRAZO.count() << " s after the X server went";
    if (terminou) {
        EXPECT_TRUE(WIFEXITED(jogo.status()) && WEXITSTATUS(jogo.status()) != 0)
            << comoTerminou(jogo.status()) << (WCOREDUMP(jogo.status()) ? ", with a core file" : "") << ": " << saida;
        EXPECT_NE(saida.find_first_not_of(" \n"), std::string::npos) << "no message";
    }
    EXPECT_EQ(segmentosDe(jogo.id(), true), 0) << "the window's shared memory outlived the game";
    EXPECT_EQ(filhosRestantes(), 0) << "a process of the game outlived it";
    // Read again once the message program, too, has ended: what it says must not be mixed with the game's line.
    const std::string tudo = jogo.saida();
    EXPECT_EQ(tudo.find("caixa_x"), std::string::npos) << "the message program wrote into the game's output: " << tudo;
    EXPECT_EQ(tudo.find("X connection to"), std::string::npos) << "Xlib's words in the game's output: " << tudo;
}

TEST_P(ServidorPerdidoTest, EndsPromptlyWithAMessageLeavingNothingBehind)
{
    perderOServidorEm(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Momentos, ServidorPerdidoTest,
                         ::testing::Values(
                             // The library's start: its connection to the server made. A server gone before the
                             // connection is no server at all, and another one started meanwhile could take its
                             // display's number.
                             Momento{"conectado", SYS_connect, nullptr, 1, true, Figura::Normal},
                             // The 800 x 600 mode, once the library and its window are up: its shared memory about to
                             // be made, made, attached, then handed to the system.
                             Momento{"biblioteca_iniciada", SYS_shmget, nullptr, 1, false, Figura::Normal},
                             Momento{"memoria_feita", SYS_shmget, nullptr, 1, true, Figura::Normal},
                             Momento{"memoria_ligada", SYS_shmat, nullptr, 1, true, Figura::Normal},
                             Momento{"janela_aberta", SYS_shmctl, nullptr, 1, true, Figura::Normal},
                             // The keyboard, which reads the X locale's files and then asks the server for its maps.
                             Momento{"teclado", SYS_openat, "X11/locale/locale.alias", 1, false, Figura::Normal},
                             Momento{"teclado_composicao", SYS_openat, "/Compose", 2, true, Figura::Normal},
                             // A large picture opened: reading and decoding it follow.
                             Momento{"figura_aberta", SYS_openat, "Objeto1.bmp", 1, true, Figura::Grande},
                             // The frame loop, once a frame is on the screen.
                             Momento{"laco", -1, nullptr, 0, false, Figura::Normal},
                             // A failure message's box up, the game waiting for it.
                             Momento{"caixa", SYS_wait4, nullptr, 1, false, Figura::Ausente}),
                         [](const ::testing::TestParamInfo<Momento> &momento) {
                             return std::string(momento.param.nome);
                         });

// Every moment, as the count of the main thread's system calls since its connection, through start-up and into the
// frame loop.
class ServidorPerdidoEmCadaChamadaTest : public ServidorPerdidoTest {};

TEST_P(ServidorPerdidoEmCadaChamadaTest, EndsPromptlyWithAMessageLeavingNothingBehind)
{
    perderOServidorEm(Momento{"chamada", 0, nullptr, GetParam().vez, false, Figura::Normal});
}

std::vector<Momento> chamadas()
{
    std::vector<Momento> todas;
    for (int vez = 1; vez <= VEZES_NO_INICIO; vez += PASSO_NO_INICIO) {
        todas.push_back(Momento{"chamada", 0, nullptr, vez, false, Figura::Normal});
    }
    return todas;
}

INSTANTIATE_TEST_SUITE_P(Chamadas, ServidorPerdidoEmCadaChamadaTest, ::testing::ValuesIn(chamadas()),
                         [](const ::testing::TestParamInfo<Momento> &momento) {
                             return "chamada_" + std::to_string(momento.param.vez);
                         });

// Started as a launcher or a script can start it, the game fails: with standard descriptors closed (`>&-`) and no
// message program, after its window is up (no picture), the message must reach standard error or standard output,
// whichever is open, never the X connection, which took a closed number before, and the game must end at once with
// the failure status (the old game wrote into its X connection and hung for ever). With SIGCHLD ignored, the
// message shown in a box that is answered must not come again on standard output (it did, the library's wait for
// its box finding no status). Shown to an X server that refuses the connection (no cookie), the message must not
// name a thread limit, as an EAGAIN left by Xlib's read once made it.
struct Arranque {
    const char *nome;
    std::vector<int> fechados;
    std::vector<int> ignorados;
    bool caixaQueResponde;  // a message program that shows the box and is answered OK
    bool recusado;          // the X server wants a cookie, which the game has none of
    const char *mensagem;   // the game's words, whole, where it has anywhere to write them
};

void PrintTo(const Arranque &arranque, std::ostream *saida)
{
    *saida << arranque.nome;
}

// An X authority file with one cookie for any display, as xauth writes it.
void gravarCookie(const fs::path &arquivo)
{
    const auto campo = [](const std::string &texto) {
        return std::string{static_cast<char>(texto.size() >> 8U), static_cast<char>(texto.size() & 0xFFU)} + texto;
    };
    std::ofstream(arquivo, std::ios::binary) << std::string("\xFF\xFF", 2) << campo("") << campo("")
                                             << campo("MIT-MAGIC-COOKIE-1") << campo(std::string(16, '\x5A'));
}

const std::string SEM_FIGURA = std::string("Cannot load the picture \"") + Personagem::ARQUIVO +
                               "\": No such file or directory. The game reads it from the folder it is started in, "
                               "which must hold Arquivos.\n";

class ArranqueTest : public ::testing::TestWithParam<Arranque> {};

TEST_P(ArranqueTest, TheFailureEndsAtOnceWithItsMessageOnceWhereItCanBeSeen)
{
    const Arranque &arranque = GetParam();
    const PastaTemporaria cookies{"jogo-cookie"};
    const fs::path cookie = cookies.caminho() / "servidor";
    gravarCookie(cookie);
    const ServidorX servidor(24, 1024, 768, arranque.recusado ? cookie.string() : "");
    const PastaDoJogo pasta(Figura::Ausente, "");
    Execucao execucao = pasta.execucao(servidor.nome());
    execucao.fechados = arranque.fechados;
    execucao.ignorados = arranque.ignorados;
    execucao.ambiente["XAUTHORITY"] = (cookies.caminho() / "nenhum").string();
    // Nowhere to find a message program, unless one that is answered: the message goes to standard output.
    execucao.ambiente["PATH"] = (pasta.raiz() / "bin").string();
    if (arranque.caixaQueResponde) {
        std::ofstream(pasta.raiz() / "bin" / "xmessage") << "#!/bin/sh\nexit 101\n";
        fs::permissions(pasta.raiz() / "bin" / "xmessage", fs::perms::owner_all);
        execucao.ambiente["PATH"] = (pasta.raiz() / "bin").string() + ":/bin";
    }
    Processo jogo(execucao);
    ASSERT_TRUE(jogo.terminou(PRAZO)) << "still running " << PRAZO.count() << " s after it started";
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255") << jogo.saida();
    const auto fechado = [&arranque](int descritor) {
        return std::find(arranque.fechados.begin(), arranque.fechados.end(), descritor) != arranque.fechados.end();
    };
    const std::string saida = jogo.saida();
    if (arranque.caixaQueResponde || (fechado(STDOUT_FILENO) && fechado(STDERR_FILENO))) {
        EXPECT_EQ(saida, "");
    } else if (arranque.recusado) {
        // Xlib says first, in its own words, why the server refused; the game's follow, once, at the end.
        EXPECT_EQ(saida.find(arranque.mensagem), saida.size() - std::string(arranque.mensagem).size()) << saida;
    } else {
        EXPECT_EQ(saida, arranque.mensagem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Padrao, ArranqueTest,
    ::testing::Values(Arranque{"saida", {STDOUT_FILENO}, {}, false, false, SEM_FIGURA.c_str()},
                      Arranque{"saida_e_erro", {STDOUT_FILENO, STDERR_FILENO}, {}, false, false, SEM_FIGURA.c_str()},
                      Arranque{"erro", {STDERR_FILENO}, {}, false, false, SEM_FIGURA.c_str()},
                      Arranque{
                          "todos", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, {}, false, false, SEM_FIGURA.c_str()},
                      Arranque{"sigchld_ignorado_com_caixa", {}, {SIGCHLD}, true, false, SEM_FIGURA.c_str()},
                      Arranque{"sigchld_ignorado_sem_caixa", {}, {SIGCHLD}, false, false, SEM_FIGURA.c_str()},
                      Arranque{"conexao_recusada",
                               {},
                               {},
                               false,
                               true,
                               "Cannot start the Allegro library; is there a display? Under X11, DISPLAY must name a "
                               "running X server that lets this user connect.\n"}),
    [](const ::testing::TestParamInfo<Arranque> &arranque) { return std::string(arranque.param.nome); });

// The X server stopped (SIGSTOP, as a hung server or compositor is) while the run ends and the window system must
// answer its teardown: the library's shutdown after Esc, or the window's closing after a failure with the window
// up; or while the library starts, which a request then ends, and while the window opens, which a request waits
// for; or before the game even starts, the connection accepted and never answered. The run must end all the same,
// while the server stays stopped, with the status it was going to have (that of the request, if one was sent),
// and say on standard error, in these very words, why it ended without its teardown or its start; no shared memory
// may outlive it. The
// old game waited for the server for ever, or ended the held window's opening after a second, silently, leaving
// the window's segment behind. (A signal in the frame loop of a stopped server is in the signals' tests.)
struct Parada {
    Momento momento;  // where the server stops; the game is not followed where `vez` is 0
    bool esc;         // Esc pressed once a frame is up, so that the run ends
    bool antes;       // the server stopped before the game starts
    int sinal;        // a request sent once the server is stopped, or 0
    int saida;
    const char *erro;  // standard error, whole; "{tela}" stands for the display's name
};

void PrintTo(const Parada &parada, std::ostream *saida)
{
    *saida << parada.momento.nome;
}

// Holds Esc down in the game's window from its first frame until `basta`, on a connection of its own: the window may
// show before the game reads the keyboard.
void segurarEsc(const std::string &display, const std::atomic<bool> &basta)
{
    ClienteX x(display);
    const std::optional<Window> janela = x.esperarJanela("jogo", 20s);
    if (!janela) {
        return;
    }
    x.esperarQuadro(*janela, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 20s);
    x.apontarPara(*janela);
    x.tecla(XK_Escape, true);
    while (!basta.load()) {
        std::this_thread::sleep_for(1ms);
    }
    x.tecla(XK_Escape, false);
}

class ServidorParadoTest : public ::testing::TestWithParam<Parada> {};

// The game's own bound on a start whose server never answers is 5 s: the test gives it six times that.
constexpr auto PRAZO_SEM_RESPOSTA = 30s;

TEST_P(ServidorParadoTest, TheRunEndsAnywayWithItsStatus)
{
    const Parada &parada = GetParam();
    auto servidor = std::make_unique<ServidorX>(24);
    if (parada.antes) {
        servidor->parar();
    }
    const PastaDoJogo pasta(parada.momento.figura, CAIXA_X);
    Execucao execucao = pasta.execucao(servidor->nome());
    execucao.rastreado = parada.momento.vez > 0;
    Processo jogo(execucao);
    if (execucao.rastreado) {
        // The game is traced by this thread, which alone may follow it; Esc comes from another.
        Rastreio rastreio(jogo.id());
        std::atomic<bool> basta{false};
        std::thread esc;
        if (parada.esc) {
            esc = std::thread(segurarEsc, servidor->nome(), std::cref(basta));
        }
        const bool chegou = rastreio.chegar(parada.momento);
        if (esc.joinable()) {
            basta.store(true);
            esc.join();
        }
        ASSERT_TRUE(chegou) << "the moment never came: " << jogo.saida();
        if (!parada.antes) {
            servidor->parar();
        }
    }
    if (parada.sinal != 0) {
        jogo.sinal(parada.sinal);
    }
    const std::chrono::seconds prazo = parada.antes ? PRAZO_SEM_RESPOSTA : PRAZO;
    const bool terminou = jogo.terminou(prazo);
    const std::string nome = servidor->nome();
    servidor.reset();
    ASSERT_TRUE(terminou) << "still running " << prazo.count() << " s after the X server stopped";
    const std::string fim =
        parada.sinal != 0 ? "signal " + std::to_string(parada.sinal) : "exit " + std::to_string(parada.saida);
    EXPECT_EQ(comoTerminou(jogo.status()), fim) << jogo.saida();
    std::string erro = parada.erro;
    if (const std::size_t tela = erro.find("{tela}"); tela != std::string::npos) {
        erro.replace(tela, std::string("{tela}").size(), nome);
    }
    EXPECT_EQ(jogo.saida(), erro);
    EXPECT_EQ(segmentosDe(jogo.id(), true), 0) << "the window's shared memory outlived the game";
    EXPECT_EQ(filhosRestantes(), 0) << "a process of the game outlived it";
}

constexpr const char *SEM_RESPOSTA = "The window system did not answer: the game ended without waiting for it.\n";

INSTANTIATE_TEST_SUITE_P(
    Momentos, ServidorParadoTest,
    ::testing::Values(
        // After Esc, the library's shutdown, which exit() runs: its first step detaches the window's memory.
        Parada{Momento{"esc", SYS_shmdt, nullptr, 1, false, Figura::Normal}, true, false, 0, 0, SEM_RESPOSTA},
        // No picture, found once the window is up: the window closes for the message box.
        Parada{Momento{"falha", SYS_openat, "Objeto1.bmp", 1, true, Figura::Ausente}, false, false, 0, 255,
               "Cannot load the picture \"Arquivos/Imagens/Objeto1.bmp\": No such file or directory. The game reads it "
               "from the folder it is started in, which must hold Arquivos.\nThe window system did not answer: the "
               "game ended without waiting for it.\n"},
        // The window's memory made and attached, the library about to have the server attach it too: a request
        // waits for the window's opening, which waits for the server.
        Parada{Momento{"janela_com_sinal", SYS_shmat, nullptr, 1, true, Figura::Normal}, false, false, SIGTERM, 0,
               SEM_RESPOSTA},
        // The connection accepted by a server that never answers: nothing of the start can come.
        Parada{Momento{"mudo", 0, nullptr, 0, false, Figura::Normal}, false, true, 0, 255,
               "The X server {tela} did not answer in 5 s: the game cannot start.\n"},
        // The same, and a request once the game is connected: the library's handlers are in, so it ends at once,
        // waiting for nothing (a wait for the library's start, which waits for the server, would run out).
        Parada{Momento{"mudo_com_sinal", SYS_connect, nullptr, 1, true, Figura::Normal}, false, true, SIGTERM, 0, ""}),
    [](const ::testing::TestParamInfo<Parada> &parada) { return std::string(parada.param.momento.nome); });

// Calls the game's handler of a closed connection to the X server at `tela` as Xlib calls it, with `erro` left in
// errno. Nothing here needs the server gone: Xlib calls the handler the same way.
[[noreturn]] void fecharAConexao(const std::string &tela, int erro)
{
    encerrarAoPerderATela();
    Display *conexao = XOpenDisplay(tela.c_str());
    if (conexao == nullptr) {
        std::_Exit(100);
    }
    const XIOErrorHandler doJogo = XSetIOErrorHandler(nullptr);
    errno = erro;
    doJogo(conexao);
    std::_Exit(101);
}

// Xlib's word that it closed its connection, as the game's handler takes it: for want of memory, which Xlib leaves
// in errno and which a memory limit can make happen at any moment, a shortage with the failure status; for any
// other reason, a lost server, with the status the README gives it.
TEST(ConexaoFechadaTest, IsNamedByTheReasonXlibLeaves)
{
    constexpr int TELA_PERDIDA = 1;
    const ServidorX servidor(24);
    const std::string perdida =
        "^The connection to the X server " + servidor.nome() + " was lost: the game cannot go on\\.\n$";
    EXPECT_EXIT(fecharAConexao(servidor.nome(), ENOMEM), ::testing::ExitedWithCode(255),
                "^Not enough memory to keep the connection to the X server " + servidor.nome() + "\\.\n$");
    EXPECT_EXIT(fecharAConexao(servidor.nome(), EPIPE), ::testing::ExitedWithCode(TELA_PERDIDA), perdida);
    EXPECT_EXIT(fecharAConexao(servidor.nome(), 0), ::testing::ExitedWithCode(TELA_PERDIDA), perdida);
}

// A sweep of one resource's limit, from `primeiro` to `ultimo` by `passo`, under which the game starts from a folder
// with that picture, the keyboard map changing all along if `teclasMudando`, as another user's id if
// `outroUsuario`; a run that the limit stops must name the shortage, `causa`, and what it stopped, `onde`.
struct Varredura {
    const char *nome;
    int recurso;
    unsigned long primeiro;
    unsigned long ultimo;
    unsigned long passo;
    Figura figura;
    bool teclasMudando;
    int atrasos;  // times the game is stopped for 90 ms of 100 while it plays, the map changing
    bool outroUsuario;
    const char *causa;
    const char *onde;
};

void PrintTo(const Varredura &varredura, std::ostream *saida)
{
    *saida << varredura.nome;
}

constexpr unsigned long MIB = 1UL << 20U;
class FaltaTest : public ::testing::TestWithParam<Varredura> {};

// How a run under a limit ended: "plays", or its status and message.
std::string rodarComLimite(const ServidorX &servidor, const Varredura &varredura, unsigned long limite)
{
    const PastaDoJogo pasta(varredura.figura, "/bin/false");
    Execucao execucao = pasta.execucao(servidor.nome());
    if (varredura.outroUsuario) {
        static const unsigned int usuario = usuarioProprio();
        execucao.usuario = usuario;
        fs::permissions(pasta.raiz(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    }
    return jogarComLimite(servidor, execucao, varredura.recurso, limite, varredura.teclasMudando, varredura.atrasos);
}

// Every limit either lets the game play or stops it through its one failure path, status 255, with the cause
// named, before it plays or while it plays; only a limit too small for the system's loader to map the libraries
// stops it before it runs (127). Never a signal, never a hang.
TEST_P(FaltaTest, EveryLimitLetsTheGamePlayOrNamesTheShortage)
{
    const Varredura &varredura = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs memory, descriptors and threads of its own, which these limits take away from it
    // before they reach the game: it then fails in its own checks, whatever the game does.
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and needs descriptors and threads of its "
                    "own: under these limits it fails before the game does";
#endif
    if (varredura.outroUsuario && geteuid() != 0) {
        GTEST_SKIP() << "A limit on processes binds the user's own, which this test can only choose as root";
    }
    const ServidorX servidor(24);
    int jogadas = 0;
    int faltas = 0;
    for (unsigned long limite = varredura.primeiro; limite <= varredura.ultimo; limite += varredura.passo) {
        const std::string fim = rodarComLimite(servidor, varredura, limite);
        SCOPED_TRACE("limit " + std::to_string(limite) + ": " + fim);
        std::cout << varredura.nome << " " << limite << ": " << fim.substr(0, fim.find('\n')) << "\n";
        const std::string jogou = "played, then ";
        const std::string depois = fim.rfind(jogou, 0) == 0 ? fim.substr(jogou.size()) : fim;
        if (fim == "plays") {
            ++jogadas;
        } else if (depois.rfind("exit 255: ", 0) == 0) {
            EXPECT_NE(depois.find(varredura.causa), std::string::npos) << "the shortage is not named";
            EXPECT_NE(depois.find(varredura.onde), std::string::npos) << "what it stopped is not named";
            ++faltas;
        } else {
            EXPECT_EQ(fim.rfind("exit 127: ", 0), 0U) << "neither played nor stopped by the failure path";
            EXPECT_NE(fim.find("error while loading shared libraries"), std::string::npos);
        }
    }
    // The sweep spans the thresholds: some limit stopped the game and some let it play.
    EXPECT_GT(faltas, 0);
    EXPECT_GT(jogadas, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limites, FaltaTest,
    ::testing::Values(
        // The signal thread, then the headroom the game asks for before it starts the library, as memory grows.
        Varredura{"memoria", RLIMIT_AS, 14 * MIB, 56 * MIB, 2 * MIB, Figura::Normal, false, 0, false, "memory", ""},
        // The keyboard map changing while the game starts and plays: below the address space the game needs, Xlib
        // and the library's thread would run short where they cannot say so, and the library would crash; such a
        // limit is refused up front, by name.
        Varredura{"memoria_com_teclas", RLIMIT_AS, 30 * MIB, 64 * MIB, 2 * MIB, Figura::Normal, true, 0, false,
                  "the limit on address space (ulimit -v) is", ""},
        // The same with the game falling behind the changes, as on a loaded machine, for 6 s of play: a limit it
        // accepted must last. The library's thread once let the changes pile up in Xlib's queue, 4 MiB in those
        // 6 s, until it used the null map Xlib gave it.
        Varredura{"memoria_com_teclas_atrasado", RLIMIT_AS, 40 * MIB, 52 * MIB, 2 * MIB, Figura::Normal, true, 60,
                  false, "the limit on address space (ulimit -v) is", ""},
        // A 96 MiB picture read, then decoded into a 128 MiB bitmap, past what the rest of start-up needs.
        Varredura{"memoria_da_figura", RLIMIT_AS, 80 * MIB, 560 * MIB, 80 * MIB, Figura::Grande, false, 0, false,
                  "memory", "picture"},
        // Standard input, output and error, then the connection to the X server, then the picture.
        Varredura{"descritores", RLIMIT_NOFILE, 3, 6, 1, Figura::Normal, false, 0, false, "Too many open files", ""},
        // The game's signal thread, then the library's thread, then the message program: the game plays without
        // the last. (The limit counts the user's processes and threads; one more lets the system start the game.)
        Varredura{"processos", RLIMIT_NPROC, 0, 4, 1, Figura::Normal, false, 0, true, "ulimit -u", ""}),
    [](const ::testing::TestParamInfo<Varredura> &varredura) { return std::string(varredura.param.nome); });

// The C++ library's allocations made to fail one at a time, the n-th of a run: each run either starts, or stops
// through the one failure path with the shortage named, the picture's while it is loaded; none ends by
// std::terminate. The sweep ends at the first run that starts, every allocation before the frame loop having then
// failed once.
TEST(FaltaDeNewTest, EachAllocationThatFailsStopsTheStartWithTheShortageNamed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's operator new cannot be replaced by a preloaded one: not checked here";
#endif
    const ServidorX servidor(24);
    std::set<std::string> faltas;
    bool iniciada = false;
    for (int chamada = 1; chamada <= 1000 && !iniciada; ++chamada) {
        const PastaDoJogo pasta(Figura::Normal, "/bin/false");
        Execucao execucao = pasta.execucao(servidor.nome());
        precarregar(execucao, FALHA_DE_NEW);
        execucao.ambiente["JOGO_FALHA_NEW"] = std::to_string(chamada);
        Processo jogo(execucao);
        ClienteX x(servidor.nome());
        const auto prazo = std::chrono::steady_clock::now() + 20s;
        while (!jogo.terminou(10ms) && std::chrono::steady_clock::now() < prazo && !iniciada) {
            iniciada = mostraAFigura(x);
        }
        if (iniciada) {
            jogo.sinal(SIGTERM);
            ASSERT_TRUE(jogo.terminou(PRAZO)) << "started with allocation " << chamada << " failed, then hung";
            break;
        }
        ASSERT_EQ(comoTerminou(jogo.status()), "exit 255") << "allocation " << chamada << ": " << jogo.saida();
        const std::string saida = jogo.saida();
        const std::size_t inicio = saida.find("Not enough memory to ");
        ASSERT_NE(inicio, std::string::npos) << "allocation " << chamada << ": the shortage is not named: " << saida;
        faltas.insert(saida.substr(inicio, saida.find('\n', inicio) - inicio));
    }
    EXPECT_TRUE(iniciada) << "no run started";
    EXPECT_EQ(faltas.count("Not enough memory to start the game."), 1U) << ::testing::PrintToString(faltas);
    EXPECT_EQ(faltas.count(std::string("Not enough memory to load the picture \"") + Personagem::ARQUIVO + "\"."), 1U)
        << ::testing::PrintToString(faltas);
}

}  // namespace
