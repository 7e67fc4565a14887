// The pace the Windows tests set, linked into a test build of the game and never shipped: the linker sends the
// game's copies to the screen here (--wrap=blit), so that the game stops after each frame the harness asked for and
// goes on only when told how many more to show. The harness listens on 127.0.0.1 at the port in JOGO_COMPASSO; the
// lines it trades:
//   game -> harness  "quadro N"     the N-th frame is in the window, and the game waits
//   harness -> game  "passos K"     show K more frames, then wait again
//   harness -> game  "teclas"       answered "teclas" and the scancodes the game's key[] holds down now
//   harness -> game  "livre"        run unpaced from now on; the connection closing means the same
#include <allegro.h>
// Windows' own BITMAP and RGB would clash with the library's, whose header for Windows renames them; Winsock must
// come before it, and be renamed the same way.
#define BITMAP WINDOWS_BITMAP
#include <winsock2.h>

#include <winalleg.h>

#include <cstdlib>
#include <string>

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the name the linker's --wrap gives.
extern "C" void __real_blit(BITMAP *origem, BITMAP *destino, int origemX, int origemY, int destinoX, int destinoY,
                            int largura, int altura);

namespace {

// The main thread alone copies frames, so the pace needs no lock.
struct Compasso {
    SOCKET conexao = INVALID_SOCKET;
    bool livre = false;
    unsigned long quadros = 0;
    unsigned long proximaParada = 1;
    std::string recebido;
};

Compasso &compasso()
{
    static Compasso estado;
    return estado;
}

SOCKET conectar()
{
    const char *porta = std::getenv("JOGO_COMPASSO");
    WSADATA dados;
    if (porta == nullptr || WSAStartup(MAKEWORD(2, 2), &dados) != 0) {
        return INVALID_SOCKET;
    }
    const SOCKET conexao = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<u_short>(std::strtoul(porta, nullptr, 10)));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket call takes the generic address.
    if (conexao == INVALID_SOCKET ||
        connect(conexao, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco) != 0) {
        if (conexao != INVALID_SOCKET) {
            closesocket(conexao);
        }
        return INVALID_SOCKET;
    }
    return conexao;
}

bool enviar(const std::string &linha)
{
    std::size_t feito = 0;
    while (feito < linha.size()) {
        const int escrito = send(compasso().conexao, linha.data() + feito, static_cast<int>(linha.size() - feito), 0);
        if (escrito <= 0) {
            return false;
        }
        feito += static_cast<std::size_t>(escrito);
    }
    return true;
}

// The next line from the harness, without its end; false once the connection is closed.
bool receber(std::string &linha)
{
    Compasso &estado = compasso();
    std::size_t fim = estado.recebido.find('\n');
    while (fim == std::string::npos) {
        char bloco[256];
        const int lido = recv(estado.conexao, bloco, sizeof bloco, 0);
        if (lido <= 0) {
            return false;
        }
        estado.recebido.append(bloco, static_cast<std::size_t>(lido));
        fim = estado.recebido.find('\n');
    }
    linha = estado.recebido.substr(0, fim);
    estado.recebido.erase(0, fim + 1);
    return true;
}

std::string teclasSeguradas()
{
    std::string linha = "teclas";
    for (int tecla = 0; tecla < KEY_MAX; ++tecla) {
        if (key[tecla] != 0) {
            linha += " " + std::to_string(tecla);
        }
    }
    return linha + "\n";
}

void soltar()
{
    Compasso &estado = compasso();
    estado.livre = true;
    if (estado.conexao != INVALID_SOCKET) {
        closesocket(estado.conexao);
        estado.conexao = INVALID_SOCKET;
    }
}

// Says which frame is shown, then answers the harness until it grants more passes or lets the game go.
void esperarOrdem()
{
    Compasso &estado = compasso();
    if (!enviar("quadro " + std::to_string(estado.quadros) + "\n")) {
        soltar();
        return;
    }
    std::string ordem;
    while (receber(ordem)) {
        if (ordem == "teclas") {
            if (!enviar(teclasSeguradas())) {
                break;
            }
        } else if (ordem.rfind("passos ", 0) == 0) {
            const unsigned long passos = std::strtoul(ordem.c_str() + 7, nullptr, 10);
            estado.proximaParada = estado.quadros + (passos > 0 ? passos : 1);
            return;
        } else if (ordem == "livre") {
            break;
        }
    }
    soltar();
}

// Wine draws the window into memory of its own and sends it to the X server when a thread of the program waits for
// messages: left alone, a frame showed there only half a second later. The game's thread waits for none, so it asks
// once, without waiting, and the frame is sent before the harness is told.
void mostrar()
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

void quadroMostrado()
{
    Compasso &estado = compasso();
    if (estado.livre) {
        return;
    }
    if (estado.conexao == INVALID_SOCKET) {
        estado.conexao = conectar();
        if (estado.conexao == INVALID_SOCKET) {
            estado.livre = true;
            return;
        }
    }
    ++estado.quadros;
    if (estado.quadros < estado.proximaParada) {
        return;
    }
    mostrar();
    esperarOrdem();
}

}  // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the name the linker's --wrap gives.
extern "C" void __wrap_blit(BITMAP *origem, BITMAP *destino, int origemX, int origemY, int destinoX, int destinoY,
                            int largura, int altura)
{
    __real_blit(origem, destino, origemX, origemY, destinoX, destinoY, largura, altura);
    if (destino == screen) {
        quadroMostrado();
    }
}
