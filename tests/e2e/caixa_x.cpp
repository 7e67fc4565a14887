// Stands in for the library's message program in the tests: a client of the X server that waits, like a box nobody
// answers, until the server goes, and then ends as Xlib's own handler ends a client, with status 1, after Xlib's
// words on standard error. Once connected it says so on standard error too, as a chattering program would, and
// makes the file that CAIXA_PRONTA names, if any, so that a test knows the box is up.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main()
{
    Display *tela = XOpenDisplay(nullptr);
    if (tela == nullptr) {
        return 1;
    }
    std::fputs("caixa_x: the box is up\n", stderr);
    if (const char *pronta = std::getenv("CAIXA_PRONTA")) {
        std::ofstream{pronta};
    }
    while (true) {
        XEvent evento;
        XNextEvent(tela, &evento);
    }
}
