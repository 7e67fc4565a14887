// The application object: its construction plays the whole game, its destruction releases it.
#ifndef PRINCIPAL_H
#define PRINCIPAL_H

#include "Jogo.h"
#include "Personagem.h"

class Principal {
public:
    // Builds the game screen and the character, then plays until Esc; create it only after init().
    Principal();

    void Executar();

private:
    // Declared in this order so that the character, and its picture, is released before the back buffer.
    Jogo jogo;
    Personagem personagem;
};

#endif
