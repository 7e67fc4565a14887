// The game screen's back buffer and its frame loop: test Esc, draw, show, move, clear.
#include "Jogo.h"

#include <allegro.h>

#include <string>

#include "Personagem.h"
#include "falha.h"
#include "sistema/sinais.h"

namespace {

BITMAP *criarBuffer()
{
    BITMAP *novo = create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
    if (novo == nullptr) {
        falhar("Cannot create the " + std::to_string(Jogo::LARGURA) + "x" + std::to_string(Jogo::ALTURA) +
               " back buffer: out of memory, or no colour depth is set.");
    }
    clear_bitmap(novo);
    return novo;
}

}  // namespace

Jogo::Jogo() : buffer(criarBuffer()) {}

Jogo::~Jogo()
{
    destroy_bitmap(buffer);
}

void Jogo::setpersonagem(Personagem *novo)
{
    personagem = novo;
}

BITMAP *Jogo::getbuffer() const
{
    return buffer;
}

void Jogo::Iniciar()
{
    personagem->setbuffer(buffer);
    Tela1();
}

void Jogo::Tela1()
{
    // Unpaced on purpose: no timer, no wait for the display, no sleep. The character moves one step per pass, so
    // its speed is the machine's frame rate.
    entregarSinaisAoLaco();
    while (Quadro()) {
    }
}

bool Jogo::Quadro()
{
    if (key[KEY_ESC] || encerramentoPedido()) {
        return false;
    }
    personagem->Desenha();
    blit(buffer, screen, 0, 0, 0, 0, LARGURA, ALTURA);
    // The frame just shown holds the position from before this move: a held key shows in the next frame.
    personagem->Movimento();
    clear_bitmap(buffer);
    return true;
}
