// Stands in for the library's message program in the tests: a client of the X server that waits, like a box nobody
// answers, until the server goes, and then ends as Xlib's own handler ends a client, with status 1.
#include <X11/Xlib.h>

int main()
{
    Display *tela = XOpenDisplay(nullptr);
    if (tela == nullptr) {
        return 1;
    }
    while (true) {
        XEvent evento;
        XNextEvent(tela, &evento);
    }
}
