// The pace the tests set, preloaded into the real game (LD_PRELOAD) and never shipped: it wraps the library's copy
// of each frame to the screen, so that the game stops after each frame the harness asked for and goes on only when
// told how many more to show. The harness listens on 127.0.0.1 at the port in JOGO_COMPASSO; the lines it trades:
//   game -> harness  "quadro N"     the N-th frame is on the X server, and the game waits
//   harness -> game  "passos K"     show K more frames, then wait again
//   harness -> game  "teclas"       answered "teclas" and the scancodes the game's key[] holds down now
//   harness -> game  "livre"        run unpaced from now on; the connection closing means the same
#include <allegro.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// The library's own flush of the X connection (an XSync under its lock), exported by the shared library. Its
// symbols are weak here: in a program without the library (a shell, valgrind's launcher) nothing calls them.
extern "C" void _xwin_flush_buffers() __attribute__((weak));  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c)
#pragma weak key
#pragma weak screen

namespace {

using Copia = void (*)(BITMAP *, BITMAP *, int, int, int, int, int, int);

// The main thread alone copies frames, so the pace needs no lock.
struct Compasso {
    int conexao = -1;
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

int conectar()
{
    const char *porta = std::getenv("JOGO_COMPASSO");
    if (porta == nullptr) {
        return -1;
    }
    const int conexao = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(std::strtoul(porta, nullptr, 10)));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket call takes the generic address.
    if (conexao < 0 || connect(conexao, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco) != 0) {
        if (conexao >= 0) {
            close(conexao);
        }
        return -1;
    }
    return conexao;
}

bool enviar(const std::string &linha)
{
    const int conexao = compasso().conexao;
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

// The next line from the harness, without its end; false once the connection is closed.
bool receber(std::string &linha)
{
    Compasso &estado = compasso();
    std::size_t fim = estado.recebido.find('\n');
    while (fim == std::string::npos) {
        char bloco[256];
        const ssize_t lido = recv(estado.conexao, bloco, sizeof bloco, 0);
        if (lido < 0 && errno == EINTR) {
            continue;
        }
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
    if (estado.conexao >= 0) {
        close(estado.conexao);
        estado.conexao = -1;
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

void quadroMostrado()
{
    Compasso &estado = compasso();
    if (estado.livre) {
        return;
    }
    if (estado.conexao < 0) {
        estado.conexao = conectar();
        if (estado.conexao < 0) {
            estado.livre = true;
            return;
        }
    }
    ++estado.quadros;
    if (estado.quadros < estado.proximaParada) {
        return;
    }
    // The frame reaches the server before the harness is told, so that a capture then shows it.
    _xwin_flush_buffers();
    esperarOrdem();
}

}  // namespace

extern "C" void blit(BITMAP *origem, BITMAP *destino, int origemX, int origemY, int destinoX, int destinoY, int largura,
                     int altura)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym gives the library's own function.
    static const auto copiar = reinterpret_cast<Copia>(dlsym(RTLD_NEXT, "blit"));
    copiar(origem, destino, origemX, origemY, destinoX, destinoY, largura, altura);
    if (destino == screen) {
        quadroMostrado();
    }
}
