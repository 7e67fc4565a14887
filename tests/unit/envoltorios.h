// The calls that the unit tests replace at link time (the linker's --wrap): a recorder of the bitmaps released, new
// bitmaps that come with garbage in them as fresh memory may, a scripted start-up, short reads, limits a test could
// not set, threads refused, and the timer the game's limits set, noted and not armed.
#ifndef ENVOLTORIOS_H
#define ENVOLTORIOS_H

#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Width and height of every bitmap released since the recorder was last cleared, in order.
std::vector<std::pair<int, int>> &bitmapsLiberados();

// How the start-up calls answer once a test has switched them on; until then they are the library's own.
struct RoteiroDeInicio {
    enum class Falha { nenhuma, biblioteca, janela, teclado };
    int profundidadeDaArea = 32;  // what desktop_color_depth() reports
    Falha falha = Falha::nenhuma;
    const char *erro = "";          // the library's error text after the failing call
    int erroDoSistema = 0;          // errno after the failing call, where the library keeps its error number
    bool semMemoria = false;        // the failing call leaves only `sobraEmKib` of address space to spare
    std::size_t sobraEmKib = 1024;  // by default a megabyte, less than a frame
    bool semLinhas = false;         // from the failing call on, the system refuses every new thread (EAGAIN)
};

// Switches the start-up calls to the script, for the rest of the process: each call, desktop_color_depth()
// included, is recorded and none reaches the library. At exit the calls are written to standard error as "calls:
// allegro_init, desktop_color_depth, ...".
void simularInicio(const RoteiroDeInicio &roteiro);

// Every read of a file returns at most `bytes` bytes, as a pipe or a network file system may, until set back to 0.
void lerAosPoucos(std::size_t bytes);

// getrlimit answers `brando` and `duro` for `recurso` (RLIMIT_AS, RLIMIT_NPROC...), for the rest of the process:
// limits a test could not set, such as a hard one above its own.
void responderLimite(int recurso, rlim_t brando, rlim_t duro);

// setitimer(ITIMER_REAL) only notes the time it is given, for the rest of the process, and arms no timer.
void anotarPrazos();
// The time the last of those calls gave, in microseconds (0 takes the limit off); -1 before any.
long long prazoAnotado();

#endif
