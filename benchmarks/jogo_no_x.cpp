// The built game in a private Xvfb, measured from outside with no instrumentation in it, beside a bare loop of
// the same library calls under the same server in the same run, and beside the Windows build under Wine when
// scripts/windows has made it:
// - frame rate: the picture moves exactly one pixel per frame while an arrow is held, so the distance a timed
//   hold moves it is the number of frames in that time;
// - time from start to the first frame on screen;
// - heap allocations (an LD_PRELOAD counter) for a short and a long run, hence per second and per frame;
// - resident memory of the game over at least a million frames.
// Usage: jogo_no_x [SECONDS_FOR_RSS]  (default: long enough for a million frames)
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <ratio>
#include <string>
#include <thread>
#include <vector>

#include "JogoWindows.h"
#include "Partida.h"
#include "PastaTemporaria.h"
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

double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    return valores.empty() ? 0.0 : valores[valores.size() / 2];
}

Programa doLinux(const ServidorX &servidor, const std::string &nome, const std::string &caminho)
{
    return Programa{nome, nome, Execucao{caminho, {}, RAIZ, {{"DISPLAY", servidor.nome()}}}};
}

// Holds the key for about `duracao` and returns frames per second: pixels moved over the time held.
double segurar(Partida &partida, unsigned long tecla, std::chrono::duration<double> duracao)
{
    const int antes = Partida::posicao(partida.cliente().esperarParado(partida.janela())).first;
    const auto inicio = Relogio::now();
    partida.cliente().tecla(tecla, true);
    std::this_thread::sleep_until(inicio + duracao);
    partida.cliente().tecla(tecla, false);
    const std::chrono::duration<double> segurado = Relogio::now() - inicio;
    const int depois = Partida::posicao(partida.cliente().esperarParado(partida.janela())).first;
    return std::abs(depois - antes) / segurado.count();
}

struct Velocidade {
    std::vector<double> fps;
    std::vector<double> inicioMs;
};

void medirVelocidade(const ServidorX &servidor, const Programa &programa, Velocidade &velocidade)
{
    const auto partida0 = Relogio::now();
    Partida partida(servidor, programa.execucao, programa.janela);
    velocidade.inicioMs.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - partida0).count());
    // A first short hold tells the speed, so that the timed holds keep the picture on the screen.
    const double estimado = std::max(100.0, segurar(partida, XK_Right, 20ms));
    const std::chrono::duration<double> duracao(std::min(0.5, 250.0 / estimado));
    segurar(partida, XK_Left, 20ms);
    for (int vez = 0; vez < 6; ++vez) {
        velocidade.fps.push_back(segurar(partida, vez % 2 == 0 ? XK_Right : XK_Left, duracao));
    }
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
              << std::left << std::setw(12) << "program" << std::right << std::setw(10) << "fps" << std::setw(22)
              << "start to frame, ms\n";
    std::map<std::string, double> fps;
    for (const Programa &programa : medidos) {
        fps[programa.nome] = mediana(velocidades[programa.nome].fps);
        std::cout << std::left << std::setw(12) << programa.nome << std::right << std::setw(10) << fps[programa.nome]
                  << std::setw(21) << mediana(velocidades[programa.nome].inicioMs) << "\n";
    }
    std::cout << std::setprecision(3) << "game fps / bare loop fps: " << fps["jogo"] / fps["laco_nu"] << "\n";
    if (windows.wine) {
        std::cout << "Windows build under Wine fps / game fps: " << fps["jogo.exe"] / fps["jogo"] << "\n";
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
              << std::setprecision(2) << segundos * fps / 1e6 << " million frames): first " << primeiro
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
    const double segundos = argc > 1 ? std::strtod(argv[1], nullptr) : std::ceil(1.0e6 / fps["jogo"]) + 5;
    medirResidente(servidor, programas[0], segundos, fps["jogo"]);
    return 0;
}
