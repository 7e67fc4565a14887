// The memory sweep, by hand: the real game in Xvfb under each address-space limit (ulimit -v) from 8 MiB to
// 600 MiB, 1 MiB apart up to 64 MiB and 8 MiB apart beyond, with the keyboard map changing all along, as
// `xmodmap` in a loop changes it, while the game starts and plays. Each run must play, end with status 255 naming
// the shortage, or be refused by the system's loader (127): a run ended by a signal or hung is a fault, and the
// sweep's own status is 1 if any was seen. Prints each limit's outcome and a count of each kind.
// Usage: varredura_memoria [PASSES [GAME]]  (default: 2 passes, the built game)
#include <sys/resource.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Limite.h"
#include "Partida.h"
#include "PastaTemporaria.h"
#include "ServidorX.h"

namespace {

constexpr unsigned long MIB = 1UL << 20U;

std::vector<unsigned long> limites()
{
    std::vector<unsigned long> todos;
    for (unsigned long mib = 8; mib <= 64; ++mib) {
        todos.push_back(mib);
    }
    for (unsigned long mib = 72; mib <= 600; mib += 8) {
        todos.push_back(mib);
    }
    return todos;
}

// The kind of an outcome: "plays", "exit 255", "exit 127", "signal 11", "hung"..., whether the game played first
// or not.
std::string tipo(const std::string &fim)
{
    const std::string jogou = "played, then ";
    const std::string resto = fim.rfind(jogou, 0) == 0 ? fim.substr(jogou.size()) : fim;
    return resto.substr(0, resto.find_first_of(",:"));
}

}  // namespace

int main(int argc, char **argv)
{
    const long passes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2;
    const std::string jogo = argc > 2 ? argv[2] : JOGO;
    const ServidorX servidor(24);
    std::map<std::string, int> contagem;
    bool falhou = false;
    for (long passe = 1; passe <= passes; ++passe) {
        for (const unsigned long mib : limites()) {
            Execucao execucao = execucaoDoJogo(servidor);
            execucao.programa = jogo;
            // No message box: the message comes on standard output, where the sweep reads it.
            execucao.ambiente["PATH"] = "/nonexistent";
            const std::string fim = jogarComLimite(servidor, execucao, RLIMIT_AS, mib * MIB, true);
            const std::string qual = tipo(fim);
            ++contagem[qual];
            const bool bom = qual == "plays" || qual == "exit 255" || qual == "exit 127";
            falhou = falhou || !bom;
            std::cout << "pass " << passe << " " << mib << " MiB: " << (bom ? "" : "FAULT ")
                      << fim.substr(0, fim.find('\n')) << std::endl;
        }
    }
    std::cout << "\n";
    for (const auto &[qual, vezes] : contagem) {
        std::cout << qual << ": " << vezes << " runs\n";
    }
    return falhou ? EXIT_FAILURE : EXIT_SUCCESS;
}
