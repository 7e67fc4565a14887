// Entry point: starts Allegro and the 800x600 window, then plays the game inside one Principal.
#include <allegro.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "Jogo.h"
#include "Principal.h"
#include "falha.h"

namespace {

// Used when the library cannot tell the desktop's colour depth.
constexpr int PROFUNDIDADE_PADRAO = 32;

std::string comErro(const char *texto)
{
    return allegro_error[0] != '\0' ? std::string(texto) + ": " + allegro_error : std::string(texto) + ".";
}

extern "C" void aoSinal(int sinal)
{
    Jogo::Encerrar(sinal);
}

// The library's own handler for these signals shuts it down inside the handler, which can abort the process;
// this one only asks the frame loop to stop, so that the run unwinds as after Esc.
void ouvirSinais()
{
    static_cast<void>(std::signal(SIGTERM, aoSinal));
    static_cast<void>(std::signal(SIGINT, aoSinal));
}

// After a run ended by a signal has released everything, the process ends by that same signal, so that whoever
// sent it sees it was obeyed.
void repetirSinal()
{
    const int sinal = Jogo::getsinal();
    if (sinal != 0) {
        allegro_exit();
        static_cast<void>(std::signal(sinal, SIG_DFL));
        static_cast<void>(std::raise(sinal));
    }
}

}  // namespace

void init()
{
    if (allegro_init() != 0) {
        falhar(comErro("Cannot start the Allegro library; is there a display? Under X11, DISPLAY must name a "
                       "running X server"));
    }
    const int profundidade = desktop_color_depth();
    set_color_depth(profundidade != 0 ? profundidade : PROFUNDIDADE_PADRAO);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, Jogo::LARGURA, Jogo::ALTURA, 0, 0) != 0) {
        falhar(comErro("Cannot open the 800x600 window"));
    }
    // The game runs without timer and mouse, so their results are not examined; without a keyboard Esc could
    // never end it. No close-button callback is set on purpose: the library then ignores requests to close the
    // window, and Esc is the one way out.
    install_timer();
    if (install_keyboard() != 0) {
        falhar(comErro("Cannot install the keyboard"));
    }
    install_mouse();
    ouvirSinais();
}

int main()
{
    init();
    {
        const Principal principal;
    }
    repetirSinal();
    return 0;
}
END_OF_MAIN()
