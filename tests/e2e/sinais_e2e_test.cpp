// Termination requests to the real game in a real X server: SIGTERM, SIGINT, SIGHUP and SIGQUIT at spread moments
// of start-up, of the frame loop (with the X server answering, or stopped) and of a failure message that nobody
// answers. Every run must end by that very
// signal, promptly, and leave nothing behind: no window, no message program, no process, no shared memory, no
// core file. Two requests: the one taken in first wins, and of two that come together the lower-numbered one.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "Partida.h"
#include "PastaTemporaria.h"
#include "Personagem.h"
#include "Sobras.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// "Promptly", a bound for a hang only: a healthy game ends in milliseconds. A game that waited for what the run is
// caught in would never end, since the box is never answered and the picture's read never returns.
constexpr auto PRAZO = 5s;

std::chrono::milliseconds desde(std::chrono::steady_clock::time_point inicio)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
}

enum class Momento {
    Inicio,    // the library starting and the window opening, from the first instant of the process
    Carga,     // the window open and the picture loading
    Laco,      // the frame loop
    Parado,    // the frame loop, the X server then stopped (SIGSTOP), as a hung server is: nothing answers the game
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
                                                  {Momento::Parado, "no_laco_parado"},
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
    case Momento::Parado:
        return 4;
    case Momento::Mensagem:
        return 2;
    }
    return 0;
}

// Every segment the game made was handed over, marked for removal: it goes once the X server lets go of it, which
// the server does whenever it sees the game gone, and no verdict waits for. All are removed here, so that a failing
// run leaves nothing behind either.
bool semSegmentos(pid_t pid)
{
    const bool entregues = segmentosNaoEntreguesDe(pid) == 0;
    segmentosDe(pid, true);
    return entregues;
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

// The message program, orphaned when the game ends, comes to this process (a subreaper), which reaps it, unless it
// ended first and the game, waiting for it, reaped it; false, after killing it, if it is still running after a
// moment.
bool acabou(pid_t pid)
{
    const auto limite = std::chrono::steady_clock::now() + 2s;
    while (waitpid(pid, nullptr, WNOHANG) != pid && (kill(pid, 0) == 0 || errno != ESRCH)) {
        if (std::chrono::steady_clock::now() >= limite) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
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
    // Each run's message program is reaped here once the game that started it is gone; a core file would land in
    // the run's own folder.
    static void SetUpTestSuite() { vigiarSobras(); }

    void SetUp() override
    {
        fs::create_directories(pasta / "Arquivos" / "Imagens");
        fs::create_directories(pasta / "bin");
        switch (GetParam().momento) {
        case Momento::Inicio:
        case Momento::Carga:
        case Momento::Laco:
        case Momento::Parado:
            fs::copy_file(fs::path(RAIZ) / Personagem::ARQUIVO, pasta / Personagem::ARQUIVO);
            break;
        case Momento::Mensagem:
            break;  // no picture: the game cannot start and says so in the library's message box
        }
        // The library finds the message program on PATH. This one stands for a box nobody answers: it writes down
        // the signals it was started with blocked, with the shell's own commands only (the shell blocks every
        // signal for a moment around starting another program), says, in one step, which process it is, then
        // waits, in that same process, for ten minutes.
        const fs::path programa = pasta / "bin" / "xmessage";
        const std::string registro = (pasta / "xmessage.pid").string();
        std::ofstream(programa)
            << "#!/bin/sh\nwhile read -r nome valor; do\n  [ \"$nome\" = SigBlk: ] && echo \"$valor\" > '"
            << (pasta / "xmessage.mascara").string() << "'\ndone < /proc/$$/status\necho $$ > '" << registro
            << ".novo' && mv '" << registro << ".novo' '" << registro << "'\nexec sleep 600\n";
        fs::permissions(programa, fs::perms::owner_all);
    }

    Execucao execucao() const
    {
        Execucao execucao = execucaoDoJogo(servidor, {}, pasta.string());
        execucao.ambiente["PATH"] = (pasta / "bin").string() + ":/usr/bin:/bin";
        if (GetParam().momento == Momento::Carga) {
            precarregar(execucao, LEITURA_PARADA);
            execucao.ambiente["JOGO_LEITURA_PARADA"] = (pasta / "lendo").string();
        }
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
        case Momento::Carga: {
            // Caught in the picture's read, which never returns; the mark goes, for the next run to make its own.
            const bool lendo = esperarArquivo(pasta / "lendo");
            fs::remove(pasta / "lendo");
            return lendo;
        }
        case Momento::Laco:
        case Momento::Parado: {
            const std::optional<Window> janela = x.esperarJanela("jogo", 20s);
            if (!janela || x.esperarQuadro(
                                *janela, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 20s)
                               .acesa()
                               .vazia()) {
                return false;
            }
            std::this_thread::sleep_for(vez * 5ms);
            if (GetParam().momento == Momento::Parado) {
                servidor.parar();
            }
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

// Core files where the system writes them in the run's folder: a request to quit is no fault.
bool semCore(const fs::path &pasta)
{
    return std::none_of(
        fs::directory_iterator(pasta), fs::directory_iterator(),
        [](const fs::directory_entry &entrada) { return entrada.path().filename().string().rfind("core", 0) == 0; });
}

TEST_P(SinaisTest, EndsByThatSignalPromptlyLeavingNothingBehind)
{
    const CasoDeSinal &caso = GetParam();
    std::chrono::milliseconds pior{0};
    for (int vez = 0; vez < vezes(caso.momento); ++vez) {
        SCOPED_TRACE("run " + std::to_string(vez));
        Processo jogo(execucao());
        pid_t mensagem = 0;
        ASSERT_TRUE(chegar(jogo, vez, mensagem)) << "the moment never came: " << jogo.saida();
        const auto enviado = std::chrono::steady_clock::now();
        jogo.sinal(caso.sinal);
        if (jogo.terminou(PRAZO)) {
            pior = std::max(pior, desde(enviado));
            EXPECT_EQ(comoTerminou(jogo.status()), "signal " + std::to_string(caso.sinal)) << jogo.saida();
            // Before main the system's default action applies, which dumps core for SIGQUIT where allowed.
            if (caso.momento != Momento::Inicio) {
                EXPECT_FALSE(WCOREDUMP(jogo.status())) << "a request to quit is no fault: no core file";
            }
            // A request says nothing, but where the server stopped answering the run's teardown.
            if (caso.momento == Momento::Parado) {
                EXPECT_EQ(jogo.saida(), "The window system did not answer: the game ended without waiting for it.\n");
            } else if (caso.momento != Momento::Mensagem) {
                EXPECT_EQ(jogo.saida(), "");
            }
        } else {
            ADD_FAILURE() << "still running " << PRAZO.count() << " s after the signal";
            jogo.sinal(SIGKILL);
            jogo.terminou(PRAZO);
        }
        servidor.continuar();
        EXPECT_TRUE(semSegmentos(jogo.id())) << "the window's shared memory outlived the game";
        if (mensagem != 0) {
            EXPECT_TRUE(acabou(mensagem)) << "the message program, and its box, outlived the game";
        }
        EXPECT_TRUE(semJanelas(x)) << "a window outlived the game";
    }
    std::cout << "slowest end after the signal: " << pior.count() << " ms\n";
}

// The message program gets the signal mask the game was started with (none blocked, as the harness starts it),
// not the game's own, which blocks the requests for its signal thread; and a Ctrl+\ in the terminal, which
// reaches the game and the box's program together, leaves no core file from either.
class MensagemTest : public SinaisTest {};

TEST_P(MensagemTest, TheMessageProgramHasTheGamesFirstMaskAndLeavesNoCoreOnAGroupSigquit)
{
    Processo jogo(execucao());
    pid_t mensagem = 0;
    ASSERT_TRUE(chegar(jogo, 0, mensagem)) << "no message: " << jogo.saida();
    std::string mascara;
    std::getline(std::ifstream(pasta / "xmessage.mascara"), mascara);
    EXPECT_EQ(mascara, "0000000000000000");
    kill(mensagem, SIGQUIT);
    jogo.sinal(SIGQUIT);
    ASSERT_TRUE(jogo.terminou(PRAZO));
    // The game may see its box closed before its own signal comes, and end as after an answered message.
    EXPECT_TRUE(comoTerminou(jogo.status()) == "signal 3" || comoTerminou(jogo.status()) == "exit 255")
        << comoTerminou(jogo.status());
    EXPECT_TRUE(acabou(mensagem));
    EXPECT_TRUE(semCore(pasta)) << "a core file in the player's folder";
}

INSTANTIATE_TEST_SUITE_P(Caixa, MensagemTest, ::testing::Values(CasoDeSinal{SIGQUIT, Momento::Mensagem}),
                         [](const ::testing::TestParamInfo<CasoDeSinal> &caso) { return nomeDe(caso.param); });

// Whether `sinal` waits, sent to the process `pid` but not yet taken in by any of its threads.
bool pendente(pid_t pid, int sinal)
{
    std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
    for (std::string linha; std::getline(estado, linha);) {
        if (linha.rfind("ShdPnd:", 0) == 0) {
            return ((std::stoull(linha.substr(7), nullptr, 16) >> (sinal - 1)) & 1U) != 0;
        }
    }
    return false;
}

// Whether every thread of the process `pid` has stopped.
bool parado(pid_t pid)
{
    const fs::path tarefas = "/proc/" + std::to_string(pid) + "/task";
    for (const fs::directory_entry &tarefa : fs::directory_iterator(tarefas)) {
        std::string estado;
        std::getline(std::ifstream(tarefa.path() / "stat"), estado);
        const std::size_t fim = estado.rfind(')');
        if (fim == std::string::npos || estado.compare(fim + 1, 2, " T") != 0) {
            return false;
        }
    }
    return true;
}

struct ParDeSinais {
    int primeiro;
    int segundo;
};

// In the frame loop, where a request leaves the run time to unwind, during which a second one can come.
class DoisSinaisTest : public SinaisTest {
protected:
    std::unique_ptr<Processo> noLaco()
    {
        auto jogo = std::make_unique<Processo>(execucao());
        pid_t nenhuma = 0;
        return chegar(*jogo, 0, nenhuma) ? std::move(jogo) : nullptr;
    }
};

// The game takes its requests in one at a time, each as it comes; the first one it takes in is the one it ends
// by, even when a lower-numbered one follows.
TEST_P(DoisSinaisTest, TheFirstRequestTakenInIsTheOneTheRunEndsBy)
{
    for (const ParDeSinais par : {ParDeSinais{SIGTERM, SIGHUP}, ParDeSinais{SIGQUIT, SIGINT}}) {
        SCOPED_TRACE(std::to_string(par.primeiro) + " then " + std::to_string(par.segundo));
        const std::unique_ptr<Processo> jogo = noLaco();
        ASSERT_NE(jogo, nullptr);
        jogo->sinal(par.primeiro);
        const auto limite = std::chrono::steady_clock::now() + PRAZO;
        while (pendente(jogo->id(), par.primeiro) && std::chrono::steady_clock::now() < limite) {
            std::this_thread::yield();
        }
        jogo->sinal(par.segundo);
        ASSERT_TRUE(jogo->terminou(PRAZO));
        EXPECT_EQ(comoTerminou(jogo->status()), "signal " + std::to_string(par.primeiro));
        EXPECT_TRUE(semSegmentos(jogo->id()));
        EXPECT_TRUE(semJanelas(x));
    }
}

// Two requests that are both waiting when the game's signal thread next runs (here, sent while the game is
// stopped) cannot be told apart by the order they came in, which the system does not keep: the lower-numbered one
// wins, SIGHUP before SIGINT before SIGQUIT before SIGTERM.
TEST_P(DoisSinaisTest, OfTwoRequestsThatComeTogetherTheLowerNumberedWins)
{
    for (const ParDeSinais par : {ParDeSinais{SIGTERM, SIGHUP}, ParDeSinais{SIGQUIT, SIGINT}}) {
        SCOPED_TRACE(std::to_string(par.primeiro) + " with " + std::to_string(par.segundo));
        const std::unique_ptr<Processo> jogo = noLaco();
        ASSERT_NE(jogo, nullptr);
        jogo->sinal(SIGSTOP);
        const auto limite = std::chrono::steady_clock::now() + PRAZO;
        while (!parado(jogo->id()) && std::chrono::steady_clock::now() < limite) {
            std::this_thread::yield();
        }
        jogo->sinal(par.primeiro);
        jogo->sinal(par.segundo);
        jogo->sinal(SIGCONT);
        ASSERT_TRUE(jogo->terminou(PRAZO));
        EXPECT_EQ(comoTerminou(jogo->status()), "signal " + std::to_string(std::min(par.primeiro, par.segundo)));
        EXPECT_TRUE(semSegmentos(jogo->id()));
        EXPECT_TRUE(semJanelas(x));
    }
}

INSTANTIATE_TEST_SUITE_P(Laco, DoisSinaisTest, ::testing::Values(CasoDeSinal{SIGTERM, Momento::Laco}),
                         [](const ::testing::TestParamInfo<CasoDeSinal> &caso) { return nomeDe(caso.param); });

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
        for (const Momento momento :
             {Momento::Inicio, Momento::Carga, Momento::Laco, Momento::Parado, Momento::Mensagem}) {
            todos.push_back(CasoDeSinal{sinal, momento});
        }
    }
    return todos;
}

INSTANTIATE_TEST_SUITE_P(Momentos, SinaisTest, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<CasoDeSinal> &caso) { return nomeDe(caso.param); });

}  // namespace
