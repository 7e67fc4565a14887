// Entry point: takes over the termination requests, starts the game's library and window, then plays the game
// inside one Principal.
#include <allegro.h>

#include "Principal.h"
#include "inicializacao.h"
#include "sinais.h"

int main()
{
    ouvirSinais();
    init();
    {
        const Principal principal;
    }
    repetirSinal();
    return 0;
}
END_OF_MAIN()
