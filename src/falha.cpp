// Start-up failure report: message box outside any graphics mode, then exit.
#include "falha.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "sistema/sinais.h"

void falhar(const std::string &texto)
{
    // The library's message box must not be shown over an open graphics mode. Closing the window waits for the
    // window system, which may not answer: then the text goes to standard error, and the run ends all the same.
    if (gfx_driver != nullptr) {
        limitarOFim(SAIDA_FALHA, texto.c_str());
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
        tirarOLimite();
    }
    // The text is data, never a format: a file name may hold a '%'.
    allegro_message("%s\n", texto.c_str());
    // Where the box could not be shown the text went to standard output; it is written out before the library's
    // shutdown, which may find the display gone and end the process without flushing it.
    static_cast<void>(std::fflush(stdout));
    limitarOFim(SAIDA_FALHA);
    std::exit(SAIDA_FALHA);
}
