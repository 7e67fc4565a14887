// The application object: links the character to the game screen and runs it.
#include "Principal.h"

#include <new>
#include <string>

#include "falha.h"

Principal::Principal()
try {
    Executar();
} catch (const std::bad_alloc &) {
    // Reading and rewriting the picture are the only allocations of any size here: the back buffer's failure is
    // reported by the library, and the frame loop allocates nothing.
    falhar(std::string("Not enough memory to load the picture \"") + Personagem::ARQUIVO + "\".");
}

void Principal::Executar()
{
    jogo.setpersonagem(&personagem);
    jogo.Iniciar();
}
