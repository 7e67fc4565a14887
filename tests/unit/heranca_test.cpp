// What the process gets from whoever started it, each in a child process of its own: the standard descriptors it
// was started with closed, mended to the right file and mode; the limits on memory and processes read from the
// soft limit, which binds, never from the hard one, and named whole; and the memory the game asks for at its
// start, refused one MiB under its exact need and taken at it, under a real soft limit.
#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PastaTemporaria.h"
#include "envoltorios.h"
#include "inicializacao.h"
#include "sistema/heranca.h"

namespace fs = std::filesystem;

namespace {

// The descriptor a child writes its report to, above the standard ones, which it may close.
constexpr int RELATO = 20;
constexpr rlim_t MIB = rlim_t{1} << 20U;

struct Fim {
    int status;
    std::string saida;
};

// Runs `corpo` in a child whose standard output and error and the RELATO descriptor all go to one pipe; returns
// how the child ended and all it wrote there.
Fim emFilho(const std::function<void()> &corpo)
{
    std::array<int, 2> tubo{};
    if (pipe(tubo.data()) != 0) {
        ADD_FAILURE() << "no pipe";
        return {-1, ""};
    }
    const pid_t filho = fork();
    if (filho == 0) {
        close(tubo[0]);
        dup2(tubo[1], STDOUT_FILENO);
        dup2(tubo[1], STDERR_FILENO);
        dup2(tubo[1], RELATO);
        close(tubo[1]);
        corpo();
        std::exit(0);
    }
    close(tubo[1]);
    std::string saida;
    std::array<char, 4096> bloco{};
    long lidos = 0;
    while ((lidos = read(tubo[0], bloco.data(), bloco.size())) > 0) {
        saida.append(bloco.data(), static_cast<std::size_t>(lidos));
    }
    close(tubo[0]);
    int status = 0;
    waitpid(filho, &status, 0);
    return {status, saida};
}

void relatar(const std::string &texto)
{
    static_cast<void>(write(RELATO, texto.data(), texto.size()));
}

// The soft limit on `recurso` set to `brando` under a hard one left as it is, so that a reading of the wrong one
// shows.
void limitarSoOBrando(int recurso, rlim_t brando)
{
    rlimit limite{};
    getrlimit(static_cast<__rlimit_resource_t>(recurso), &limite);
    limite.rlim_cur = brando;
    if (setrlimit(static_cast<__rlimit_resource_t>(recurso), &limite) != 0) {
        relatar("setrlimit refused");
        _exit(3);
    }
}

// Standard input, output and error each on a file of its own, then those named closed: `>&-`.
struct CasoDeDescritores {
    const char *nome;
    std::vector<int> fechados;
    // What each standard descriptor holds after the mending: "file mode" for 0, 1 and 2.
    const char *esperado;
};

void PrintTo(const CasoDeDescritores &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

// "entrada r", "/dev/null w"...: the file's name (its path for the null device) and its access mode.
std::string descrever(int descritor)
{
    std::error_code erro;
    const fs::path alvo = fs::read_symlink("/proc/self/fd/" + std::to_string(descritor), erro);
    if (erro) {
        return "closed";
    }
    const int modo = fcntl(descritor, F_GETFL) & O_ACCMODE;
    const std::string nome = alvo.parent_path() == "/dev" ? alvo.string() : alvo.filename().string();
    return nome + (modo == O_RDONLY ? " r" : modo == O_WRONLY ? " w" : " rw");
}

class DescritoresPadraoTest : public ::testing::TestWithParam<CasoDeDescritores> {};

TEST_P(DescritoresPadraoTest, EachClosedOneIsOpenedOnTheRightFileInTheRightMode)
{
    const PastaTemporaria pasta("jogo-heranca");
    const std::array<std::string, 3> nomes{"entrada", "saida", "erro"};
    for (const std::string &nome : nomes) {
        std::ofstream(pasta.caminho() / nome).put('\n');
    }
    const Fim fim = emFilho([&] {
        dup2(open((pasta.caminho() / nomes[0]).c_str(), O_RDONLY), STDIN_FILENO);
        dup2(open((pasta.caminho() / nomes[1]).c_str(), O_WRONLY), STDOUT_FILENO);
        dup2(open((pasta.caminho() / nomes[2]).c_str(), O_WRONLY), STDERR_FILENO);
        for (const int fechado : GetParam().fechados) {
            close(fechado);
        }
        const bool abertos = abrirDescritoresPadrao();
        relatar(std::string(abertos ? "" : "refused; ") + descrever(STDIN_FILENO) + ", " + descrever(STDOUT_FILENO) +
                ", " + descrever(STDERR_FILENO));
        _exit(0);
    });
    EXPECT_EQ(fim.saida, GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Fechados, DescritoresPadraoTest,
    ::testing::Values(
        CasoDeDescritores{"nenhum", {}, "entrada r, saida w, erro w"},
        CasoDeDescritores{"entrada", {STDIN_FILENO}, "/dev/null r, saida w, erro w"},
        // A closed output takes the error's file, where a message is still seen.
        CasoDeDescritores{"saida", {STDOUT_FILENO}, "entrada r, erro w, erro w"},
        CasoDeDescritores{"erro", {STDERR_FILENO}, "entrada r, saida w, /dev/null w"},
        CasoDeDescritores{"saida_e_erro", {STDOUT_FILENO, STDERR_FILENO}, "entrada r, /dev/null w, /dev/null w"},
        CasoDeDescritores{"entrada_e_saida", {STDIN_FILENO, STDOUT_FILENO}, "/dev/null r, erro w, erro w"},
        CasoDeDescritores{
            "todos", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, "/dev/null r, /dev/null w, /dev/null w"}),
    [](const ::testing::TestParamInfo<CasoDeDescritores> &caso) { return std::string(caso.param.nome); });

// One descriptor allowed (soft limit 1): the closed input takes number 0, which the limit allows; the closed output
// cannot take number 1, and the mending says so with the system's reason.
TEST(DescritoresPadraoTest, AClosedOneThatCannotBeOpenedIsReportedWithTheSystemsReason)
{
    const Fim fim = emFilho([] {
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        limitarSoOBrando(RLIMIT_NOFILE, 1);
        const bool abertos = abrirDescritoresPadrao();
        const int erro = errno;
        relatar(std::string(abertos ? "opened" : "refused") + (erro == EMFILE ? " EMFILE, " : " other, ") +
                descrever(STDIN_FILENO) + ", " + descrever(STDOUT_FILENO));
        _exit(0);
    });
    EXPECT_EQ(fim.saida, "refused EMFILE, /dev/null r, closed");
}

// The system answers a soft and a hard limit (scripted, since a test may not raise its own hard limit).
struct CasoDeLimite {
    const char *nome;
    int recurso;
    rlim_t brando;  // RLIM_INFINITY: no limit
    rlim_t duro;
    std::function<std::string()> ler;
    std::string esperado;
};

void PrintTo(const CasoDeLimite &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class LimiteDoSistemaTest : public ::testing::TestWithParam<CasoDeLimite> {};

TEST_P(LimiteDoSistemaTest, IsReadFromTheSoftLimitAndNamedWhole)
{
    const CasoDeLimite &caso = GetParam();
    const Fim fim = emFilho([&caso] {
        responderLimite(caso.recurso, caso.brando, caso.duro);
        relatar(caso.ler());
        _exit(0);
    });
    EXPECT_EQ(fim.saida, caso.esperado);
}

std::string memoria()
{
    return std::to_string(limiteDeMemoriaEmMib());
}

INSTANTIATE_TEST_SUITE_P(
    Limites, LimiteDoSistemaTest,
    ::testing::Values(
        // A part of a MiB is left out: the game needs whole ones.
        CasoDeLimite{"memoria", RLIMIT_AS, 3000 * MIB + MIB - 1, RLIM_INFINITY, memoria, "3000"},
        CasoDeLimite{"memoria_sob_teto", RLIMIT_AS, 3000 * MIB, 4000 * MIB, memoria, "3000"},
        CasoDeLimite{"memoria_livre", RLIMIT_AS, RLIM_INFINITY, RLIM_INFINITY, memoria, "0"},
        CasoDeLimite{"processos", RLIMIT_NPROC, 7, RLIM_INFINITY, limiteDeProcessos,
                     "the user's limit of processes and threads (ulimit -u), 7,"},
        CasoDeLimite{"processos_sob_teto", RLIMIT_NPROC, 7, 9, limiteDeProcessos,
                     "the user's limit of processes and threads (ulimit -u), 7,"},
        CasoDeLimite{"processos_livres", RLIMIT_NPROC, RLIM_INFINITY, RLIM_INFINITY, limiteDeProcessos, ""}),
    [](const ::testing::TestParamInfo<CasoDeLimite> &caso) { return std::string(caso.param.nome); });

// The address space in use, as the system counts it in /proc/self/statm, in bytes: read before and after.
unsigned long long emUsoSegundoOSistema()
{
    unsigned long long paginas = 0;
    std::ifstream("/proc/self/statm") >> paginas;
    return paginas * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

TEST(MemoriaEmUsoTest, IsTheWholeAddressSpaceInBytes)
{
    const unsigned long long antes = emUsoSegundoOSistema();
    const unsigned long long medida = memoriaEmUso();
    const unsigned long long depois = emUsoSegundoOSistema();
    EXPECT_GT(medida, 0ULL);
    EXPECT_GE(medida, std::min(antes, depois));
    EXPECT_LE(medida, std::max(antes, depois));
}

// init() against the scripted library under a soft limit on address space of `limite` MiB.
void iniciarComMemoria(unsigned long limite)
{
    simularInicio(RoteiroDeInicio{24, RoteiroDeInicio::Falha::nenhuma, ""});
    limitarSoOBrando(RLIMIT_AS, static_cast<rlim_t>(limite) * MIB);
    init();
}

// What the game says it needs, in MiB, under a limit surely too small: one MiB past what it holds now.
unsigned long necessidadeDita()
{
    const Fim fim = emFilho([] { iniciarComMemoria(static_cast<unsigned long>(memoriaEmUso() / MIB) + 1); });
    const std::string marca = "and the game needs ";
    const std::size_t onde = fim.saida.find(marca);
    return onde == std::string::npos ? 0 : std::stoul(fim.saida.substr(onde + marca.size()));
}

struct CasoDeMemoria {
    const char *nome;
    long alem;
    int status;
};

void PrintTo(const CasoDeMemoria &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class MemoriaDoInicioTest : public ::testing::TestWithParam<CasoDeMemoria> {};

TEST_P(MemoriaDoInicioTest, IsRefusedOneMibUnderTheNeedAndTakenAtIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit can be set here";
#endif
    const CasoDeMemoria &caso = GetParam();
    // Each run is a child of this same process, holding what it holds, so each needs the same.
    const unsigned long precisa = necessidadeDita();
    ASSERT_GT(precisa, 0UL) << "the game did not say what it needs";
    const unsigned long limite = static_cast<unsigned long>(static_cast<long>(precisa) + caso.alem);
    const Fim fim = emFilho([limite] { iniciarComMemoria(limite); });
    ASSERT_TRUE(WIFEXITED(fim.status)) << fim.saida;
    EXPECT_EQ(WEXITSTATUS(fim.status), caso.status) << fim.saida;
    if (caso.status == 0) {
        EXPECT_EQ(fim.saida.rfind("calls: allegro_init, ", 0), 0U) << fim.saida;
    } else {
        EXPECT_EQ(fim.saida, "Not enough memory to play: the limit on address space (ulimit -v) is " +
                                 std::to_string(limite) + " MiB, and the game needs " + std::to_string(precisa) +
                                 " MiB.\ncalls:\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Limites, MemoriaDoInicioTest,
                         ::testing::Values(CasoDeMemoria{"na_necessidade", 0, 0},
                                           CasoDeMemoria{"um_mib_abaixo", -1, 255}),
                         [](const ::testing::TestParamInfo<CasoDeMemoria> &caso) {
                             return std::string(caso.param.nome);
                         });

// A window the system refused for want of a new thread (EAGAIN). With memory to spare the refusal names the limit
// on processes, with the number that binds, the soft one, or says the system made none where there is no limit.
// Where a frame's memory can be had but not a thread's stack, 8 MiB, the shortage is memory: half a MiB each side
// of the stack.
struct CasoDeThread {
    const char *nome;
    std::function<void()> limitar;
    std::size_t sobraEmKib;  // 0: memory to spare
    const char *esperado;
    bool limiteReal = false;  // the limit is set on the process, not only answered by getrlimit
};

void PrintTo(const CasoDeThread &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class ThreadRecusadaTest : public ::testing::TestWithParam<CasoDeThread> {};

TEST_P(ThreadRecusadaTest, NamesTheLimitOrTheMemoryThatRefusedIt)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam().sobraEmKib != 0) {
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit can be set here";
    }
    if (GetParam().limiteReal) {
        GTEST_SKIP() << "A real limit on processes keeps LeakSanitizer from forking its checker as the child ends";
    }
#endif
    const Fim fim = emFilho([] {
        RoteiroDeInicio roteiro{24, RoteiroDeInicio::Falha::janela, "Cannot create thread"};
        roteiro.erroDoSistema = EAGAIN;
        roteiro.semLinhas = true;
        roteiro.semMemoria = GetParam().sobraEmKib != 0;
        roteiro.sobraEmKib = GetParam().sobraEmKib;
        simularInicio(roteiro);
        GetParam().limitar();
        init();
    });
    ASSERT_TRUE(WIFEXITED(fim.status)) << fim.saida;
    EXPECT_EQ(WEXITSTATUS(fim.status), 255) << fim.saida;
    EXPECT_EQ(fim.saida.substr(0, fim.saida.find('\n') + 1), GetParam().esperado);
}

const char *const PROCESSOS =
    "Too many processes to open the 800x600 window: the user's limit of processes and threads "
    "(ulimit -u), 7, is reached.\n";

INSTANTIATE_TEST_SUITE_P(
    Casos, ThreadRecusadaTest,
    ::testing::Values(
        CasoDeThread{"limite_de_processos", [] { limitarSoOBrando(RLIMIT_NPROC, 7); }, 0, PROCESSOS, true},
        CasoDeThread{"sem_limite", [] { responderLimite(RLIMIT_NPROC, RLIM_INFINITY, RLIM_INFINITY); }, 0,
                     "Too many processes to open the 800x600 window: the system made no new thread.\n"},
        CasoDeThread{"sem_pilha", [] { responderLimite(RLIMIT_NPROC, 7, RLIM_INFINITY); }, 7680,
                     "Not enough memory to open the 800x600 window.\n"},
        CasoDeThread{"com_pilha", [] { responderLimite(RLIMIT_NPROC, 7, RLIM_INFINITY); }, 8704, PROCESSOS}),
    [](const ::testing::TestParamInfo<CasoDeThread> &caso) { return std::string(caso.param.nome); });

}  // namespace
