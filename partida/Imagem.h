// Pictures as the tests see them: 8-bit RGB pixels, read from a window, from the game's BMP or composed.
#ifndef IMAGEM_H
#define IMAGEM_H

#include <cstdint>
#include <string>
#include <vector>

struct Cor {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Cor &outra) const { return r == outra.r && g == outra.g && b == outra.b; }
    bool preta() const { return r == 0 && g == 0 && b == 0; }
};

struct Caixa {
    int esquerda = 0;
    int topo = 0;
    int direita = -1;  // inclusive
    int baixo = -1;    // inclusive
    bool vazia() const { return direita < esquerda; }
};

class Imagem {
public:
    Imagem() = default;
    Imagem(int largura, int altura) : l(largura), a(altura), pixels(static_cast<size_t>(largura) * altura) {}

    int largura() const { return l; }
    int altura() const { return a; }
    Cor &em(int x, int y) { return pixels[static_cast<size_t>(y) * l + x]; }
    const Cor &em(int x, int y) const { return pixels[static_cast<size_t>(y) * l + x]; }
    bool operator==(const Imagem &outra) const;

    // The smallest box holding every pixel that is not black.
    Caixa acesa() const;

private:
    int l = 0;
    int a = 0;
    std::vector<Cor> pixels;
};

const Cor MASCARA{255, 0, 255};

// Reads an uncompressed 24-bit BMP, such as the game's picture.
Imagem lerBmp(const std::string &arquivo);

// The game's picture with its mask colour turned black, as it shows on the black screen.
Imagem semMascara(const Imagem &imagem);

// A frame of the given size in the background colour, black unless told otherwise, with the picture's non-mask
// pixels drawn at (x, y), clipped; any int position will do.
Imagem quadroCom(const Imagem &imagem, int x, int y, int largura, int altura, Cor fundo = Cor{});

// The pixels of `obtido` that do not look like `esperado` on a screen of that depth: at 8 bits the palette
// changes the colours, so only black and non-black are told apart; at 16 bits each channel keeps its top bits.
int diferencas(const Imagem &esperado, const Imagem &obtido, int profundidade);

// Writes a PNG, for the tour's pictures and for looking at a failure.
void gravarPng(const Imagem &imagem, const std::string &arquivo);

#endif
