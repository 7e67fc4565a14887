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
#include "Compasso.h"
#include "Imagem.h"
#include "Processo.h"
#include "ServidorX.h"

// The repository root, which holds Arquivos, and the built game.
extern const std::string RAIZ;
extern const std::string JOGO;

// How to start the game on `servidor`, from the repository root unless told otherwise.
Execucao execucaoDoJogo(const ServidorX &servidor, std::vector<std::string> argumentos = {},
                        const std::string &pasta = RAIZ);

// Whether the harness sets the game's pace: paced, the game stops after its first frame and shows only the frames
// the test grants; unpaced, it runs as a player's does, thousands of frames a second.
enum class Ritmo { Compassado, Livre };

class Partida {
public:
    // Starts the game paced, waits for its window, puts the pointer over it (so that keys reach it) and waits for
    // its first frame, which it then shows until the test grants more.
    explicit Partida(const ServidorX &servidor, std::vector<std::string> argumentos = {});
    // The same, for a run started another way, such as under valgrind, or another program's window; paced only
    // when asked, since the pace needs the game's own library.
    Partida(const ServidorX &servidor, Execucao execucao, const std::string &janela = "jogo",
            Ritmo ritmo = Ritmo::Livre);

    ClienteX &cliente() { return *x; }
    Processo &processo() { return *jogo; }
    Window janela() const { return janelaDoJogo; }
    bool aberta() const { return janelaDoJogo != 0; }

    // Paced: lets the game show `quantos` more frames, each moved by the keys the game sees, and returns the last,
    // read while the game waits on it; empty if the game did not show them all.
    std::optional<Imagem> passos(unsigned long quantos);
    // The frame the paced game shows and waits on.
    Imagem quadro();
    // The number of that frame, counted from 1.
    unsigned long numeroDoQuadro() const { return compasso.quadro(); }
    // Presses or releases the keys and waits until the paced game sees them so, for 20 s at most: false if it never
    // did. Between two frames the game sees every key it is given.
    bool pressionar(const std::vector<unsigned long> &teclas);
    bool soltarTeclas(const std::vector<unsigned long> &teclas);
    // The keys, as X keysyms among the arrows and Esc, that the paced game sees held now.
    std::vector<unsigned long> teclasVistas();
    // Lets the game run unpaced from now on, as a player's does.
    void soltar();

    // The picture's top-left corner on a frame, found from its lit pixels even when partly off the screen.
    static std::pair<int, int> posicao(const Imagem &quadro);
    // The same, only where a part of the picture is seen whole, so that it cannot be misread.
    static std::optional<std::pair<int, int>> posicaoExata(const Imagem &quadro);
    // Presses Esc (paced: until the game sees it, then one pass more), releases it, then waits for the game to end;
    // returns its wait status, or -1 if it did not end.
    int sairComEsc(std::chrono::milliseconds espera = std::chrono::seconds(20));

private:
    bool esperarTeclas(const std::vector<unsigned long> &teclas, bool seguradas);

    Compasso compasso;
    std::unique_ptr<ClienteX> x;
    std::unique_ptr<Processo> jogo;
    Window janelaDoJogo = 0;
};

// The game's picture as read from its file.
const Imagem &imagemDoJogo();
// The frame the game must show with the picture's top-left corner at (x, y).
Imagem quadroDoJogo(int x, int y);

#endif
