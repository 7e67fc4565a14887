// Termination requests to the real game in a real X server: SIGTERM, SIGINT, SIGHUP and SIGQUIT at spread moments
// of start-up, of the frame loop and of a failure message that nobody answers. Every run must end by that very
// signal, promptly, and leave nothing behind: no window, no message program, no process, no shared memory.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

#include "Partida.h"
#include "PastaTemporaria.h"
#include "Personagem.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// "Promptly": the old game stayed for minutes behind an unanswered message; a healthy one ends in milliseconds.
constexpr auto PRAZO = 5s;

enum class Momento {
    Inicio,    // the library starting and the window opening, from the first instant of the process
    Carga,     // the window open and a large picture loading
    Laco,      // the frame loop
    Mensagem,  // a failure message on the screen, never answered
};

struct CasoDeSinal {
    int sinal;
    Momento momento;
};

std::string nomeDe(const CasoDeSinal &caso)
{
    const std::map<int, std::string> sinais{
        {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    const std::map<Momento, std::string> momentos{{Momento::Inicio, "no_inicio"},
                                                  {Momento::Carga, "na_carga"},
                                                  {Momento::Laco, "no_laco"},
                                                  {Momento::Mensagem, "na_mensagem"}};
    return sinais.at(caso.sinal) + "_" + momentos.at(caso.momento);
}

void PrintTo(const CasoDeSinal &caso, std::ostream *saida)
{
    *saida << nomeDe(caso);
}

// A fault that strikes one run in four shows in 16 runs 99 times in 100. A loop or a message needs fewer: its
// moment is reached for sure.
int vezes(Momento momento)
{
    switch (momento) {
    case Momento::Inicio:
    case Momento::Carga:
        return 16;
    case Momento::Laco:
        return 8;
    case Momento::Mensagem:
        return 2;
    }
    return 0;
}

// The shared memory segments the process `pid` made that are in the system now; `remover` removes them.
int segmentosDe(pid_t pid, bool remover = false)
{
    std::ifstream segmentos("/proc/sysvipc/shm");
    segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    long long chave = 0;
    int id = 0;
    std::string permissoes;
    long long tamanho = 0;
    pid_t criador = 0;
    int deles = 0;
    while (segmentos >> chave >> id >> permissoes >> tamanho >> criador) {
        if (criador == pid) {
            ++deles;
            if (remover) {
                shmctl(id, IPC_RMID, nullptr);
            }
        }
        segmentos.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return deles;
}

// A segment marked for removal goes once the X server, too, has let go of it, when it sees the game gone. One
// that stays is removed here, so that a failing run leaves nothing behind either.
bool semSegmentos(pid_t pid)
{
    const auto limite = std::chrono::steady_clock::now() + 2s;
    while (segmentosDe(pid) != 0 && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(5ms);
    }
    return segmentosDe(pid, true) == 0;
}

// Top-level windows on the server, mapped or not.
unsigned int janelas(ClienteX &x)
{
    Window raiz = 0;
    Window pai = 0;
    Window *filhas = nullptr;
    unsigned int quantas = 0;
    XQueryTree(x.display(), DefaultRootWindow(x.display()), &raiz, &pai, &filhas, &quantas);
    XFree(filhas);
    return quantas;
}

bool semJanelas(ClienteX &x)
{
    const auto limite = std::chrono::steady_clock::now() + 2s;
    while (janelas(x) != 0 && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(5ms);
    }
    return janelas(x) == 0;
}

// The message program, orphaned when the game ends, comes to this process (a subreaper), which reaps it; false,
// after killing it, if it is still running after a moment.
bool acabou(pid_t pid)
{
    const auto limite = std::chrono::steady_clock::now() + 2s;
    while (waitpid(pid, nullptr, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= limite) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A 4096 x 4096 24-bit picture: 48 MiB that take the game a measurable time to read, check and decode.
void gravarImagemGrande(const fs::path &arquivo)
{
    constexpr int LADO = 4096;
    constexpr int LINHA = LADO * 3;
    const auto escrever32Em = [](std::string &bmp, std::size_t posicao, std::uint32_t valor) {
        for (int byte = 0; byte < 4; ++byte) {
            bmp[posicao + byte] = static_cast<char>((valor >> (8U * byte)) & 0xFFU);
        }
    };
    std::string cabecalho(54, '\0');
    cabecalho[0] = 'B';
    cabecalho[1] = 'M';
    escrever32Em(cabecalho, 2, 54 + LINHA * LADO);
    escrever32Em(cabecalho, 10, 54);
    escrever32Em(cabecalho, 14, 40);
    escrever32Em(cabecalho, 18, LADO);
    escrever32Em(cabecalho, 22, LADO);
    escrever32Em(cabecalho, 26, 1 | (24U << 16U));
    std::ofstream bmp(arquivo, std::ios::binary);
    bmp << cabecalho;
    const std::string linha(LINHA, '\x60');
    for (int y = 0; y < LADO; ++y) {
        bmp << linha;
    }
}

// True once the child runs the game itself: a signal that came sooner would reach the test's own code between
// fork and exec.
bool executando(const Processo &jogo)
{
    const fs::path programa = fs::canonical(JOGO);
    const fs::path exe = "/proc/" + std::to_string(jogo.id()) + "/exe";
    const auto limite = std::chrono::steady_clock::now() + 20s;
    std::error_code erro;
    while (fs::read_symlink(exe, erro) != programa) {
        if (std::chrono::steady_clock::now() >= limite) {
            return false;
        }
        std::this_thread::sleep_for(100us);
    }
    return true;
}

bool esperarArquivo(const fs::path &arquivo)
{
    const auto limite = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(arquivo)) {
        if (std::chrono::steady_clock::now() >= limite) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SinaisTest : public ::testing::TestWithParam<CasoDeSinal> {
protected:
    static void SetUpTestSuite()
    {
        // Each run's message program is reaped here once the game that started it is gone.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Core files allowed, so that a run that left one says so; it would land in the run's own folder.
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
    }

    void SetUp() override
    {
        fs::create_directories(pasta / "Arquivos" / "Imagens");
        fs::create_directories(pasta / "bin");
        switch (GetParam().momento) {
        case Momento::Inicio:
        case Momento::Laco:
            fs::copy_file(fs::path(RAIZ) / Personagem::ARQUIVO, pasta / Personagem::ARQUIVO);
            break;
        case Momento::Carga:
            gravarImagemGrande(pasta / Personagem::ARQUIVO);
            break;
        case Momento::Mensagem:
            break;  // no picture: the game cannot start and says so in the library's message box
        }
        // The library finds the message program on PATH. This one stands for a box nobody answers: it says, in one
        // step, which process it is, then waits, in that same process, for ten minutes.
        const fs::path programa = pasta / "bin" / "xmessage";
        const std::string registro = (pasta / "xmessage.pid").string();
        std::ofstream(programa) << "#!/bin/sh\necho $$ > '" << registro << ".novo' && mv '" << registro << ".novo' '"
                                << registro << "'\nexec sleep 600\n";
        fs::permissions(programa, fs::perms::owner_all);
    }

    Execucao execucao() const
    {
        Execucao execucao = execucaoDoJogo(servidor, {}, pasta.string());
        execucao.ambiente["PATH"] = (pasta / "bin").string() + ":/usr/bin:/bin";
        return execucao;
    }

    // Waits for the run's moment, then a delay that spreads the runs over it; false if the moment never came.
    bool chegar(const Processo &jogo, int vez, pid_t &mensagem)
    {
        switch (GetParam().momento) {
        case Momento::Inicio:
            if (!executando(jogo)) {
                return false;
            }
            std::this_thread::sleep_for(vez * 2ms);
            return true;
        case Momento::Carga:
            if (!x.esperarJanela("jogo", 20s)) {
                return false;
            }
            std::this_thread::sleep_for(vez * 10ms);
            return true;
        case Momento::Laco: {
            const std::optional<Window> janela = x.esperarJanela("jogo", 20s);
            if (!janela || x.esperarQuadro(
                                *janela, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 20s)
                               .acesa()
                               .vazia()) {
                return false;
            }
            std::this_thread::sleep_for(vez * 5ms);
            return true;
        }
        case Momento::Mensagem:
            if (!esperarArquivo(pasta / "xmessage.pid")) {
                return false;
            }
            std::ifstream(pasta / "xmessage.pid") >> mensagem;
            fs::remove(pasta / "xmessage.pid");
            std::this_thread::sleep_for(vez * 50ms);
            return mensagem > 0;
        }
        return false;
    }

    ServidorX servidor{24};
    ClienteX x{servidor.nome()};
    const PastaTemporaria temporaria{"jogo-sinais"};
    const fs::path pasta = temporaria.caminho();
};

TEST_P(SinaisTest, EndsByThatSignalPromptlyLeavingNothingBehind)
{
    const CasoDeSinal &caso = GetParam();
    for (int vez = 0; vez < vezes(caso.momento); ++vez) {
        SCOPED_TRACE("run " + std::to_string(vez));
        Processo jogo(execucao());
        pid_t mensagem = 0;
        ASSERT_TRUE(chegar(jogo, vez, mensagem)) << "the moment never came: " << jogo.saida();
        jogo.sinal(caso.sinal);
        if (jogo.terminou(PRAZO)) {
            EXPECT_EQ(comoTerminou(jogo.status()), "signal " + std::to_string(caso.sinal)) << jogo.saida();
            // Before main the system's default action applies, which dumps core for SIGQUIT where allowed.
            if (caso.momento != Momento::Inicio) {
                EXPECT_FALSE(WCOREDUMP(jogo.status())) << "a request to quit is no fault: no core file";
            }
        } else {
            ADD_FAILURE() << "still running " << PRAZO.count() << " s after the signal";
            jogo.sinal(SIGKILL);
            jogo.terminou(PRAZO);
        }
        EXPECT_TRUE(semSegmentos(jogo.id())) << "the window's shared memory outlived the game";
        if (mensagem != 0) {
            EXPECT_TRUE(acabou(mensagem)) << "the message program, and its box, outlived the game";
        }
        EXPECT_TRUE(semJanelas(x)) << "a window outlived the game";
    }
}

// Started with SIGHUP and SIGINT ignored (nohup, a background job of a script), the game keeps them ignored, though
// the library puts handlers of its own in their place while it starts.
TEST(SinalIgnoradoTest, ASignalIgnoredAtStartStaysIgnored)
{
    const ServidorX servidor(24);
    Execucao execucao = execucaoDoJogo(servidor);
    execucao.ignorados = {SIGHUP, SIGINT};
    Partida partida(servidor, execucao);
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    partida.processo().sinal(SIGHUP);
    partida.processo().sinal(SIGINT);
    EXPECT_FALSE(partida.processo().terminou(300ms)) << comoTerminou(partida.processo().status());
    partida.processo().sinal(SIGTERM);
    ASSERT_TRUE(partida.processo().terminou(PRAZO));
    EXPECT_EQ(comoTerminou(partida.processo().status()), "signal 15");
}

std::vector<CasoDeSinal> casos()
{
    std::vector<CasoDeSinal> todos;
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        for (const Momento momento : {Momento::Inicio, Momento::Carga, Momento::Laco, Momento::Mensagem}) {
            todos.push_back(CasoDeSinal{sinal, momento});
        }
    }
    return todos;
}

INSTANTIATE_TEST_SUITE_P(Momentos, SinaisTest, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<CasoDeSinal> &caso) { return nomeDe(caso.param); });

}  // namespace
