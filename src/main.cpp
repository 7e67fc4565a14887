// Entry point: takes over the termination requests, starts the game's library and window, then plays the game
// inside one Principal. A shortage that the C++ library reports by an exception is a start-up failure like any
// other.
#include <allegro.h>

#include <new>
#include <string>
#include <system_error>

#include "Principal.h"
#include "falha.h"
#include "inicializacao.h"
#include "sistema/sinais.h"

int main()
try {
    ouvirSinais();
    init();
    {
        const Principal principal;
    }
    repetirSinal();
    return 0;
} catch (const std::bad_alloc &) {
    falhar("Not enough memory to start the game.");
} catch (const std::system_error &erro) {
    // Only a thread is started this way, and the system refuses one for want of memory or of threads.
    falhar(std::string("Not enough memory or threads to start the game: ") + erro.what() + ".");
}
END_OF_MAIN()
