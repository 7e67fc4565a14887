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

// A frame of the window at the deepest colour the library draws in, 32 bits.
constexpr std::size_t QUADRO = static_cast<std::size_t>(Jogo::LARGURA) * Jogo::ALTURA * sizeof(std::uint32_t);
constexpr unsigned long long MIB = 1ULL << 20U;
// The threads the library starts: its background thread, which reads the X events, and its timer's.
constexpr unsigned long long LINHAS_DA_BIBLIOTECA = 2;
// What the start adds besides those threads' stacks and two frames (the window's shared image and the back
// buffer): the library's modules, the X locale, the heap. Measured, 2.9 MiB whatever the stacks' size (ulimit -s
// 1 MiB, 8 MiB, 64 MiB, unlimited), with 1 MiB more for what Xlib allocates for a while as the game plays: the
// address space stays flat in play, the keyboard map changing or not.
constexpr unsigned long long RESTO_DO_INICIO_MIB = 4;

// The address space the game needs, in MiB: what it holds now, the library's threads' stacks, which the C library
// sizes by the limit on the stack (ulimit -s), the two frames and the rest. Below it the library's threads could
// run out of memory where they cannot say so.
unsigned long long memoriaPrecisa()
{
    const unsigned long long bytes = memoriaEmUso() + LINHAS_DA_BIBLIOTECA * pilhaDeCadaLinha() + 2 * QUADRO;
    return (bytes + MIB - 1) / MIB + RESTO_DO_INICIO_MIB;
}

// A limit on address space (ulimit -v) too small to play safely is refused before anything else runs short.
void exigirMemoria()
{
    const unsigned long limite = limiteDeMemoriaEmMib();
    if (limite == 0) {
        return;
    }
    const unsigned long long precisa = memoriaPrecisa();
    if (limite < precisa) {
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
    const int erro = errno;
    if (erro == EMFILE || erro == ENFILE) {
        falhar("Too many open files to " + acao + ".");
    }
    // EAGAIN is also what a read of the X connection leaves when no data is there yet, as before a server's
    // refusal: whether threads are short is asked of the system now. Where a thread's stack could be had, a thread
    // refused was refused by a limit on processes.
    const bool semLinhas = linhaRecusada();
    if (erro == ENOMEM || memoriaCurta(QUADRO) ||
        (semLinhas && memoriaCurta(static_cast<std::size_t>(pilhaDeCadaLinha())))) {
        falhar("Not enough memory to " + acao + ".");
    }
    if (semLinhas) {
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
    lerCadaMudancaDoTecladoUmaVez();
    reterSinais(Retido::Inicio);
    limitarAEsperaPelaTela();
    errno = 0;
    const int iniciada = allegro_init();
    tirarOLimite();
    liberarSinais();
    if (iniciada != 0) {
        falharAo("start the Allegro library",
                 "; is there a display? Under X11, DISPLAY must name a running X server that lets this user connect");
    }
    const int profundidade = desktop_color_depth();
    set_color_depth(profundidade != 0 ? profundidade : PROFUNDIDADE_PADRAO);
    reterSinais(Retido::Janela);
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
