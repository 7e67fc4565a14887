// Paces the real game for a harness: preloaded into it, it stops after each frame the harness asked for, makes
// sure the frame is on the X server and says so, then runs as many passes as the harness grants.
// Built alone: g++ -std=c++17 -O2 -shared -fPIC -o compasso.so compasso_linux.cpp -ldl
#include <allegro.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using Copia = void (*)(BITMAP *, BITMAP *, int, int, int, int, int, int);

int conexao = -1;
bool livre = false;
bool iniciado = false;
long quadro = 0;
long limite = 0;
std::string recebido;

// The library's names are looked up when first needed, so that a program without the library (the shell that
// starts the game) loads this file without complaint.
template <typename T>
T simbolo(const char *nome)
{
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, nome));
}

bool escrever(const std::string &linha)
{
    const std::string texto = linha + "\n";
    size_t enviado = 0;
    while (enviado < texto.size()) {
        const ssize_t n = send(conexao, texto.data() + enviado, texto.size() - enviado, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        enviado += static_cast<size_t>(n);
    }
    return true;
}

bool lerLinha(std::string &linha)
{
    for (;;) {
        const size_t fim = recebido.find('\n');
        if (fim != std::string::npos) {
            linha = recebido.substr(0, fim);
            recebido.erase(0, fim + 1);
            return true;
        }
        char bloco[256];
        const ssize_t n = recv(conexao, bloco, sizeof bloco, 0);
        if (n <= 0) {
            return false;
        }
        recebido.append(bloco, static_cast<size_t>(n));
    }
}

void soltar()
{
    livre = true;
    if (conexao >= 0) {
        close(conexao);
        conexao = -1;
    }
}

void conectar()
{
    iniciado = true;
    const char *porta = std::getenv("JOGO_COMPASSO");
    if (porta == nullptr) {
        livre = true;
        return;
    }
    conexao = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(std::atoi(porta)));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (conexao < 0 || connect(conexao, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) != 0) {
        soltar();
    }
}

// Says which frame is shown and answers the harness until it grants passes or lets the game run.
void esperar()
{
    if (auto esvaziar = simbolo<void (*)()>("_xwin_flush_buffers")) {
        esvaziar();
    }
    if (!escrever("quadro " + std::to_string(quadro))) {
        soltar();
        return;
    }
    std::string linha;
    while (lerLinha(linha)) {
        if (linha.rfind("passos ", 0) == 0) {
            const long k = std::atol(linha.c_str() + 7);
            if (k >= 1) {
                limite = quadro + k;
                return;
            }
        } else if (linha == "teclas") {
            const auto *teclas = simbolo<volatile char *>("key");
            std::string resposta = "teclas";
            for (int codigo = 0; teclas != nullptr && codigo < KEY_MAX; ++codigo) {
                if (teclas[codigo] != 0) {
                    resposta += " " + std::to_string(codigo);
                }
            }
            if (!escrever(resposta)) {
                break;
            }
        } else if (linha == "livre") {
            break;
        }
    }
    soltar();
}

}  // namespace

extern "C" void blit(BITMAP *origem, BITMAP *destino, int ox, int oy, int dx, int dy, int largura, int altura)
{
    static const auto real = reinterpret_cast<Copia>(dlsym(RTLD_NEXT, "blit"));
    real(origem, destino, ox, oy, dx, dy, largura, altura);
    if (livre) {
        return;
    }
    auto *const *tela = simbolo<BITMAP **>("screen");
    if (tela == nullptr || destino != *tela) {
        return;
    }
    ++quadro;
    if (!iniciado) {
        conectar();
        if (livre) {
            return;
        }
    } else if (quadro < limite) {
        return;
    }
    esperar();
}
