// Stands in for the library's message program in the tests: a client of the X server that waits, like a box nobody
// answers, until the server goes, and then ends as Xlib's own handler ends a client, with status 1. Once connected
// it makes the file that CAIXA_PRONTA names, if any, so that a test knows the box is up.
#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>

int main()
{
    Display *tela = XOpenDisplay(nullptr);
    if (tela == nullptr) {
        return 1;
    }
    if (const char *pronta = std::getenv("CAIXA_PRONTA")) {
        std::ofstream{pronta};
    }
    while (true) {
        XEvent evento;
        XNextEvent(tela, &evento);
    }
}
