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
#include "sistema/memoriaDaJanela.h"
#include "sistema/sinais.h"
#include "sistema/tela.h"

namespace {

std::string tamanhoDaJanela()
{
    return std::to_string(Jogo::LARGURA) + "x" + std::to_string(Jogo::ALTURA);
}

// Whether memory for one more frame of the window could be had now. The library's X11 driver loses the system's
// error number when it cannot allocate the window's image: its calls to the server overwrite errno before it
// reports the failure in words of its own.
bool memoriaCurta()
{
    constexpr std::size_t QUADRO = static_cast<std::size_t>(Jogo::LARGURA) * Jogo::ALTURA * sizeof(std::uint32_t);
    auto *bloco = new (std::nothrow) unsigned char[QUADRO];
    if (bloco == nullptr) {
        return true;
    }
    // Touched, so that the compiler cannot leave the allocation out.
    *static_cast<volatile unsigned char *>(bloco) = 0;
    delete[] bloco;
    return false;
}

// Reports a start-up step that failed: what the system ran short of, where it says so (the library keeps its error
// number in errno, which is cleared before each step) or memory is short now, else the library's own text, else
// `conselho`.
[[noreturn]] void falharAo(const std::string &acao, const std::string &conselho = "")
{
    const int erro = errno;
    if (erro == EMFILE || erro == ENFILE) {
        falhar("Too many open files to " + acao + ".");
    }
    if (erro == ENOMEM || memoriaCurta()) {
        falhar("Not enough memory to " + acao + ".");
    }
    const std::string texto = "Cannot " + acao + conselho;
    falhar(allegro_error[0] != '\0' ? texto + ": " + allegro_error : texto + ".");
}

}  // namespace

void init()
{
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
