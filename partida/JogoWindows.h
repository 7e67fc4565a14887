// The Windows build as scripts/windows packs it, unpacked on its own into a new temporary folder whose name holds a
// space and a non-ASCII letter, as a player's folder may be named; the folder goes, with all in it, on destruction.
#ifndef JOGO_WINDOWS_H
#define JOGO_WINDOWS_H

#include <filesystem>
#include <string>

#include "PastaTemporaria.h"

// The zip that scripts/windows makes, the paced test build it makes beside it, and the Wine prefixes of this build
// tree: for a server without a window manager, and for one with.
extern const std::string ZIP_WINDOWS;
extern const std::string COMPASSADO_WINDOWS;
extern const std::string PREFIXO_WINE;
extern const std::string PREFIXO_WINE_GERENCIADO;

class JogoWindows {
public:
    // Throws when the zip cannot be unpacked.
    JogoWindows();

    // The folder, which holds jogo.exe with Arquivos beside it: the game is started from there.
    const std::filesystem::path &pasta() const { return temporaria.caminho(); }
    // Puts the paced test build beside jogo.exe, where it finds the same picture, and returns its name there;
    // throws when scripts/windows has not made it.
    std::string compassado() const;

private:
    PastaTemporaria temporaria;
};

#endif
