// The pace the Windows tests set: linked into a test build of the game and never shipped, it takes the game's
// copies to the screen (the linker's --wrap=blit), has Wine send each frame to the X server, and lets the game's side
// of the pace (compassoDoJogo) stop it there. The connection is a Winsock socket on the loopback.
#include <allegro.h>
// Windows' own BITMAP and RGB would clash with the library's, whose header for Windows renames them; Winsock must
// come before it, and be renamed the same way.
#define BITMAP WINDOWS_BITMAP
#include <winsock2.h>

#include <winalleg.h>

#include <cstdlib>

#include "compassoDoJogo.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the name the linker's --wrap gives.
extern "C" void __real_blit(BITMAP *origem, BITMAP *destino, int origemX, int origemY, int destinoX, int destinoY,
                            int largura, int altura);

namespace {

SOCKET conexao = INVALID_SOCKET;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the main thread's.

}  // namespace

bool conectarAoCompasso()
{
    const char *porta = std::getenv("JOGO_COMPASSO");
    WSADATA dados;
    if (porta == nullptr || WSAStartup(MAKEWORD(2, 2), &dados) != 0) {
        return false;
    }
    conexao = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<u_short>(std::strtoul(porta, nullptr, 10)));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket call takes the generic address.
    if (conexao == INVALID_SOCKET ||
        connect(conexao, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco) != 0) {
        fecharOCompasso();
        return false;
    }
    return true;
}

bool enviarAoCompasso(const std::string &linha)
{
    std::size_t feito = 0;
    while (feito < linha.size()) {
        const int escrito = send(conexao, linha.data() + feito, static_cast<int>(linha.size() - feito), 0);
        if (escrito <= 0) {
            return false;
        }
        feito += static_cast<std::size_t>(escrito);
    }
    return true;
}

long receberDoCompasso(char *bloco, std::size_t tamanho)
{
    return recv(conexao, bloco, static_cast<int>(tamanho), 0);
}

void fecharOCompasso()
{
    if (conexao != INVALID_SOCKET) {
        closesocket(conexao);
        conexao = INVALID_SOCKET;
    }
}

// Wine draws the window into memory of its own and sends it to the X server when a thread of the program waits for
// messages: left alone, a frame showed there only half a second later. The game's thread waits for none, so it asks
// once, without waiting, and the frame is sent before the harness is told.
void mostrarOQuadro()
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the name the linker's --wrap gives.
extern "C" void __wrap_blit(BITMAP *origem, BITMAP *destino, int origemX, int origemY, int destinoX, int destinoY,
                            int largura, int altura)
{
    __real_blit(origem, destino, origemX, origemY, destinoX, destinoY, largura, altura);
    if (destino == screen) {
        quadroMostrado(key, KEY_MAX);
    }
}
