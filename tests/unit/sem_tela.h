// Shared fixture of the unit tests: the library runs with no hardware, `screen` is a memory bitmap and `key` is
// written by the test. Expected frames are composed from the picture file's own bytes, never with the library's
// drawing.
#ifndef SEM_TELA_H
#define SEM_TELA_H

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "Imagem.h"
#include "Jogo.h"
#include "Personagem.h"
#include "envoltorios.h"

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
        screen = create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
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

// The game's picture, read from its file's bytes (the tests run from the folder that holds Arquivos).
inline const Imagem &imagemDoArquivo()
{
    static const Imagem imagem = lerBmp(Personagem::ARQUIVO);
    return imagem;
}

// The frame that must be seen with the picture's top-left corner at (x, y) on a background of that colour.
inline Imagem quadroEsperado(int x, int y, Cor fundo = Cor{})
{
    return quadroCom(imagemDoArquivo(), x, y, Jogo::LARGURA, Jogo::ALTURA, fundo);
}

// The pixels of `bitmap` that do not hold the colour of `esperado` as the bitmap's depth writes it.
inline int pixelsDiferentes(BITMAP *bitmap, const Imagem &esperado)
{
    if (bitmap->w != esperado.largura() || bitmap->h != esperado.altura()) {
        return esperado.largura() * esperado.altura();
    }
    const int profundidade = bitmap_color_depth(bitmap);
    int diferentes = 0;
    for (int py = 0; py < bitmap->h; ++py) {
        for (int px = 0; px < bitmap->w; ++px) {
            const Cor &cor = esperado.em(px, py);
            diferentes += getpixel(bitmap, px, py) != makecol_depth(profundidade, cor.r, cor.g, cor.b) ? 1 : 0;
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
