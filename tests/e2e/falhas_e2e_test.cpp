// The outside world failing under the real game: the X server gone at each moment of start-up, of the frame loop
// and of a failure message, and memory or descriptors short. Every run must end by itself, promptly, with a
// non-zero status and a message, by no signal (so no core), leaving no process and no shared memory behind.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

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

// A working folder for the game with its picture, and a bin folder whose `xmessage` stands in for the library's
// message program.
class PastaDoJogo {
public:
    PastaDoJogo(Figura figura, const fs::path &caixa)
    {
        fs::create_directories(raiz() / "Arquivos" / "Imagens");
        fs::create_directories(raiz() / "bin");
        fs::create_symlink(caixa, raiz() / "bin" / "xmessage");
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
// with that picture; a run that the limit stops must name the shortage, `causa`, and what it stopped, `onde`.
struct Varredura {
    const char *nome;
    int recurso;
    unsigned long primeiro;
    unsigned long ultimo;
    unsigned long passo;
    Figura figura;
    const char *causa;
    const char *onde;
};

void PrintTo(const Varredura &varredura, std::ostream *saida)
{
    *saida << varredura.nome;
}

constexpr unsigned long MIB = 1UL << 20U;

class FaltaTest : public ::testing::TestWithParam<Varredura> {};

// Started: the window shows the picture, so the frame loop runs. A window that a failing start closes while it is
// read shows nothing.
bool mostraAFigura(ClienteX &x)
{
    const std::vector<Window> janelas = x.janelas("jogo");
    try {
        return !janelas.empty() && !x.capturar(janelas.front()).acesa().vazia();
    } catch (const std::runtime_error &) {
        return false;
    }
}

// How a run under a limit ended: "started", or its status and message.
std::string rodarComLimite(const ServidorX &servidor, const Varredura &varredura, unsigned long limite)
{
    const PastaDoJogo pasta(varredura.figura, "/bin/false");
    Execucao execucao = pasta.execucao(servidor.nome());
    execucao.limites[varredura.recurso] = limite;
    Processo jogo(execucao);
    ClienteX x(servidor.nome());
    const auto prazo = std::chrono::steady_clock::now() + 20s;
    while (!jogo.terminou(10ms) && std::chrono::steady_clock::now() < prazo) {
        if (mostraAFigura(x)) {
            jogo.sinal(SIGTERM);
            return jogo.terminou(PRAZO) ? "started" : "started, then hung";
        }
    }
    return comoTerminou(jogo.status()) + ": " + jogo.saida();
}

// Every limit either lets the game start or stops it through its one failure path, status 255, with the cause
// named; only a limit too small for the system's loader to map the libraries stops it before it runs (127).
TEST_P(FaltaTest, EveryLimitStartsTheGameOrNamesTheShortage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit lets the game start";
#endif
    const Varredura &varredura = GetParam();
    const ServidorX servidor(24);
    int iniciadas = 0;
    int faltas = 0;
    for (unsigned long limite = varredura.primeiro; limite <= varredura.ultimo; limite += varredura.passo) {
        const std::string fim = rodarComLimite(servidor, varredura, limite);
        SCOPED_TRACE("limit " + std::to_string(limite) + ": " + fim);
        std::cout << varredura.nome << " " << limite << ": " << fim.substr(0, fim.find('\n')) << "\n";
        if (fim == "started") {
            ++iniciadas;
        } else if (fim.rfind("exit 255: ", 0) == 0) {
            EXPECT_NE(fim.find(varredura.causa), std::string::npos) << "the shortage is not named";
            EXPECT_NE(fim.find(varredura.onde), std::string::npos) << "what it stopped is not named";
            ++faltas;
        } else if (fim == "signal 6: Unexpected error.\n") {
            // Known and outside the game: an assertion inside Xlib fails when its own allocation does, in a
            // background thread, and glibc has no memory left to word it. A narrow band of limits, near 32 MiB.
            std::cout << "  (an assertion inside Xlib, out of memory)\n";
        } else {
            EXPECT_EQ(fim.rfind("exit 127: ", 0), 0U) << "neither started nor stopped by the failure path";
            EXPECT_NE(fim.find("error while loading shared libraries"), std::string::npos);
        }
    }
    // The sweep spans the thresholds: some limit stopped the game and some let it play.
    EXPECT_GT(faltas, 0);
    EXPECT_GT(iniciadas, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limites, FaltaTest,
    ::testing::Values(
        // The signal thread, the library, its window and the back buffer, one after another as memory grows.
        Varredura{"memoria", RLIMIT_AS, 14 * MIB, 44 * MIB, 2 * MIB, Figura::Normal, "memory", ""},
        // A 96 MiB picture read, then decoded into a 128 MiB bitmap, past what the rest of start-up needs.
        Varredura{"memoria_da_figura", RLIMIT_AS, 80 * MIB, 560 * MIB, 80 * MIB, Figura::Grande, "memory", "picture"},
        // Standard input, output and error, then the connection to the X server, then the picture.
        Varredura{"descritores", RLIMIT_NOFILE, 3, 6, 1, Figura::Normal, "Too many open files", ""}),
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
        execucao.ambiente["LD_PRELOAD"] = FALHA_DE_NEW;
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
