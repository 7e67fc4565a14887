// Termination requests against the real frame loop and the real hand-off to it, on memory bitmaps: a request that
// comes in the middle of a pass ends the loop before the next one, and the run then ends by that signal. And the
// game's child, the library's message program, starts with the signal mask the game itself started with.
#include <allegro.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Principal.h"
#include "envoltorios.h"
#include "sem_tela.h"
#include "sistema/sinais.h"

namespace {

// The pass whose copy to the screen sends the request, and how many passes began after it.
constexpr int QUADRO_DO_PEDIDO = 3;
int quadros = 0;           // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
int quadrosDepois = 0;     // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
GFX_VTABLE telaComPedido;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
void (*copiar)(BITMAP *, BITMAP *, int, int, int, int, int,
               int) = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The screen's own copy, which in one pass also makes the request and waits until the game has taken it in, so
// that the request lands inside that pass.
void copiarComPedido(BITMAP *origem, BITMAP *destino, int ox, int oy, int dx, int dy, int largura, int altura)
{
    copiar(origem, destino, ox, oy, dx, dy, largura, altura);
    ++quadros;
    if (quadros > QUADRO_DO_PEDIDO) {
        ++quadrosDepois;
    } else if (quadros == QUADRO_DO_PEDIDO) {
        kill(getpid(), SIGTERM);
        while (!encerramentoPedido()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// A whole run as the game plays it, the hand-off to the loop left to the game; any end but SIGTERM after the
// teardown, with no pass after the one the request came in, is a failure.
void jogarComPedidoNumQuadro()
{
    alarm(20);  // a loop that never sees the request ends by SIGALRM instead of hanging the test
    ouvirSinais();
    const TelaFalsa tela(32);
    telaComPedido = *screen->vtable;
    copiar = telaComPedido.blit_to_self;
    telaComPedido.blit_to_self = copiarComPedido;
    screen->vtable = &telaComPedido;
    {
        const Principal principal;
    }
    std::fprintf(stderr, "unwound, %d passes after the request\n", quadrosDepois);
    repetirSinal();
    std::_Exit(2);
}

TEST(PedidoNumQuadroTest, ARequestInsideAPassEndsTheLoopBeforeTheNextThenTheProcessByThatSignal)
{
    EXPECT_EXIT(jogarComPedidoNumQuadro(), ::testing::KilledBySignal(SIGTERM), "unwound, 0 passes after the request");
}

// Started with SIGUSR1 blocked, the game forks as the library does for its message box: the child must have exactly
// that blocked, none of the requests the game blocks for its own signal thread, and no core file allowed.
void forkarComoABiblioteca()
{
    sigset_t inicial;
    sigemptyset(&inicial);
    sigaddset(&inicial, SIGUSR1);
    pthread_sigmask(SIG_SETMASK, &inicial, nullptr);
    ouvirSinais();
    const pid_t filho = fork();
    if (filho == 0) {
        sigset_t mascara;
        pthread_sigmask(SIG_SETMASK, nullptr, &mascara);
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const bool certo = sigismember(&mascara, SIGUSR1) == 1 && sigismember(&mascara, SIGTERM) == 0 &&
                           sigismember(&mascara, SIGQUIT) == 0 && core.rlim_cur == 0;
        _exit(certo ? 0 : 1);
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    std::_Exit(WIFEXITED(estado) ? WEXITSTATUS(estado) : 2);
}

TEST(FilhoDoJogoTest, StartsWithTheMaskTheGameStartedWithAndNoCoreFile)
{
    EXPECT_EXIT(forkarComoABiblioteca(), ::testing::ExitedWithCode(0), "");
}

// A request that comes once the loop has handed the requests back, in the teardown after Esc with the end's limit
// set as main sets it: it ends the process by that signal at once, not by the limit later and with its words.
[[noreturn]] void pedirNoFim()
{
    ouvirSinais();
    entregarSinaisAoLaco();
    repetirSinal();
    limitarOFim(EXIT_SUCCESS);
    kill(getpid(), SIGTERM);
    while (true) {
        pause();
    }
}

TEST(PedidoNoFimTest, ARequestInTheTeardownEndsTheProcessByThatSignalAtOnce)
{
    EXPECT_EXIT(pedirNoFim(), ::testing::KilledBySignal(SIGTERM), "^$");
}

// The end's limit is half a second, a wait's the time it names, to the microsecond; while one is on, another is
// not taken; and taking it off sets the timer to nothing. Read off what the timer is given, not off the clock.
TEST(LimiteDoFimTest, IsHalfASecondAWaitIsItsOwnTimeAndTheFirstHoldsUntilTakenOff)
{
    anotarPrazos();
    limitarOFim(EXIT_SUCCESS);
    EXPECT_EQ(prazoAnotado(), 500000);
    limitarAEspera(std::chrono::milliseconds{5250}, EXIT_FAILURE, "a wait");
    EXPECT_EQ(prazoAnotado(), 500000);
    tirarOLimite();
    EXPECT_EQ(prazoAnotado(), 0);
    limitarAEspera(std::chrono::milliseconds{5250}, EXIT_FAILURE, "a wait");
    EXPECT_EQ(prazoAnotado(), 5250000);
    tirarOLimite();
    limitarAEspera(std::chrono::seconds{5}, EXIT_FAILURE, "a wait of whole seconds");
    EXPECT_EQ(prazoAnotado(), 5000000);
    tirarOLimite();
}

}  // namespace
