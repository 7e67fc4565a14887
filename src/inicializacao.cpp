// The game's start-up, in the order the library needs: itself, the colour depth, the window, then the input.
#include "inicializacao.h"

#include <allegro.h>

#include <string>

#include "Jogo.h"
#include "falha.h"
#include "sinais.h"

namespace {

std::string comErro(const std::string &texto)
{
    return allegro_error[0] != '\0' ? texto + ": " + allegro_error : texto + ".";
}

std::string tamanhoDaJanela()
{
    return std::to_string(Jogo::LARGURA) + "x" + std::to_string(Jogo::ALTURA);
}

}  // namespace

void init()
{
    reterSinais();
    const int iniciada = allegro_init();
    liberarSinais();
    if (iniciada != 0) {
        falhar(comErro("Cannot start the Allegro library; is there a display? Under X11, DISPLAY must name a "
                       "running X server"));
    }
    const int profundidade = desktop_color_depth();
    set_color_depth(profundidade != 0 ? profundidade : PROFUNDIDADE_PADRAO);
    reterSinais();
    const int janela = set_gfx_mode(GFX_AUTODETECT_WINDOWED, Jogo::LARGURA, Jogo::ALTURA, 0, 0);
    entregarMemoriaDaJanela();
    liberarSinais();
    if (janela != 0) {
        falhar(comErro("Cannot open the " + tamanhoDaJanela() + " window"));
    }
    // The game runs without timer and mouse, so their results are not examined; without a keyboard Esc could
    // never end it. No close-button callback is set on purpose: the library then ignores requests to close the
    // window, and Esc is the one way out.
    install_timer();
    if (install_keyboard() != 0) {
        falhar(comErro("Cannot install the keyboard"));
    }
    install_mouse();
}
