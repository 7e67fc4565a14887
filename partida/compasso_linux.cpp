// The pace the tests set, on Linux: preloaded into the real game (LD_PRELOAD) and never shipped, it wraps the
// library's copy of each frame to the screen, puts the frame on the X server, and lets the game's side of the pace
// (compassoDoJogo) stop it there. The connection is a TCP socket on the loopback.
#include <allegro.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "compassoDoJogo.h"

// The library's own flush of the X connection (an XSync under its lock), exported by the shared library. Its
// symbols are weak here: in a program without the library (a shell, valgrind's launcher) nothing calls them.
extern "C" void _xwin_flush_buffers() __attribute__((weak));  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c)
#pragma weak key
#pragma weak screen

namespace {

int conexao = -1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the game's main thread's alone.

}  // namespace

bool conectarAoCompasso()
{
    const char *porta = std::getenv("JOGO_COMPASSO");
    if (porta == nullptr) {
        return false;
    }
    conexao = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(std::strtoul(porta, nullptr, 10)));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket call takes the generic address.
    if (conexao < 0 || connect(conexao, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco) != 0) {
        fecharOCompasso();
        return false;
    }
    return true;
}

bool enviarAoCompasso(const std::string &linha)
{
    std::size_t feito = 0;
    while (feito < linha.size()) {
        const ssize_t escrito = send(conexao, linha.data() + feito, linha.size() - feito, MSG_NOSIGNAL);
        if (escrito < 0 && errno == EINTR) {
            continue;
        }
        if (escrito <= 0) {
            return false;
        }
        feito += static_cast<std::size_t>(escrito);
    }
    return true;
}

long receberDoCompasso(char *bloco, std::size_t tamanho)
{
    while (true) {
        const ssize_t lido = recv(conexao, bloco, tamanho, 0);
        if (lido >= 0 || errno != EINTR) {
            return lido;
        }
    }
}

void fecharOCompasso()
{
    if (conexao >= 0) {
        close(conexao);
        conexao = -1;
    }
}

void mostrarOQuadro()
{
    _xwin_flush_buffers();
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the library names them its own way.
extern "C" void blit(BITMAP *origem, BITMAP *destino, int origemX, int origemY, int destinoX, int destinoY, int largura,
                     int altura)
{
    using Copia = void (*)(BITMAP *, BITMAP *, int, int, int, int, int, int);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym gives the library's own function.
    static const auto copiar = reinterpret_cast<Copia>(dlsym(RTLD_NEXT, "blit"));
    copiar(origem, destino, origemX, origemY, destinoX, destinoY, largura, altura);
    if (destino == screen) {
        quadroMostrado(key, KEY_MAX);
    }
}
