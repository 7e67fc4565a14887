// The X server gone at any moment, the one thing this program asks of Xlib itself: the library offers no way to
// learn that its connection was lost. Xlib's own handler for it calls exit() from inside whatever library call
// noticed, with the library's X lock held: the library's shutdown, which exit() then runs, waits for that lock
// for ever or calls through the half-closed window's null pointers. So the process ends here without it.
#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "sistema/memoriaDaJanela.h"
#include "sistema/saidas.h"
#include "sistema/tela.h"

namespace {

void escrever(const char *texto)
{
    static_cast<void>(write(STDERR_FILENO, texto, std::strlen(texto)));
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

}  // namespace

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
