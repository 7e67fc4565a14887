// Windows programs under Wine on a private X server: a Wine prefix of the caller's own, prepared once, and runs in
// it that show no Mono or Gecko prompt, write nothing outside the prefix and draw through GDI rather than OpenGL;
// their windows left to the server's window manager, or, where it has none, unmanaged.
#ifndef WINE_H
#define WINE_H

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Processo.h"
#include "ServidorX.h"

// Whether a window manager runs on the X server. Wine hands a managed window over to it, and when such a window
// goes waits up to 2 s for the window manager to see it go: without one, every run would end 2 s late.
enum class Gerente { Nenhum, Presente };

class Wine {
public:
    // The 64-bit prefix at `pasta`, made the first time (a few seconds), with Direct3D on Wine's GDI renderer:
    // under Xvfb that draws several times faster than the default OpenGL one. Its windows are managed only where
    // `gerente` says a window manager runs, so a prefix serves one of the two.
    Wine(const ServidorX &servidorX, std::string pasta, Gerente gerente);
    // Ends every process of the prefix, its wineserver included.
    ~Wine();
    Wine(const Wine &) = delete;
    Wine &operator=(const Wine &) = delete;

    // Whether the build found Wine's loader and its server.
    static bool instalado();

    // How to run the Windows program `exe` from the folder `pasta`, with WINEDEBUG set to `depuracao`.
    Execucao execucao(const std::string &exe, const std::string &pasta, const std::string &depuracao = "-all") const;
    // Waits up to `espera` for every process of the prefix to end, which the wineserver does once no program of
    // the user's is left; true if they all have.
    bool esperarFim(std::chrono::milliseconds espera) const;

private:
    std::map<std::string, std::optional<std::string>> ambiente(const std::string &depuracao) const;
    bool preparado() const;
    void removerPastaDoServidor() const;
    // Runs one of Wine's own commands in the prefix and waits for it.
    void executar(const std::vector<std::string> &comando) const;

    const ServidorX &servidor;
    std::string prefixo;
    std::string gerenciadas;
    std::string wine;
    std::string wineserver;
};

#endif
