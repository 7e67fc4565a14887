// Termination requests on Windows, through the C runtime's signal(): SIGINT (Ctrl+C where there is a console, on a
// thread of the runtime's own) and SIGTERM (raised in the process). The runtime ends the process at once, with
// exit code 3, for both; the game does the same outside the frame loop and after its teardown.
#include <array>
#include <csignal>
#include <cstdlib>

#include "sistema/sinais.h"
#include "sistema/sinais_so.h"

namespace {

constexpr std::array<int, 2> SINAIS{SIGTERM, SIGINT};
// The runtime's own exit code for both signals, should raising one return.
constexpr int SAIDA_DO_SINAL = 3;

[[noreturn]] void morrer(int sinal)
{
    static_cast<void>(std::signal(sinal, SIG_DFL));
    static_cast<void>(std::raise(sinal));
    std::_Exit(SAIDA_DO_SINAL);
}

extern "C" void aoSinal(int sinal)
{
    const int agora = anotarPedido(sinal);
    if (agora != 0) {
        morrer(agora);
    }
    // The runtime resets the handler before each call.
    static_cast<void>(std::signal(sinal, aoSinal));
}

}  // namespace

void ouvirSinais()
{
    for (const int sinal : SINAIS) {
        if (std::signal(sinal, aoSinal) == SIG_IGN) {
            static_cast<void>(std::signal(sinal, SIG_IGN));
        }
    }
}

// The handler runs on the game's own thread, or on one of the runtime's own for Ctrl+C, and ends the process with
// the library's start or the window's opening unfinished; nothing of either, the window's memory included,
// outlives the process on Windows.
void reterSinais(Retido /*chamada*/) {}
void liberarSinais() {}

// The window belongs to the process's own thread on Windows: there is no server apart that could stop answering.
void limitarOFim(int /*saida*/, const char * /*aviso*/) {}
void limitarAEspera(std::chrono::milliseconds /*prazo*/, int /*saida*/, const char * /*motivo*/) {}
void tirarOLimite() {}

void encerrarDepoisDoLaco(int sinal)
{
    morrer(sinal);
}
