// One run of the real game on a private X server, seen and driven as a player would.
#ifndef PARTIDA_H
#define PARTIDA_H

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ClienteX.h"
#include "Imagem.h"
#include "Processo.h"
#include "ServidorX.h"

// The repository root, which holds Arquivos, and the built game.
extern const std::string RAIZ;
extern const std::string JOGO;

// How to start the game on `servidor`, from the repository root unless told otherwise.
Execucao execucaoDoJogo(const ServidorX &servidor, std::vector<std::string> argumentos = {},
                        const std::string &pasta = RAIZ);

class Partida {
public:
    // Starts the game, waits for its window, puts the pointer over it (so that keys reach it) and waits for the
    // first frame that shows the picture.
    explicit Partida(const ServidorX &servidor, std::vector<std::string> argumentos = {});
    // The same, for a run started another way, such as under valgrind, or another program's window.
    Partida(const ServidorX &servidor, const Execucao &execucao, const std::string &janela = "jogo");

    ClienteX &cliente() { return *x; }
    Processo &processo() { return *jogo; }
    Window janela() const { return janelaDoJogo; }
    bool aberta() const { return janelaDoJogo != 0; }

    // The picture's top-left corner on a frame, found from its lit pixels even when partly off the screen.
    static std::pair<int, int> posicao(const Imagem &quadro);
    // The same, only where a part of the picture is seen whole, so that it cannot be misread.
    static std::optional<std::pair<int, int>> posicaoExata(const Imagem &quadro);
    // Holds the keys until `quadro` satisfies the condition, then releases them and waits for the picture to stop.
    Imagem segurarAte(const std::vector<unsigned long> &teclas, const std::function<bool(const Imagem &)> &condicao);
    // Taps the keys until `quadro` satisfies the condition, for 45 s at most: slower than holding them, but the
    // picture stops close to where the condition first holds. A tap starts at a millisecond. After one that moved
    // the picture less than 4 pixels it is held twice as long, up to half a second, since a slow build on a busy
    // machine may not see a short one at all, or capture a frame a second; after one that moved it 64 or more, half
    // as long.
    Imagem tocarAte(const std::vector<unsigned long> &teclas, const std::function<bool(const Imagem &)> &condicao);
    // Presses and releases Esc, then waits for the game to end; returns its wait status, or -1 if it did not end.
    int sairComEsc(std::chrono::milliseconds espera = std::chrono::seconds(20));

private:
    std::unique_ptr<ClienteX> x;
    std::unique_ptr<Processo> jogo;
    Window janelaDoJogo = 0;
};

// The game's picture as read from its file.
const Imagem &imagemDoJogo();
// The frame the game must show with the picture's top-left corner at (x, y).
Imagem quadroDoJogo(int x, int y);

#endif
