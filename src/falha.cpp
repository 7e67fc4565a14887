// Start-up failure report: message box outside any graphics mode, then exit.
#include "falha.h"

#include <allegro.h>

#include <cstdlib>

void falhar(const std::string &texto)
{
    // The library's message box must not be shown over an open graphics mode.
    if (gfx_driver != nullptr) {
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    }
    // The text is data, never a format: a file name may hold a '%'.
    allegro_message("%s\n", texto.c_str());
    std::exit(SAIDA_FALHA);
}
