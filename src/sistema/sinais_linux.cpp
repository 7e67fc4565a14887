// Termination requests on Linux: the four signals are blocked in every thread, so that neither the library's own
// handlers (which can abort the process or hang in it) nor any code that is unsafe in a handler ever runs for
// them; one thread of ours takes them with sigwait and decides, in ordinary code, what each one does. Linux's own
// call serves the message program (prctl).
#include <allegro.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "sistema/sinais.h"
#include "sistema/sinais_so.h"

namespace {

constexpr std::array<int, 4> SINAIS{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// How long a request waits for a held library call to end before it ends the process anyway.
constexpr std::chrono::seconds ESPERA_PELA_BIBLIOTECA{1};

// True while a library call that a request must not cut short runs.
std::atomic<bool> retidos{false};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// The signal mask the game was started with, and its process id, for its child.
sigset_t mascaraInicial;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
pid_t jogo = 0;           // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The four signals, or those of them the game was not started with ignored.
sigset_t conjuntoDe(bool soOsOuvidos)
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (const int sinal : SINAIS) {
        struct sigaction atual{};
        sigaction(sinal, nullptr, &atual);
        if (!soOsOuvidos || atual.sa_handler != SIG_IGN) {  // NOLINT(cppcoreguidelines-pro-type-union-access)
            sigaddset(&conjunto, sinal);
        }
    }
    return conjunto;
}

bool algumEm(const sigset_t &conjunto)
{
    return std::any_of(SINAIS.begin(), SINAIS.end(), [&](int sinal) { return sigismember(&conjunto, sinal) == 1; });
}

// No core file, for a request to quit is no fault.
void semCore()
{
    const rlimit nenhum{0, 0};
    setrlimit(RLIMIT_CORE, &nenhum);
}

// Ends the process by `sinal`, as its default action does, but for SIGQUIT's core file.
[[noreturn]] void morrer(int sinal)
{
    if (sinal == SIGQUIT) {
        semCore();
    }
    struct sigaction padrao{};
    padrao.sa_handler = SIG_DFL;  // NOLINT(cppcoreguidelines-pro-type-union-access)
    sigaction(sinal, &padrao, nullptr);
    sigset_t so;
    sigemptyset(&so);
    sigaddset(&so, sinal);
    pthread_sigmask(SIG_UNBLOCK, &so, nullptr);
    static_cast<void>(raise(sinal));
    _exit(128 + sinal);
}

// While the library starts, a request must not end the process between the moment it resets a signal to its
// default action and the moment it raises it: the library's start could put its own handler in between, which
// would then run, shut the half-started library down and crash. While it opens the window, the shared memory it
// makes is not yet handed over. So the request waits for the call to end, a moment at most: a server that stops
// answering must not keep the process alive.
void esperarABiblioteca()
{
    const auto limite = std::chrono::steady_clock::now() + ESPERA_PELA_BIBLIOTECA;
    while (retidos.load() && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void vigiar(sigset_t ouvidos)
{
    while (true) {
        int sinal = 0;
        if (sigwait(&ouvidos, &sinal) != 0) {
            continue;
        }
        const int agora = anotarPedido(sinal);
        if (agora != 0) {
            esperarABiblioteca();
            morrer(agora);
        }
    }
}

// In the game's one child, the library's message program, before it runs: it gets the signal mask the game
// started with, ends when the game does, however the game ends, and leaves no core file in the player's folder
// (a Ctrl+\ in the terminal reaches the whole group). Only async-signal-safe calls here, setrlimit being a
// bare system call.
extern "C" void noFilho()
{
    pthread_sigmask(SIG_SETMASK, &mascaraInicial, nullptr);
    semCore();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != jogo) {
        _exit(127);
    }
}

}  // namespace

void ouvirSinais()
{
    // Blocked before the library starts its threads, which inherit the mask.
    const sigset_t todos = conjuntoDe(false);
    const sigset_t ouvidos = conjuntoDe(true);
    pthread_sigmask(SIG_BLOCK, &todos, &mascaraInicial);
    jogo = getpid();
    pthread_atfork(nullptr, nullptr, noFilho);
    if (algumEm(ouvidos)) {
        std::thread(vigiar, ouvidos).detach();
    }
}

void reterSinais()
{
    retidos.store(true);
}

void liberarSinais()
{
    retidos.store(false);
}

void encerrarDepoisDoLaco(int sinal)
{
    allegro_exit();
    morrer(sinal);
}
