// Termination requests: the handler only asks the frame loop to stop; the signal is raised again after teardown.
#include "sinais.h"

#include <allegro.h>

#include <csignal>

#include "Jogo.h"

namespace {

extern "C" void aoSinal(int sinal)
{
    Jogo::Encerrar(sinal);
}

}  // namespace

// The library's own handler for these signals shuts it down inside the handler, which can abort the process;
// this one only asks the frame loop to stop, so that the run unwinds as after Esc.
void ouvirSinais()
{
    static_cast<void>(std::signal(SIGTERM, aoSinal));
    static_cast<void>(std::signal(SIGINT, aoSinal));
}

// Whoever sent the signal sees that it was obeyed.
void repetirSinal()
{
    const int sinal = Jogo::getsinal();
    if (sinal != 0) {
        allegro_exit();
        static_cast<void>(std::signal(sinal, SIG_DFL));
        static_cast<void>(std::raise(sinal));
    }
}
