// Shared fixture of the unit tests: the library runs with no hardware, `screen` is a memory bitmap and `key` is
// written by the test.
#ifndef SEM_TELA_H
#define SEM_TELA_H

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Personagem.h"

// Width and height of every bitmap released since the recorder was last cleared, in order.
std::vector<std::pair<int, int>> &bitmapsLiberados();

// Holds the chosen keys for the duration of a scope.
class Teclas {
public:
    explicit Teclas(std::initializer_list<int> codigos) : Teclas(std::vector<int>(codigos)) {}
    explicit Teclas(const std::vector<int> &codigos)
    {
        soltarTodas();
        for (const int codigo : codigos) {
            key[codigo] = 1;
        }
    }
    ~Teclas() { soltarTodas(); }
    Teclas(const Teclas &) = delete;
    Teclas &operator=(const Teclas &) = delete;

    static void soltarTodas() { std::memset(const_cast<char *>(key), 0, KEY_MAX); }
};

// A memory bitmap standing in for the window, at the given depth, for one test.
class TelaFalsa {
public:
    explicit TelaFalsa(int profundidade)
    {
        set_color_depth(profundidade);
        screen = create_bitmap(800, 600);
        clear_bitmap(screen);
    }
    ~TelaFalsa()
    {
        destroy_bitmap(screen);
        screen = nullptr;
    }
    TelaFalsa(const TelaFalsa &) = delete;
    TelaFalsa &operator=(const TelaFalsa &) = delete;
};

// Loads the game's picture as stored in the file, 24 bits per pixel, without any conversion.
inline BITMAP *imagemOriginal()
{
    set_color_conversion(COLORCONV_NONE);
    BITMAP *imagem = load_bitmap(Personagem::ARQUIVO, nullptr);
    set_color_conversion(COLORCONV_TOTAL);
    return imagem;
}

inline bool ehMascara(BITMAP *original, int px, int py)
{
    return getpixel(original, px, py) == makecol24(255, 0, 255);
}

// The number of pixels of `bitmap` that differ from `modelo`, which has the same size and depth.
inline int pixelsDiferentes(BITMAP *bitmap, BITMAP *modelo)
{
    int diferentes = 0;
    for (int py = 0; py < bitmap->h; ++py) {
        for (int px = 0; px < bitmap->w; ++px) {
            diferentes += getpixel(bitmap, px, py) != getpixel(modelo, px, py) ? 1 : 0;
        }
    }
    return diferentes;
}

inline int pixelsAcesos(BITMAP *bitmap)
{
    int acesos = 0;
    for (int py = 0; py < bitmap->h; ++py) {
        for (int px = 0; px < bitmap->w; ++px) {
            acesos += getpixel(bitmap, px, py) != 0 ? 1 : 0;
        }
    }
    return acesos;
}

#endif
