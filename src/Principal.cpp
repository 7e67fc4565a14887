// The application object: links the character to the game screen and runs it.
#include "Principal.h"

Principal::Principal()
{
    Executar();
}

void Principal::Executar()
{
    jogo.setpersonagem(&personagem);
    jogo.Iniciar();
}
