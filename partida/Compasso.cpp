// The loopback connection to the shim in the game, and the lines traded on it.
#include "Compasso.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// Milliseconds left until the deadline, never below 0, because poll takes a negative timeout as
// "wait for ever". The cast cuts fractions: with 0.9 ms left this gives 0, and poll looks once
// without waiting.
int restante(std::chrono::steady_clock::time_point limite)
{
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    return falta.count() > 0 ? static_cast<int>(falta.count()) : 0;
}

// Waits until the descriptor can be read, or the deadline passes.
bool legivel(int descritor, std::chrono::steady_clock::time_point limite)
{
    while (true) {
        pollfd espera{descritor, POLLIN, 0};
        const int pronto = poll(&espera, 1, restante(limite));
        // A signal only restarts the wait, with the time left worked out anew, so interruptions do
        // not push the deadline back. A closed connection also counts as readable; recv then tells
        // it apart.
        if (pronto >= 0 || errno != EINTR) {
            return pronto > 0;
        }
    }
}

}  // namespace

Compasso::Compasso() : escuta(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // The port stays 0, which lets bind pick a free one; porta() reads it back.
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket calls take the generic address.
    auto *generico = reinterpret_cast<sockaddr *>(&endereco);
    if (escuta < 0 || bind(escuta, generico, sizeof endereco) != 0 || listen(escuta, 1) != 0) {
        // The reason is copied before fechar(), whose close calls may change errno. The descriptor
        // is closed by hand because a constructor that throws never runs the destructor.
        const std::string motivo = std::strerror(errno);
        fechar();
        throw std::runtime_error("cannot listen on the loopback for the game: " + motivo);
    }
}

Compasso::~Compasso()
{
    fechar();
}

void Compasso::fechar()
{
    // The -1 marks a descriptor as closed, so soltar() followed by the destructor closes nothing
    // twice.
    for (int *descritor : {&conexao, &escuta}) {
        if (*descritor >= 0) {
            close(*descritor);
            *descritor = -1;
        }
    }
}

// To be asked before esperarJogo() takes the connection, since that closes the listening socket
// the port is read from.
std::string Compasso::porta() const
{
    sockaddr_in endereco{};
    socklen_t tamanho = sizeof endereco;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): as above.
    getsockname(escuta, reinterpret_cast<sockaddr *>(&endereco), &tamanho);
    return std::to_string(ntohs(endereco.sin_port));
}

bool Compasso::esperarJogo(std::chrono::milliseconds espera)
{
    // One deadline covers both the connection and the first frame line. After a timeout between
    // the two, another call skips the accept and goes on waiting for the line.
    const auto limite = std::chrono::steady_clock::now() + espera;
    if (conexao < 0) {
        if (escuta < 0 || !legivel(escuta, limite)) {
            return false;
        }
        conexao = accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
        // One game a pace: nobody else is let in.
        close(escuta);
        escuta = -1;
    }
    return conexao >= 0 && lerQuadro(limite);
}

bool Compasso::enviar(const std::string &linha) const
{
    std::size_t feito = 0;
    while (conexao >= 0 && feito < linha.size()) {
        // send may take only part of the line, so the loop goes on from `feito`. MSG_NOSIGNAL
        // turns a vanished game into a false result instead of a SIGPIPE that would end the
        // harness.
        const ssize_t escrito = send(conexao, linha.data() + feito, linha.size() - feito, MSG_NOSIGNAL);
        if (escrito < 0 && errno == EINTR) {
            continue;
        }
        if (escrito <= 0) {
            return false;
        }
        feito += static_cast<std::size_t>(escrito);
    }
    return conexao >= 0;
}

bool Compasso::receber(std::string &linha, std::chrono::steady_clock::time_point limite)
{
    std::size_t fim = recebido.find('\n');
    while (fim == std::string::npos) {
        if (conexao < 0 || !legivel(conexao, limite)) {
            return false;
        }
        char bloco[256];
        const ssize_t lido = recv(conexao, bloco, sizeof bloco, 0);
        if (lido < 0 && errno == EINTR) {
            continue;
        }
        if (lido <= 0) {
            return false;
        }
        // One recv may bring half a line or several. What follows the newline stays in `recebido`
        // for the next call, and so does a partial line when the deadline passes.
        recebido.append(bloco, static_cast<std::size_t>(lido));
        fim = recebido.find('\n');
    }
    linha = recebido.substr(0, fim);
    recebido.erase(0, fim + 1);
    return true;
}

bool Compasso::lerQuadro(std::chrono::steady_clock::time_point limite)
{
    std::string linha;
    if (!receber(linha, limite) || linha.rfind("quadro ", 0) != 0) {
        return false;
    }
    atual = std::stoul(linha.substr(7));
    return true;
}

bool Compasso::passos(unsigned long quantos, std::chrono::milliseconds espera)
{
    // Worked out before lerQuadro() overwrites `atual`: at frame 5, passos(3) sends "passos 3" and
    // succeeds only if the answer is "quadro 8".
    const unsigned long esperado = atual + quantos;
    return enviar("passos " + std::to_string(quantos) + "\n") && lerQuadro(std::chrono::steady_clock::now() + espera) &&
           atual == esperado;
}

std::set<int> Compasso::teclas(std::chrono::milliseconds espera)
{
    std::string linha;
    std::set<int> seguradas;
    if (!enviar("teclas\n") || !receber(linha, std::chrono::steady_clock::now() + espera) ||
        linha.rfind("teclas", 0) != 0) {
        return seguradas;
    }
    // Skips the six letters of "teclas": "teclas 82 83" gives {82, 83}, and a bare "teclas" gives
    // an empty set.
    std::istringstream numeros(linha.substr(6));
    for (int tecla = 0; numeros >> tecla;) {
        seguradas.insert(tecla);
    }
    return seguradas;
}

void Compasso::soltar()
{
    // Sent before the connection closes, and its result is ignored because the game may already be
    // gone. Afterwards passos() and esperarJogo() return false at once.
    enviar("livre\n");
    fechar();
}
