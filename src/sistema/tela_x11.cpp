// What this program asks of Xlib itself, where the library's X11 driver falls short: the X server gone at any
// moment, which the library offers no way to learn (Xlib's own handler calls exit() from inside whatever library
// call noticed, with the library's X lock held: the library's shutdown, which exit() then runs, waits for that lock
// for ever or calls through the half-closed window's null pointers, so the process ends here without it); and the
// changes of the keyboard map, which the library reads one by one, however many are waiting.
#include <allegro.h>
#include <pthread.h>
#include <unistd.h>
#include <xalleg.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "sistema/memoriaDaJanela.h"
#include "sistema/saidas.h"
#include "sistema/sinais.h"
#include "sistema/tela.h"

namespace {

// How long the library's start may wait for the X server, which answers a healthy one in milliseconds: its slowest
// start seen, under valgrind on two loaded cores, took less than 1 s.
constexpr std::chrono::seconds ESPERA_PELA_TELA{5};

void escrever(const char *texto)
{
    // Nothing more can be done where standard error is gone: the process is ending anyway.
    [[maybe_unused]] const ssize_t escritos = write(STDERR_FILENO, texto, std::strlen(texto));
}

// Runs on whichever thread's library call met the closed connection, the other threads still running: nothing
// here waits for a lock that the library or another thread may hold. Xlib also closes the connection when it
// cannot allocate what the connection needs, and leaves the reason in errno, as its own handler reads it: that is
// a shortage like any other, and says so.
int aoPerderOServidor(Display *tela)
{
    const bool semMemoria = errno == ENOMEM;
    // The window's shared memory may not be handed over yet if the server went while the window was opening.
    entregarMemoriaDaJanela();
    if (semMemoria) {
        escrever("Not enough memory to keep the connection to the X server ");
        escrever(DisplayString(tela));
        escrever(".\n");
        _exit(SAIDA_FALHA);
    }
    escrever("The connection to the X server ");
    escrever(DisplayString(tela));
    escrever(" was lost: the game cannot go on.\n");
    _exit(SAIDA_SEM_TELA);
}

Bool mudancaDoMapa(Display * /*tela*/, XEvent *evento, XPointer /*nada*/)
{
    return evento->type == MappingNotify ? True : False;
}

// The library's input handler, with the X lock held, every 10 ms. The library reads at most 50 events a time, and
// reads the whole keyboard map again for each change of it, two round trips to the server: on a loaded machine
// with the map changing fast (`xmodmap` in a loop) it falls behind, and the events waiting in Xlib's queue grew
// by 1,600 a second, 250 KiB of memory, without end, until Xlib could allocate no more and the library used the
// null map it got. So every change waiting is taken out of the queue first, and the library reads the map once
// for all of them; the changes of the modifiers and of the pointer's buttons, which it ignores, go with them.
void lerAsEntradas()
{
    Display *tela = _xwin.display;
    if (tela != nullptr) {
        XEvent evento;
        XEvent doTeclado;
        bool mudouOTeclado = false;
        while (XCheckIfEvent(tela, &evento, mudancaDoMapa, nullptr) == True) {
            if (evento.xmapping.request == MappingKeyboard) {  // NOLINT(cppcoreguidelines-pro-type-union-access)
                doTeclado = evento;
                mudouOTeclado = true;
            }
        }
        if (mudouOTeclado) {
            XPutBackEvent(tela, &doTeclado);
        }
    }
    _xwin_private_handle_input();
}

}  // namespace

void limitarAEsperaPelaTela()
{
    // Kept for the whole run: the limit reads it when it runs out.
    static const std::string motivo = "The X server " + std::string(XDisplayName(nullptr)) + " did not answer in " +
                                      std::to_string(ESPERA_PELA_TELA.count()) + " s: the game cannot start.";
    limitarAEspera(ESPERA_PELA_TELA, SAIDA_FALHA, motivo.c_str());
}

void lerCadaMudancaDoTecladoUmaVez()
{
    _xwin_input_handler = lerAsEntradas;
}

void encerrarAoPerderATela()
{
    // A write to a server that has gone would otherwise end the process by SIGPIPE, silently, before Xlib sees the
    // error. Blocked here, before the library starts its threads, which inherit the mask; the message program gets
    // the game's first mask back.
    sigset_t canoQuebrado;
    sigemptyset(&canoQuebrado);
    sigaddset(&canoQuebrado, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &canoQuebrado, nullptr);
    XSetIOErrorHandler(aoPerderOServidor);
}
