// A run under a limit: started, watched through its window, then asked to end.
#include "Limite.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ClienteX.h"
#include "TeclasMudando.h"

using namespace std::chrono_literals;

namespace {

// A healthy start takes a fraction of a second, and a healthy end milliseconds.
constexpr auto INICIO = 20s;
constexpr auto FIM = 5s;
// How long a started game plays on, the map changing, before it is asked to end.
constexpr auto JOGANDO = 300ms;
// One delay, stopped and then running.
constexpr auto PARADO = 90ms;
constexpr auto ANDANDO = 10ms;

}  // namespace

bool mostraAFigura(ClienteX &x)
{
    const std::vector<Window> janelas = x.janelas("jogo");
    try {
        return !janelas.empty() && !x.capturar(janelas.front()).acesa().vazia();
    } catch (const std::runtime_error &) {
        return false;
    }
}

std::string jogarComLimite(const ServidorX &servidor, Execucao execucao, int recurso, unsigned long limite,
                           bool teclasMudando, int atrasos)
{
    execucao.limites[recurso] = limite;
    const std::unique_ptr<TeclasMudando> teclas =
        teclasMudando ? std::make_unique<TeclasMudando>(servidor.nome()) : nullptr;
    Processo jogo(execucao);
    ClienteX x(servidor.nome());
    const auto prazo = std::chrono::steady_clock::now() + INICIO;
    while (!jogo.terminou(10ms)) {
        if (std::chrono::steady_clock::now() >= prazo) {
            return "hung: " + jogo.saida();
        }
        if (!mostraAFigura(x)) {
            continue;
        }
        for (int atraso = 0; atraso < atrasos; ++atraso) {
            jogo.sinal(SIGSTOP);
            std::this_thread::sleep_for(PARADO);
            jogo.sinal(SIGCONT);
            std::this_thread::sleep_for(ANDANDO);
        }
        if (jogo.terminou(JOGANDO)) {
            break;
        }
        jogo.sinal(SIGTERM);
        if (!jogo.terminou(FIM)) {
            return "hung after SIGTERM: " + jogo.saida();
        }
        return comoTerminou(jogo.status()) == "signal " + std::to_string(SIGTERM)
                   ? "plays"
                   : "played, then " + comoTerminou(jogo.status()) + ": " + jogo.saida();
    }
    return comoTerminou(jogo.status()) + ": " + jogo.saida();
}
