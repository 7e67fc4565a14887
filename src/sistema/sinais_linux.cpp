// Termination requests on Linux: the four signals are blocked in every thread, so that neither the library's own
// handlers (which can abort the process or hang in it) nor any code that is unsafe in a handler ever runs for
// them; one thread of ours takes them with sigwait and decides, in ordinary code, what each one does. The limit on
// the end is a timer whose SIGALRM that same thread takes: it ends the process while other threads may hold any
// lock (the library's, Xlib's, the heap's, stdio's), so it calls nothing but the system (write, _exit, raise).
// Linux's own call serves the message program (prctl).
#include <allegro.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "sistema/sinais.h"
#include "sistema/sinais_so.h"

namespace {

constexpr std::array<int, 4> SINAIS{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// How long a request waits for a held library call to end before it ends the process anyway.
constexpr std::chrono::seconds ESPERA_PELA_BIBLIOTECA{1};

// How long a teardown may take, once the run is ending, before the process ends without it; a healthy one takes a
// few milliseconds.
constexpr std::chrono::milliseconds PRAZO_DO_FIM{500};

// True while a library call that a request must not cut short runs.
std::atomic<bool> retidos{false};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// The signal mask the game was started with, and its process id, for its child.
sigset_t mascaraInicial;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
pid_t jogo = 0;           // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// The limit on the end, while it runs: the signal the process is to end by, else the exit status, and what to say
// first. Written before the timer starts, read once it has run out.
std::atomic<bool> fimLimitado{false};           // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> sinalDoFim{0};                 // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> saidaDoFim{0};                 // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<const char *> avisoDoFim{nullptr};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The four signals, or those of them the game was not started with ignored, and the limit's timer.
sigset_t conjuntoDe(bool soOsOuvidos)
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    sigaddset(&conjunto, SIGALRM);
    for (const int sinal : SINAIS) {
        struct sigaction atual{};
        sigaction(sinal, nullptr, &atual);
        if (!soOsOuvidos || atual.sa_handler != SIG_IGN) {  // NOLINT(cppcoreguidelines-pro-type-union-access)
            sigaddset(&conjunto, sinal);
        }
    }
    return conjunto;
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

void escrever(const char *texto)
{
    static_cast<void>(write(STDERR_FILENO, texto, std::strlen(texto)));
}

void limitar(int sinal, int saida, const char *aviso)
{
    bool livre = false;
    if (!fimLimitado.compare_exchange_strong(livre, true)) {
        return;
    }
    sinalDoFim.store(sinal);
    saidaDoFim.store(saida);
    avisoDoFim.store(aviso);
    const auto microssegundos = std::chrono::duration_cast<std::chrono::microseconds>(PRAZO_DO_FIM).count();
    itimerval prazo{};
    prazo.it_value.tv_sec = static_cast<time_t>(microssegundos / 1000000);
    prazo.it_value.tv_usec = static_cast<suseconds_t>(microssegundos % 1000000);
    setitimer(ITIMER_REAL, &prazo, nullptr);
}

// The limit ran out: the teardown waits for a window system that does not answer.
[[noreturn]] void acabarSemResposta()
{
    if (const char *aviso = avisoDoFim.load()) {
        escrever(aviso);
        escrever("\n");
    }
    escrever("The window system did not answer: the game ended without closing its window.\n");
    const int sinal = sinalDoFim.load();
    if (sinal != 0) {
        morrer(sinal);
    }
    _exit(saidaDoFim.load());
}

void vigiar(sigset_t ouvidos)
{
    while (true) {
        int sinal = 0;
        if (sigwait(&ouvidos, &sinal) != 0) {
            continue;
        }
        if (sinal == SIGALRM) {
            // One that the timer sent just before the limit was taken away is late.
            if (fimLimitado.load()) {
                acabarSemResposta();
            }
            continue;
        }
        const int agora = anotarPedido(sinal);
        if (agora != 0) {
            esperarABiblioteca();
            morrer(agora);
        }
        limitar(sinal, 0, nullptr);
    }
}

// The message program's standard error: the null device, so that nothing it says (Xlib's words when the X server
// goes under its box) is mixed with the game's own message there.
void calarOFilho()
{
    const int nulo = open("/dev/null", O_WRONLY);
    if (nulo >= 0) {
        dup2(nulo, STDERR_FILENO);
        close(nulo);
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
    calarOFilho();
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
    std::thread(vigiar, ouvidos).detach();
}

void reterSinais()
{
    retidos.store(true);
}

void liberarSinais()
{
    retidos.store(false);
}

void limitarOFim(int saida, const char *aviso)
{
    limitar(0, saida, aviso);
}

void tirarOLimite()
{
    const itimerval parado{};
    setitimer(ITIMER_REAL, &parado, nullptr);
    fimLimitado.store(false);
}

void encerrarDepoisDoLaco(int sinal)
{
    allegro_exit();
    morrer(sinal);
}
