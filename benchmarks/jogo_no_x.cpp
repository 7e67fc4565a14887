// The built game in a private Xvfb, measured from outside with no instrumentation in it, beside a bare loop of
// the same library calls under the same server in the same run, and beside the Windows build under Wine when
// scripts/windows has made it:
// - frame rate: the picture moves exactly one pixel per frame while an arrow is held, so the distance a timed
//   hold moves it is the number of frames in that time; per second of wall time, and per second of the program's
//   CPU time (all its threads, from the scheduler's count), which the machine's other work changes far less;
// - time from start to the first frame on screen;
// - heap allocations (an LD_PRELOAD counter) for a short and a long run, hence per second and per frame;
// - resident memory of the game over a run of a fixed time.
// The programs take turns, round by round, and each ratio is given with the lowest and highest of the rounds'.
// Every part is bounded in time, so that a loaded machine makes the run no longer, only its frames fewer.
// Usage: jogo_no_x [SECONDS_FOR_RSS]  (default: 20)
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ratio>
#include <string>
#include <thread>
#include <vector>

#include "JogoWindows.h"
#include "Medidas.h"
#include "Partida.h"
#include "PastaTemporaria.h"
#include "Personagem.h"
#include "Processo.h"
#include "ServidorX.h"
#include "Wine.h"

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

namespace {

struct Programa {
    std::string nome;
    std::string janela;
    Execucao execucao;
};

Programa doLinux(const ServidorX &servidor, const std::string &nome, const std::string &caminho)
{
    return Programa{nome, nome, Execucao{caminho, {}, RAIZ, {{"DISPLAY", servidor.nome()}}}};
}

// The CPU time the process has run for, all its threads, in seconds: the scheduler's count in nanoseconds, the
// first field of each thread's schedstat.
double segundosDeCpu(pid_t pid)
{
    double total = 0;
    std::error_code erro;
    for (const auto &tarefa : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", erro)) {
        double nanossegundos = 0;
        std::ifstream(tarefa.path() / "schedstat") >> nanossegundos;
        total += nanossegundos / 1e9;
    }
    return total;
}

// What one hold gave: the frames it moved the picture by, and the wall and CPU time it took.
struct Segurada {
    double quadros = 0;
    double segundos = 0;
    double segundosDeCpu = 0;
};

// The picture's place on the still frame now, where part of it is seen whole.
std::optional<int> xExato(Partida &partida)
{
    const auto exata = Partida::posicaoExata(partida.cliente().esperarParado(partida.janela()));
    return exata ? std::optional<int>(exata->first) : std::nullopt;
}

// Holds the arrow for about `duracao`, from the picture's place `antes`: it moves one pixel a frame. Nothing, where
// the picture was not seen exactly after, as when the hold took it off the screen.
std::optional<Segurada> segurar(Partida &partida, int antes, unsigned long tecla, std::chrono::duration<double> duracao)
{
    const double cpuAntes = segundosDeCpu(partida.processo().id());
    const auto inicio = Relogio::now();
    partida.cliente().tecla(tecla, true);
    std::this_thread::sleep_until(inicio + duracao);
    partida.cliente().tecla(tecla, false);
    const std::chrono::duration<double> segurado = Relogio::now() - inicio;
    const double cpu = segundosDeCpu(partida.processo().id()) - cpuAntes;
    const std::optional<int> depois = xExato(partida);
    if (!depois) {
        return std::nullopt;
    }
    return Segurada{static_cast<double>(std::abs(*depois - antes)), segurado.count(), cpu};
}

// One program's figures, one entry a round: the medians of its holds' frame rates, and its start.
struct Velocidade {
    std::vector<double> fps;
    std::vector<double> fpsDeCpu;
    std::vector<double> inicioMs;
};

// One round of a program: its start, then 16 holds towards the screen's middle, each timed from the last to move
// the picture about 150 pixels, which keeps it on the screen however late the program sees a key; the frame rates
// are the medians of the holds', wall and CPU, since a hold as short as that is read with the delays of the key's
// way to the program. A hold that still took it off is left out, and the other arrow brings it back.
void medirVelocidade(const ServidorX &servidor, const Programa &programa, Velocidade &velocidade)
{
    const auto partida0 = Relogio::now();
    Partida partida(servidor, programa.execucao, programa.janela);
    velocidade.inicioMs.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - partida0).count());
    std::chrono::duration<double> duracao = 20ms;
    std::vector<double> fps;
    std::vector<double> fpsDeCpu;
    for (int validas = 0, vez = 0; validas < 16 && vez < 40; ++vez) {
        const int antes = xExato(partida).value_or(Personagem::X_INICIAL);
        const unsigned long tecla = antes > Personagem::X_INICIAL ? XK_Left : XK_Right;
        const std::optional<Segurada> s = segurar(partida, antes, tecla, duracao);
        if (!s) {
            duracao /= 2;
            const unsigned long volta = tecla == XK_Left ? XK_Right : XK_Left;
            partida.cliente().tecla(volta, true);
            partida.cliente().esperarQuadro(
                partida.janela(), [](const Imagem &quadro) { return Partida::posicaoExata(quadro).has_value(); },
                std::chrono::seconds(20));
            partida.cliente().tecla(volta, false);
            partida.cliente().esperarParado(partida.janela());
            continue;
        }
        if (s->quadros > 0) {
            duracao = std::chrono::duration<double>(std::min(0.5, 150 * s->segundos / s->quadros));
        }
        // The first hold, of a guessed length, only times the next.
        if (vez > 0) {
            fps.push_back(s->quadros / s->segundos);
            fpsDeCpu.push_back(s->segundosDeCpu > 0 ? s->quadros / s->segundosDeCpu : 0);
            ++validas;
        }
    }
    velocidade.fps.push_back(mediana(fps));
    velocidade.fpsDeCpu.push_back(mediana(fpsDeCpu));
    partida.sairComEsc();
}

unsigned long long alocacoes(const ServidorX &servidor, const Programa &programa, std::chrono::seconds duracao)
{
    const PastaTemporaria pasta("jogo-alocacoes");
    const std::filesystem::path arquivo = pasta.caminho() / "contagem";
    Execucao e = programa.execucao;
    precarregar(e, CONTADOR);
    e.ambiente["CONTADOR_ALOCACOES"] = arquivo.string();
    {
        Partida partida(servidor, e, programa.janela);
        std::this_thread::sleep_for(duracao);
        partida.sairComEsc();
    }
    unsigned long long contagem = 0;
    std::ifstream(arquivo) >> contagem;
    return contagem;
}

long residenteKb(pid_t pid)
{
    std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(estado, linha)) {
        if (linha.rfind("VmRSS:", 0) == 0) {
            return std::strtol(linha.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// The Windows build, unpacked on its own and run under Wine in the same server, for as long as it is measured.
struct BuildWindows {
    std::unique_ptr<JogoWindows> jogo;
    std::unique_ptr<Wine> wine;
};

// Frame rates and start times of the programs, in 3 interleaved runs each; returns the median frame rates.
std::map<std::string, double> medirQuadros(const ServidorX &servidor, const std::vector<Programa> &programas,
                                           const BuildWindows &windows)
{
    std::vector<Programa> medidos = programas;
    if (windows.wine) {
        medidos.push_back(
            Programa{"jogo.exe", "jogo", windows.wine->execucao("jogo.exe", windows.jogo->pasta().string())});
    }
    std::map<std::string, Velocidade> velocidades;
    for (int rodada = 0; rodada < 3; ++rodada) {
        for (const Programa &programa : medidos) {
            medirVelocidade(servidor, programa, velocidades[programa.nome]);
        }
    }
    std::cout << std::fixed << std::setprecision(0) << "In Xvfb at 24 bits, medians of 3 interleaved runs each"
              << (windows.wine ? " (jogo.exe: the Windows build under Wine, Direct3D on GDI)" : "") << ":\n"
              << std::left << std::setw(12) << "program" << std::right << std::setw(10) << "fps" << std::setw(16)
              << "fps of CPU" << std::setw(22) << "start to frame, ms\n";
    std::map<std::string, double> fps;
    for (const Programa &programa : medidos) {
        const Velocidade &v = velocidades[programa.nome];
        fps[programa.nome] = mediana(v.fps);
        std::cout << std::left << std::setw(12) << programa.nome << std::right << std::setw(10) << fps[programa.nome]
                  << std::setw(16) << mediana(v.fpsDeCpu) << std::setw(21) << mediana(v.inicioMs) << "\n";
    }
    const Velocidade &jogo = velocidades["jogo"];
    const Velocidade &nu = velocidades["laco_nu"];
    std::cout << "game / bare loop, median [lowest, highest of the rounds]:\n"
              << "  fps                 " << razoes(jogo.fps, nu.fps, 3) << "\n"
              << "  fps of CPU          " << razoes(jogo.fpsDeCpu, nu.fpsDeCpu, 3) << "\n"
              << "  start to frame      " << razoes(jogo.inicioMs, nu.inicioMs, 3) << "\n";
    if (windows.wine) {
        const Velocidade &exe = velocidades["jogo.exe"];
        std::cout << "Windows build under Wine / game: fps " << razoes(exe.fps, jogo.fps, 3) << ", fps of CPU "
                  << razoes(exe.fpsDeCpu, jogo.fpsDeCpu, 3) << "\n";
    }
    std::cout << "\n";
    return fps;
}

void medirAlocacoes(const ServidorX &servidor, const std::vector<Programa> &programas,
                    const std::map<std::string, double> &fps)
{
    std::cout << "Heap allocations (LD_PRELOAD counter), runs of 1 s and 4 s after the first frame:\n"
              << std::left << std::setw(12) << "program" << std::right << std::setw(10) << "1 s" << std::setw(10)
              << "4 s" << std::setw(14) << "per second" << std::setw(14) << "per frame\n";
    for (const Programa &programa : programas) {
        const auto curta = alocacoes(servidor, programa, 1s);
        const auto longa = alocacoes(servidor, programa, 4s);
        const double porSegundo = (static_cast<double>(longa) - static_cast<double>(curta)) / 3.0;
        std::cout << std::left << std::setw(12) << programa.nome << std::right << std::setw(10) << curta
                  << std::setw(10) << longa << std::setw(14) << std::setprecision(1) << porSegundo << std::setw(13)
                  << std::setprecision(5) << porSegundo / fps.at(programa.nome) << "\n";
    }
}

void medirResidente(const ServidorX &servidor, const Programa &jogo, double segundos, double fps)
{
    Partida partida(servidor, jogo.execucao, jogo.janela);
    std::this_thread::sleep_for(1s);
    const long primeiro = residenteKb(partida.processo().id());
    long maior = primeiro;
    const auto fim = Relogio::now() + std::chrono::duration<double>(segundos);
    while (Relogio::now() < fim) {
        std::this_thread::sleep_for(std::min<std::chrono::duration<double>>(5s, fim - Relogio::now()));
        maior = std::max(maior, residenteKb(partida.processo().id()));
    }
    const long ultimo = residenteKb(partida.processo().id());
    partida.sairComEsc();
    std::cout << "\nResident memory of the game over " << std::setprecision(0) << segundos << " s (about "
              << std::setprecision(2) << segundos * fps / 1e6 << " million frames at the fps above): first " << primeiro
              << " kB, largest " << maior << " kB, last " << ultimo << " kB\n";
}

}  // namespace

int main(int argc, char **argv)
{
    const ServidorX servidor(24);
    const std::vector<Programa> programas{doLinux(servidor, "jogo", JOGO), doLinux(servidor, "laco_nu", LACO_NU)};
    std::map<std::string, double> fps;
    {
        BuildWindows windows;
        if (!std::filesystem::exists(ZIP_WINDOWS)) {
            std::cout << "No " << ZIP_WINDOWS << " (scripts/windows makes it): the Windows build is not measured.\n\n";
        } else if (!Wine::instalado()) {
            std::cout << "No Wine here: the Windows build is not measured.\n\n";
        } else {
            windows.jogo = std::make_unique<JogoWindows>();
            windows.wine = std::make_unique<Wine>(servidor, PREFIXO_WINE, Gerente::Nenhum);
        }
        fps = medirQuadros(servidor, programas, windows);
    }
    medirAlocacoes(servidor, programas, fps);
    const double segundos = argc > 1 ? std::strtod(argv[1], nullptr) : 20;
    medirResidente(servidor, programas[0], segundos, fps["jogo"]);
    return 0;
}
