// The keyboard map changed in a loop: one keycode that no key the game reads uses, given F13 and F14 by turns.
#include "TeclasMudando.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <stdexcept>

namespace {

// A change each millisecond: a client sees several while it starts, and many while it plays.
constexpr std::chrono::milliseconds INTERVALO{1};

}  // namespace

TeclasMudando::TeclasMudando(const std::string &display)
{
    // Connected here, so that a server that cannot be reached is the constructor's failure.
    Display *tela = XOpenDisplay(display.c_str());
    if (tela == nullptr) {
        throw std::runtime_error("cannot connect to " + display + " to change its keyboard map");
    }
    XCloseDisplay(tela);
    linha = std::thread(&TeclasMudando::mudar, this, display);
}

TeclasMudando::~TeclasMudando()
{
    parar.store(true);
    linha.join();
}

void TeclasMudando::mudar(const std::string &display)
{
    Display *tela = XOpenDisplay(display.c_str());
    if (tela == nullptr) {
        return;
    }
    int primeira = 0;
    int ultima = 0;
    XDisplayKeycodes(tela, &primeira, &ultima);
    for (bool vez = false; !parar.load(); vez = !vez) {
        KeySym simbolo = vez ? XK_F13 : XK_F14;
        XChangeKeyboardMapping(tela, ultima, 1, &simbolo, 1);
        XSync(tela, False);
        feitas.fetch_add(1);
        std::this_thread::sleep_for(INTERVALO);
    }
    XCloseDisplay(tela);
}
