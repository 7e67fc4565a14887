// A bare loop of the game's library calls, with the same start-up: the floor the real game's frame rate and
// allocations are compared with, under the same X server.
#include <allegro.h>

int main()
{
    if (allegro_init() != 0) {
        return 1;
    }
    const int profundidade = desktop_color_depth();
    set_color_depth(profundidade != 0 ? profundidade : 32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) {
        return 1;
    }
    install_timer();
    install_keyboard();
    install_mouse();
    BITMAP *buffer = create_bitmap(800, 600);
    clear_bitmap(buffer);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    BITMAP *imagem = load_bitmap("Arquivos/Imagens/Objeto1.bmp", nullptr);
    int x = 350;
    int y = 250;
    while (!key[KEY_ESC]) {
        draw_sprite(buffer, imagem, x, y);
        blit(buffer, screen, 0, 0, 0, 0, 800, 600);
        x += key[KEY_RIGHT] - key[KEY_LEFT];
        y += key[KEY_DOWN] - key[KEY_UP];
        clear_bitmap(buffer);
    }
    destroy_bitmap(imagem);
    destroy_bitmap(buffer);
    return 0;
}
END_OF_MAIN()
