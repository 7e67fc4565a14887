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

#include "sistema/memoriaDaJanela.h"
#include "sistema/sinais.h"
#include "sistema/sinais_so.h"

namespace {

constexpr std::array<int, 4> SINAIS{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The one bound on an end that waits for the window system: for a teardown, once the run is ending, and for a
// request that waits for a held library call. A healthy one takes a few milliseconds.
constexpr std::chrono::milliseconds PRAZO_DO_FIM{500};
constexpr const char *SEM_RESPOSTA = "The window system did not answer: the game ended without waiting for it.";

// The library call that a request must not cut short, while it runs.
std::atomic<Retido> retido{Retido::Nada};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// The signal mask the game was started with, and its process id, for its child.
sigset_t mascaraInicial;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
pid_t jogo = 0;           // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// The limit on the end, while it runs: the signal the process is to end by, else the exit status, what to say
// first, and why it ended. Written before the timer starts, read once it has run out.
std::atomic<bool> fimLimitado{false};            // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> sinalDoFim{0};                  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<int> saidaDoFim{0};                  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<const char *> avisoDoFim{nullptr};   // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<const char *> motivoDoFim{nullptr};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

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

void escrever(const char *texto)
{
    // Nothing more can be done where standard error is gone: the process is ending anyway.
    [[maybe_unused]] const ssize_t escritos = write(STDERR_FILENO, texto, std::strlen(texto));
}

// Whether the library's start has put its own handlers in, SIGQUIT's the last of them.
bool tratadoresDaBibliotecaPostos()
{
    struct sigaction atual{};
    sigaction(SIGQUIT, nullptr, &atual);
    return atual.sa_handler != SIG_DFL && atual.sa_handler != SIG_IGN;  // NOLINT(*-pro-type-union-access)
}

// While the library starts, a request must not end the process between the moment it resets a signal to its
// default action and the moment it raises it: the library's start could put its own handler in between, which
// would then run, shut the half-started library down and crash. The library puts them in first of all, before it
// connects to the server, so a request waits for that, a moment. While the library opens the window, the shared
// memory it makes is not yet handed over, and the request waits for the call to end. Neither wait outlasts the one
// bound: a server that stops answering must not keep the process alive. The window's memory is handed over
// before the process ends, whatever the library was doing.
void esperarABiblioteca()
{
    const auto limite = std::chrono::steady_clock::now() + PRAZO_DO_FIM;
    const auto esperando = [] {
        const Retido agora = retido.load();
        return agora == Retido::Janela || (agora == Retido::Inicio && !tratadoresDaBibliotecaPostos());
    };
    while (esperando()) {
        if (std::chrono::steady_clock::now() >= limite) {
            escrever(SEM_RESPOSTA);
            escrever("\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    entregarMemoriaDaJanela();
}

void limitar(int sinal, int saida, const char *aviso, const char *motivo, std::chrono::milliseconds prazoDoFim)
{
    bool livre = false;
    if (!fimLimitado.compare_exchange_strong(livre, true)) {
        return;
    }
    sinalDoFim.store(sinal);
    saidaDoFim.store(saida);
    avisoDoFim.store(aviso);
    motivoDoFim.store(motivo);
    const auto microssegundos = std::chrono::duration_cast<std::chrono::microseconds>(prazoDoFim).count();
    itimerval prazo{};
    prazo.it_value.tv_sec = static_cast<time_t>(microssegundos / 1000000);
    prazo.it_value.tv_usec = static_cast<suseconds_t>(microssegundos % 1000000);
    setitimer(ITIMER_REAL, &prazo, nullptr);
}

// The limit ran out: the run waits for a window system that does not answer. The window's memory, should the
// window be opening, is handed over first.
[[noreturn]] void acabarSemResposta()
{
    entregarMemoriaDaJanela();
    for (const char *texto : {avisoDoFim.load(), motivoDoFim.load()}) {
        if (texto != nullptr) {
            escrever(texto);
            escrever("\n");
        }
    }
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
        limitar(sinal, 0, nullptr, SEM_RESPOSTA, PRAZO_DO_FIM);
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
    // Before the library's message program is ever started.
    struct sigaction padrao{};
    padrao.sa_handler = SIG_DFL;  // NOLINT(cppcoreguidelines-pro-type-union-access)
    sigaction(SIGCHLD, &padrao, nullptr);
    // Blocked before the library starts its threads, which inherit the mask.
    const sigset_t todos = conjuntoDe(false);
    const sigset_t ouvidos = conjuntoDe(true);
    pthread_sigmask(SIG_BLOCK, &todos, &mascaraInicial);
    jogo = getpid();
    pthread_atfork(nullptr, nullptr, noFilho);
    std::thread(vigiar, ouvidos).detach();
}

void reterSinais(Retido chamada)
{
    retido.store(chamada);
}

void liberarSinais()
{
    retido.store(Retido::Nada);
}

void limitarOFim(int saida, const char *aviso)
{
    limitar(0, saida, aviso, SEM_RESPOSTA, PRAZO_DO_FIM);
}

void limitarAEspera(std::chrono::milliseconds prazo, int saida, const char *motivo)
{
    limitar(0, saida, nullptr, motivo, prazo);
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
