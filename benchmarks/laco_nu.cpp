// A bare loop of the game's library calls, with the same start-up: the floor the real game's frame rate and
// allocations are compared with, under the same X server.
#include <allegro.h>

#include "Jogo.h"
#include "Personagem.h"

int main()
{
    if (allegro_init() != 0) {
        return 1;
    }
    const int profundidade = desktop_color_depth();
    set_color_depth(profundidade != 0 ? profundidade : 32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, Jogo::LARGURA, Jogo::ALTURA, 0, 0) != 0) {
        return 1;
    }
    install_timer();
    install_keyboard();
    install_mouse();
    BITMAP *buffer = create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
    clear_bitmap(buffer);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    BITMAP *imagem = load_bitmap(Personagem::ARQUIVO, nullptr);
    int x = Personagem::X_INICIAL;
    int y = Personagem::Y_INICIAL;
    while (!key[KEY_ESC]) {
        draw_sprite(buffer, imagem, x, y);
        blit(buffer, screen, 0, 0, 0, 0, Jogo::LARGURA, Jogo::ALTURA);
        // Tested as the game tests them: a held key's entry is -1, not 1, so a difference of two moves the wrong way.
        if (key[KEY_UP]) {
            --y;
        }
        if (key[KEY_DOWN]) {
            ++y;
        }
        if (key[KEY_RIGHT]) {
            ++x;
        }
        if (key[KEY_LEFT]) {
            --x;
        }
        clear_bitmap(buffer);
    }
    destroy_bitmap(imagem);
    destroy_bitmap(buffer);
    return 0;
}
END_OF_MAIN()
