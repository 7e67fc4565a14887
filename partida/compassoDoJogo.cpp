// The frames counted, the stops, and the lines traded with the harness.
#include "compassoDoJogo.h"

#include <cstdlib>

namespace {

// The game's main thread alone copies frames, so the pace needs no lock.
struct Compasso {
    bool conectado = false;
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

// The next line from the harness, without its end; false once the connection is closed.
bool receber(std::string &linha)
{
    Compasso &estado = compasso();
    std::size_t fim = estado.recebido.find('\n');
    while (fim == std::string::npos) {
        char bloco[256];
        const long lido = receberDoCompasso(bloco, sizeof bloco);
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

std::string teclasSeguradas(const volatile char *teclas, int quantas)
{
    std::string linha = "teclas";
    for (int tecla = 0; tecla < quantas; ++tecla) {
        if (teclas[tecla] != 0) {
            linha += " " + std::to_string(tecla);
        }
    }
    return linha + "\n";
}

void soltar()
{
    Compasso &estado = compasso();
    estado.livre = true;
    if (estado.conectado) {
        fecharOCompasso();
        estado.conectado = false;
    }
}

// Says which frame is shown, then answers the harness until it grants more passes or lets the game go.
void esperarOrdem(const volatile char *teclas, int quantas)
{
    Compasso &estado = compasso();
    if (!enviarAoCompasso("quadro " + std::to_string(estado.quadros) + "\n")) {
        soltar();
        return;
    }
    std::string ordem;
    while (receber(ordem)) {
        if (ordem == "teclas") {
            if (!enviarAoCompasso(teclasSeguradas(teclas, quantas))) {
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

}  // namespace

void quadroMostrado(const volatile char *teclas, int quantas)
{
    Compasso &estado = compasso();
    if (estado.livre) {
        return;
    }
    if (!estado.conectado) {
        estado.conectado = conectarAoCompasso();
        if (!estado.conectado) {
            estado.livre = true;
            return;
        }
    }
    ++estado.quadros;
    if (estado.quadros < estado.proximaParada) {
        return;
    }
    mostrarOQuadro();
    esperarOrdem(teclas, quantas);
}
