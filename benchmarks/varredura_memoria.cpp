// The memory sweep, by hand: the real game in Xvfb under each address-space limit (ulimit -v) from 8 MiB to
// 600 MiB, 1 MiB apart up to 64 MiB and 8 MiB apart beyond, with the keyboard map changing all along, as
// `xmodmap` in a loop changes it, while the game starts and plays. Each run must play, end with status 255 naming
// the shortage, or be refused by the system's loader (127): a run ended by a signal or hung is a fault, and the
// sweep's own status is 1 if any was seen. Prints each limit's outcome, a count of each kind, and the band of
// limits each kind was seen in.
// With --ocupado, one busy loop runs on each core the sweep may run on, as on a loaded machine, where the game's
// threads wait their turn: `taskset -c 0,1 varredura_memoria --ocupado` measures on two busy cores.
// Usage: varredura_memoria [--ocupado] [PASSES [GAME]]  (default: 2 passes, the built game)
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

// One busy loop pinned to each core this process may run on, each ended with the sweep.
class Ocupacao {
public:
    Ocupacao()
    {
        cpu_set_t nucleos;
        CPU_ZERO(&nucleos);
        sched_getaffinity(0, sizeof nucleos, &nucleos);
        for (int nucleo = 0; nucleo < CPU_SETSIZE; ++nucleo) {
            if (CPU_ISSET(nucleo, &nucleos)) {
                ocupar(nucleo);
            }
        }
    }
    ~Ocupacao()
    {
        for (const pid_t laco : lacos) {
            kill(laco, SIGKILL);
            waitpid(laco, nullptr, 0);
        }
    }
    Ocupacao(const Ocupacao &) = delete;
    Ocupacao &operator=(const Ocupacao &) = delete;

    std::size_t nucleos() const { return lacos.size(); }

private:
    void ocupar(int nucleo)
    {
        const pid_t laco = fork();
        if (laco == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            cpu_set_t so;
            CPU_ZERO(&so);
            CPU_SET(nucleo, &so);
            sched_setaffinity(0, sizeof so, &so);
            for (volatile unsigned long voltas = 0;; voltas = voltas + 1) {
            }
        }
        if (laco > 0) {
            lacos.push_back(laco);
        }
    }

    std::vector<pid_t> lacos;
};

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    const bool ocupado = !argumentos.empty() && argumentos.front() == "--ocupado";
    if (ocupado) {
        argumentos.erase(argumentos.begin());
    }
    const long passes = !argumentos.empty() ? std::strtol(argumentos[0].c_str(), nullptr, 10) : 2;
    const std::string jogo = argumentos.size() > 1 ? argumentos[1] : JOGO;
    const ServidorX servidor(24);
    const std::unique_ptr<Ocupacao> ocupacao = ocupado ? std::make_unique<Ocupacao>() : nullptr;
    std::cout << (ocupado ? "busy: one loop on each of " + std::to_string(ocupacao->nucleos()) + " cores" : "idle")
              << "\n";
    std::map<std::string, int> contagem;
    std::map<std::string, std::pair<unsigned long, unsigned long>> faixas;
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
            auto faixa = faixas.try_emplace(qual, mib, mib).first;
            faixa->second.first = std::min(faixa->second.first, mib);
            faixa->second.second = std::max(faixa->second.second, mib);
            const bool bom = qual == "plays" || qual == "exit 255" || qual == "exit 127";
            falhou = falhou || !bom;
            std::cout << "pass " << passe << " " << mib << " MiB: " << (bom ? "" : "FAULT ")
                      << fim.substr(0, fim.find('\n')) << std::endl;
        }
    }
    std::cout << "\n";
    for (const auto &[qual, vezes] : contagem) {
        std::cout << qual << ": " << vezes << " runs, from " << faixas[qual].first << " to " << faixas[qual].second
                  << " MiB\n";
    }
    return falhou ? EXIT_FAILURE : EXIT_SUCCESS;
}
