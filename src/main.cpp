// Entry point: starts the game's library and window, then plays the game inside one Principal.
#include <allegro.h>

#include "Principal.h"
#include "inicializacao.h"
#include "sinais.h"

int main()
{
    init();
    {
        const Principal principal;
    }
    repetirSinal();
    return 0;
}
END_OF_MAIN()
