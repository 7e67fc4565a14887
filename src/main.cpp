// Entry point: mends the standard descriptors, takes over the termination requests, starts the game's library and
// window, then plays the game inside one Principal. A shortage that the C++ library reports by an exception is a
// start-up failure like any other.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

#include "Principal.h"
#include "falha.h"
#include "inicializacao.h"
#include "sistema/heranca.h"
#include "sistema/sinais.h"

int main()
try {
    if (!abrirDescritoresPadrao()) {
        falharAo("open the null device for a closed standard descriptor");
    }
    usarUmSoHeap();
    ouvirSinais();
    init();
    {
        const Principal principal;
    }
    repetirSinal();
    // Esc: the library's shutdown, which exit() runs, has its moment too.
    limitarOFim(EXIT_SUCCESS);
    return EXIT_SUCCESS;
} catch (const std::bad_alloc &) {
    falhar("Not enough memory to start the game.");
} catch (const std::system_error &erro) {
    // Only a thread is started this way, and the system refuses one for want of memory or of processes.
    errno = erro.code().value();
    falharAo("start the game's signal thread");
}
END_OF_MAIN()
