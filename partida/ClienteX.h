// The tests' own connection to the X server: finds the game's window, reads its pixels, sends real key events
// through XTest and asks the window to close as a window manager would.
#ifndef CLIENTE_X_H
#define CLIENTE_X_H

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Imagem.h"

class ClienteX {
public:
    explicit ClienteX(const std::string &display);
    ~ClienteX();
    ClienteX(const ClienteX &) = delete;
    ClienteX &operator=(const ClienteX &) = delete;

    Display *display() const { return conexao; }

    // The viewable top-level windows named `nome`, now, inside a window manager's frames or not.
    std::vector<Window> janelas(const std::string &nome);
    // The first viewable top-level window named `nome` that appears before the deadline.
    std::optional<Window> esperarJanela(const std::string &nome, std::chrono::milliseconds espera);
    // Pixels of the window's whole area, decoded through its visual (colour masks, or the colour map at 8 bits).
    Imagem capturar(Window janela);
    // Pixels of a pixmap of the screen's depth, such as the window's icon.
    Imagem capturarPixmap(Pixmap pixmap, int largura, int altura);
    // Captures until `condicao` holds or the deadline passes; returns the last capture.
    Imagem esperarQuadro(Window janela, const std::function<bool(const Imagem &)> &condicao,
                         std::chrono::milliseconds espera);
    // Waits until the captures stay the same for `quieto`, that is until the picture stops moving: by default two
    // captures in a row. A longer wait rides out a program that stops drawing for a while, as Wine can on a loaded
    // machine, with input still on its way.
    Imagem esperarParado(Window janela, std::chrono::milliseconds quieto = std::chrono::milliseconds(30));

    void apontarPara(Window janela);
    // Gives the window the X input focus, as a window manager does when the user clicks it; a program may then see
    // the focus move away from it when it closes the window.
    void focar(Window janela);
    void tecla(unsigned long keysym, bool pressionada);
    // Presses or releases several keys in one request batch, so that they reach the game as nearly together as
    // X allows: still one event after another.
    void teclas(const std::vector<unsigned long> &keysyms, bool pressionadas);
    void pedirFechamento(Window janela);

private:
    Imagem decodificar(Drawable origem, const Visual *visual, Colormap cores, int largura, int altura);

    Display *conexao;
};

#endif
