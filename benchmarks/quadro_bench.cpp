// What one pass of the frame loop costs on 800 x 600 memory bitmaps at 32, 16 and 8 bits: the game's own pass,
// the same library calls in a bare loop (the floor), each call alone (where the time goes), and raw memset and
// memcpy of the same bytes (the machine's limit). Prints Google Benchmark's table, then frames per second and the
// ratio of each to the floor, from the fastest of repeated, interleaved runs in this one process, by wall time and
// by the process's CPU time, which the machine's other work changes less.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>

#include "Jogo.h"
#include "Personagem.h"

namespace {

// Bitmaps at one depth: a stand-in screen, and the picture as the game loads it.
class Cena {
public:
    explicit Cena(int profundidade) : tela(criar(profundidade))
    {
        clear_bitmap(tela);
        screen = tela;
    }
    ~Cena()
    {
        screen = nullptr;
        destroy_bitmap(tela);
    }
    Cena(const Cena &) = delete;
    Cena &operator=(const Cena &) = delete;

private:
    static BITMAP *criar(int profundidade)
    {
        set_color_depth(profundidade);
        return create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
    }

    BITMAP *tela;
};

std::size_t bytesDaTela(int profundidade)
{
    return static_cast<std::size_t>(Jogo::LARGURA) * Jogo::ALTURA * static_cast<std::size_t>((profundidade + 7) / 8);
}

void quadrosPorSegundo(benchmark::State &state)
{
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PassoDoJogo(benchmark::State &state)
{
    const Cena cena(static_cast<int>(state.range(0)));
    Jogo jogo;
    Personagem personagem;
    jogo.setpersonagem(&personagem);
    personagem.setbuffer(jogo.getbuffer());
    for (auto _ : state) {
        benchmark::DoNotOptimize(jogo.Quadro());
    }
    quadrosPorSegundo(state);
}

enum Passos : unsigned { DESENHO = 1, COPIA = 2, LIMPEZA = 4, TODOS = 7 };

// The frame loop's library calls and nothing else, or only some of them.
void BM_ChamadasDaBiblioteca(benchmark::State &state)
{
    const Cena cena(static_cast<int>(state.range(0)));
    const auto passos = static_cast<unsigned>(state.range(1));
    BITMAP *buffer = create_bitmap(Jogo::LARGURA, Jogo::ALTURA);
    clear_bitmap(buffer);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    BITMAP *imagem = load_bitmap(Personagem::ARQUIVO, nullptr);
    int x = Personagem::X_INICIAL;
    for (auto _ : state) {
        if ((passos & DESENHO) != 0) {
            draw_sprite(buffer, imagem, x, Personagem::Y_INICIAL);
        }
        if ((passos & COPIA) != 0) {
            blit(buffer, screen, 0, 0, 0, 0, Jogo::LARGURA, Jogo::ALTURA);
        }
        x += key[KEY_RIGHT] - key[KEY_LEFT];
        if ((passos & LIMPEZA) != 0) {
            clear_bitmap(buffer);
        }
        benchmark::ClobberMemory();
    }
    destroy_bitmap(imagem);
    destroy_bitmap(buffer);
    quadrosPorSegundo(state);
}

void BM_MemsetMemcpy(benchmark::State &state)
{
    const std::size_t bytes = bytesDaTela(static_cast<int>(state.range(0)));
    std::vector<unsigned char> buffer(bytes, 1);
    std::vector<unsigned char> tela(bytes, 0);
    for (auto _ : state) {
        std::memcpy(tela.data(), buffer.data(), bytes);
        std::memset(buffer.data(), 0, bytes);
        benchmark::ClobberMemory();
    }
    quadrosPorSegundo(state);
}

BENCHMARK(BM_PassoDoJogo)->Arg(32)->Arg(16)->Arg(8);
BENCHMARK(BM_ChamadasDaBiblioteca)->ArgsProduct({{32, 16, 8}, {TODOS, DESENHO, COPIA, LIMPEZA}});
BENCHMARK(BM_MemsetMemcpy)->Arg(32)->Arg(16)->Arg(8);

// Shows Google Benchmark's aggregates and keeps each benchmark's fastest repetition for the summary: on a shared
// machine other work only ever adds time, so the fastest repetition is the least disturbed one.
class Resumo : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &corridas) override
    {
        std::vector<Run> agregados;
        for (const Run &corrida : corridas) {
            if (corrida.run_type == Run::RT_Aggregate) {
                agregados.push_back(corrida);
                continue;
            }
            double &melhor = fps[corrida.run_name.str()];
            melhor = std::max(melhor, 1e9 / corrida.GetAdjustedRealTime());
            double &melhorDeCpu = fpsDeCpu[corrida.run_name.str()];
            melhorDeCpu = std::max(melhorDeCpu, 1e9 / corrida.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(agregados.empty() ? corridas : agregados);
    }

    void imprimir() const
    {
        std::cout
            << "\nFastest of the repetitions, in frames per second of wall time, and the cost of a pass as a ratio\n"
            << "to the bare library calls, by wall and by CPU time:\n"
            << std::left << std::setw(10) << "depth" << std::setw(34) << "what" << std::right << std::setw(12) << "fps"
            << std::setw(13) << "cost/floor" << std::setw(12) << "CPU\n";
        const std::vector<std::pair<std::string, std::string>> linhas{
            {"BM_PassoDoJogo/%d", "the game's pass"},
            {"BM_ChamadasDaBiblioteca/%d/7", "bare library calls (floor)"},
            {"BM_ChamadasDaBiblioteca/%d/1", "  draw_sprite alone"},
            {"BM_ChamadasDaBiblioteca/%d/2", "  blit alone"},
            {"BM_ChamadasDaBiblioteca/%d/4", "  clear_bitmap alone"},
            {"BM_MemsetMemcpy/%d", "memcpy + memset (machine limit)"}};
        for (const int profundidade : {32, 16, 8}) {
            const double piso = valor(fps, "BM_ChamadasDaBiblioteca/%d/7", profundidade);
            const double pisoDeCpu = valor(fpsDeCpu, "BM_ChamadasDaBiblioteca/%d/7", profundidade);
            for (const auto &[modelo, nome] : linhas) {
                const double medido = valor(fps, modelo, profundidade);
                const double medidoDeCpu = valor(fpsDeCpu, modelo, profundidade);
                std::cout << std::left << std::setw(10) << std::to_string(profundidade) + " bits" << std::setw(34)
                          << nome << std::right << std::setw(12) << std::fixed << std::setprecision(0) << medido
                          << std::setw(13) << std::setprecision(3) << (medido > 0 ? piso / medido : 0) << std::setw(11)
                          << (medidoDeCpu > 0 ? pisoDeCpu / medidoDeCpu : 0) << "\n";
            }
        }
    }

private:
    static double valor(const std::map<std::string, double> &medidas, const std::string &modelo, int profundidade)
    {
        std::string nome = modelo;
        nome.replace(nome.find("%d"), 2, std::to_string(profundidade));
        const auto achado = medidas.find(nome);
        return achado != medidas.end() ? achado->second : 0.0;
    }

    std::map<std::string, double> fps;
    std::map<std::string, double> fpsDeCpu;
};

}  // namespace

int main(int argc, char **argv)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Resumo resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    resumo.imprimir();
    benchmark::Shutdown();
    return 0;
}
