// The harness's end of the pace it sets the real game: it listens on the loopback for the shim preloaded into the
// game, then decides how many frames the game shows between two looks, and reads the keys the game sees.
#ifndef COMPASSO_H
#define COMPASSO_H

#include <chrono>
#include <set>
#include <string>

class Compasso {
public:
    // Listens on a free port of 127.0.0.1 for one game.
    Compasso();
    ~Compasso();
    Compasso(const Compasso &) = delete;
    Compasso &operator=(const Compasso &) = delete;

    // What the game is started with so that it keeps this pace: JOGO_COMPASSO's value.
    std::string porta() const;
    // Takes the game's connection and waits for its first frame; false if none came before the deadline.
    bool esperarJogo(std::chrono::milliseconds espera);
    // Whether the game is held by this pace: it connected, and was not let go since.
    bool conectado() const { return conexao >= 0; }
    // The number of the frame the game shows and waits on, counted from 1.
    unsigned long quadro() const { return atual; }
    // Lets the game show `quantos` more frames, and waits until it shows the last one and waits again; false if the
    // game went away first or the deadline passed.
    bool passos(unsigned long quantos, std::chrono::milliseconds espera);
    // The scancodes the game's key array holds down now; empty as well once the game is gone.
    std::set<int> teclas(std::chrono::milliseconds espera);
    // Lets the game run unpaced from now on.
    void soltar();

private:
    bool enviar(const std::string &linha) const;
    bool receber(std::string &linha, std::chrono::steady_clock::time_point limite);
    bool lerQuadro(std::chrono::steady_clock::time_point limite);
    void fechar();

    int escuta = -1;
    int conexao = -1;
    unsigned long atual = 0;
    std::string recebido;
};

#endif
