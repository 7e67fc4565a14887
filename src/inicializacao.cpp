// The game's start-up, in the order the library needs: itself, the colour depth, the window, then the input.
#include "inicializacao.h"

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "Jogo.h"
#include "falha.h"
#include "sistema/heranca.h"
#include "sistema/memoriaDaJanela.h"
#include "sistema/sinais.h"
#include "sistema/tela.h"

namespace {

// The address space the game needs beyond what it holds at its start (the libraries loaded): its threads' stacks,
// the library's and Xlib's buffers, the window and the back buffer. Below it Xlib and the library's thread can run
// out of memory where they cannot say so, and Xlib aborts the process. docs/robustness.md gives the limits swept.
constexpr unsigned long FOLGA_DE_MEMORIA_MIB = 23;

// A limit on address space (ulimit -v) too small to play safely is refused before anything else runs short.
void exigirMemoria()
{
    const unsigned long limite = limiteDeMemoriaEmMib();
    const unsigned long precisa = memoriaEmUsoEmMib() + FOLGA_DE_MEMORIA_MIB;
    if (limite != 0 && limite < precisa) {
        falhar("Not enough memory to play: the limit on address space (ulimit -v) is " + std::to_string(limite) +
               " MiB, and the game needs " + std::to_string(precisa) + " MiB.");
    }
}

std::string tamanhoDaJanela()
{
    return std::to_string(Jogo::LARGURA) + "x" + std::to_string(Jogo::ALTURA);
}

// Whether `bytes` of memory could be had now. The library's X11 driver loses the system's error number when it
// cannot allocate the window's image: its calls to the server overwrite errno before it reports the failure in
// words of its own.
bool memoriaCurta(std::size_t bytes)
{
    auto *bloco = new (std::nothrow) unsigned char[bytes];
    if (bloco == nullptr) {
        return true;
    }
    // Touched, so that the compiler cannot leave the allocation out.
    *static_cast<volatile unsigned char *>(bloco) = 0;
    delete[] bloco;
    return false;
}

}  // namespace

void falharAo(const std::string &acao, const std::string &conselho)
{
    constexpr std::size_t QUADRO = static_cast<std::size_t>(Jogo::LARGURA) * Jogo::ALTURA * sizeof(std::uint32_t);
    // A thread's stack as the C library makes it by default: where that much memory can be had, a thread refused
    // for want of resources was refused by a limit on processes.
    constexpr std::size_t PILHA = std::size_t{8} << 20U;
    const int erro = errno;
    if (erro == EMFILE || erro == ENFILE) {
        falhar("Too many open files to " + acao + ".");
    }
    if (erro == ENOMEM || memoriaCurta(QUADRO) || (erro == EAGAIN && memoriaCurta(PILHA))) {
        falhar("Not enough memory to " + acao + ".");
    }
    if (erro == EAGAIN) {
        const std::string limite = limiteDeProcessos();
        falhar("Too many processes to " + acao +
               (limite.empty() ? ": the system made no new thread." : ": " + limite + " is reached."));
    }
    const std::string texto = "Cannot " + acao + conselho;
    falhar(allegro_error[0] != '\0' ? texto + ": " + allegro_error : texto + ".");
}

void init()
{
    exigirMemoria();
    encerrarAoPerderATela();
    reterSinais();
    errno = 0;
    const int iniciada = allegro_init();
    liberarSinais();
    if (iniciada != 0) {
        falharAo("start the Allegro library", "; is there a display? Under X11, DISPLAY must name a running X server");
    }
    const int profundidade = desktop_color_depth();
    set_color_depth(profundidade != 0 ? profundidade : PROFUNDIDADE_PADRAO);
    reterSinais();
    errno = 0;
    const int janela = set_gfx_mode(GFX_AUTODETECT_WINDOWED, Jogo::LARGURA, Jogo::ALTURA, 0, 0);
    entregarMemoriaDaJanela();
    liberarSinais();
    if (janela != 0) {
        falharAo("open the " + tamanhoDaJanela() + " window");
    }
    // The game runs without timer and mouse, so their results are not examined; without a keyboard Esc could
    // never end it. No close-button callback is set on purpose: the library then ignores requests to close the
    // window, and Esc is the one way out.
    install_timer();
    errno = 0;
    if (install_keyboard() != 0) {
        falharAo("install the keyboard");
    }
    install_mouse();
}
