// The character's picture, its arrow-key movement and its masked drawing.
#include "Personagem.h"

#include <allegro.h>

#include <algorithm>
#include <climits>
#include <string>

#include "falha.h"
#include "imagem/cargaBmp.h"

namespace {

// Coordinates are not clamped to the screen, only kept inside int: a key held for 2^31 frames must not overflow.
int deslocado(int posicao, long long passo)
{
    return static_cast<int>(
        std::clamp(posicao + passo, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

BITMAP *carregar(const char *arquivo)
{
    // Every conversion to the screen's depth stays allowed; keeping transparency makes the pink background become
    // the mask colour at 8 bits too, instead of its nearest palette entry.
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    std::string problema;
    BITMAP *imagem = carregarBmp(arquivo, problema);
    if (imagem == nullptr) {
        falhar(std::string("Cannot load the picture \"") + arquivo + "\": " + problema +
               ". The game reads it from the folder it is started in, which must hold Arquivos.");
    }
    return imagem;
}

}  // namespace

Personagem::Personagem() : img(carregar(ARQUIVO)) {}

Personagem::~Personagem()
{
    destroy_bitmap(img);
}

void Personagem::Movimento()
{
    // Each key is read once at its own test; opposite keys cancel and perpendicular ones move diagonally.
    if (key[KEY_UP]) {
        y = deslocado(y, -static_cast<long long>(vy));
    }
    if (key[KEY_DOWN]) {
        y = deslocado(y, vy);
    }
    if (key[KEY_RIGHT]) {
        x = deslocado(x, vx);
    }
    if (key[KEY_LEFT]) {
        x = deslocado(x, -static_cast<long long>(vx));
    }
}

void Personagem::Desenha()
{
    // Nothing to draw when the picture lies wholly outside the buffer; skipping it also keeps the library's own
    // clipping arithmetic (x + width) away from the int limits.
    const long long direita = static_cast<long long>(x) + img->w;
    const long long baixo = static_cast<long long>(y) + img->h;
    if (direita <= 0 || baixo <= 0 || x >= buffer->w || y >= buffer->h) {
        return;
    }
    draw_sprite(buffer, img, x, y);
}

void Personagem::setimg(BITMAP *novo)
{
    img = novo;
}

BITMAP *Personagem::getimg() const
{
    return img;
}

void Personagem::setbuffer(BITMAP *novo)
{
    buffer = novo;
}

void Personagem::setx(int valor)
{
    x = valor;
}

int Personagem::getx() const
{
    return x;
}

void Personagem::sety(int valor)
{
    y = valor;
}

int Personagem::gety() const
{
    return y;
}

void Personagem::seth(int valor)
{
    h = valor;
}

int Personagem::geth() const
{
    return h;
}

void Personagem::setl(int valor)
{
    l = valor;
}

int Personagem::getl() const
{
    return l;
}

void Personagem::setvx(int valor)
{
    vx = valor;
}

int Personagem::getvx() const
{
    return vx;
}

void Personagem::setvy(int valor)
{
    vy = valor;
}

int Personagem::getvy() const
{
    return vy;
}
