// What loading a 4096 x 4096 picture costs for each kind the game rewrites before the library decodes it, as a
// ratio to the library's own load_bmp of the same pixels stored as a plain 40-byte file, with the check and
// rewriting's own share. Three measures, so that a verdict does not rest on what the machine's neighbours do: wall
// time and the process's CPU time (user and system, as getrusage counts it), from repeated runs interleaved in this
// one process (medians, and the spread of the runs' ratios), and the instructions the load executes, which
// callgrind counts the same whatever else runs (one run of carga_bmp each). Then the peak resident memory of
// loading the largest files, each in a process of its own (carga_bmp), against the file, one rewritten copy and the
// decoded bitmap together.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include "Arquivos.h"
#include "CorpusBmp.h"
#include "Medidas.h"
#include "PastaTemporaria.h"
#include "Processo.h"
#include "imagem/cargaBmp.h"
#include "imagem/formatoBmp.h"
#include "imagem/reescritaBmp.h"
#include "imagem/verificacaoBmp.h"

namespace {

constexpr int LADO = 4096;

// One kind: the file as the game gets it, and the same pixels as a file the library reads as it stands.
struct Tipo {
    std::string nome;
    Bmp arquivo;
    Bmp simples;
};

Bmp semAlfa(Bmp bmp)
{
    bmp.info = 0;
    bmp.compressao = 0;
    bmp.mascaras.clear();
    bmp.alfa = 0;
    return bmp;
}

std::vector<Tipo> tipos()
{
    std::vector<Tipo> lista;
    Bmp argb = comMascaras(32, LADO, LADO, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    argb.info = 124;
    lista.push_back({"V5 32-bit ARGB bit fields", argb, semAlfa(argb)});
    Bmp rgb565 = camposDeBits(16, LADO, LADO);
    Bmp v5rgb565 = rgb565;
    v5rgb565.info = 124;
    lista.push_back({"V5 16-bit 5-6-5 bit fields", v5rgb565, rgb565});
    Bmp rgb24 = semCompressao(24, LADO, LADO);
    Bmp deCima = rgb24;
    deCima.deCimaParaBaixo = true;
    lista.push_back({"24-bit top-down", deCima, rgb24});
    Bmp oito = semCompressao(8, LADO, LADO);
    oito.paleta.resize(4);
    for (unsigned char &indice : oito.pixels) {
        indice &= 3U;
    }
    lista.push_back({"2-bit", semCompressao(2, LADO, LADO), oito});
    lista.push_back({"24-bit, passes unchanged", rgb24, rgb24});
    Bmp alfa6 = comMascaras(32, LADO, LADO, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    alfa6.compressao = BMP_CAMPOS_COM_ALFA;
    lista.push_back({"32-bit bit fields with alpha", alfa6, semAlfa(alfa6)});
    lista.push_back({"OS/2 RLE24", rle24(LADO, LADO), semCompressao(24, LADO, LADO)});
    lista.push_back({"64-bit", bits64(LADO, LADO), semCompressao(32, LADO, LADO)});
    return lista;
}

std::string gravar(const PastaTemporaria &pasta, const std::string &nome, const Bytes &bytes)
{
    const std::filesystem::path arquivo = pasta.caminho() / nome;
    gravarBytes(arquivo, bytes);
    return arquivo.string();
}

// The process's user and system CPU time over a benchmark's iterations, from getrusage, kept as ms per iteration in
// its counters. The system's share is the kernel's work for the load, most of it the first touch of fresh memory.
class TempoDeCpu {
public:
    explicit TempoDeCpu(benchmark::State &medido) : state(medido), inicio(agora()) {}
    ~TempoDeCpu()
    {
        const rusage fim = agora();
        const double iteracoes = std::max<double>(1, static_cast<double>(state.iterations()));
        state.counters["user_ms"] = segundos(fim.ru_utime, inicio.ru_utime) * 1e3 / iteracoes;
        state.counters["system_ms"] = segundos(fim.ru_stime, inicio.ru_stime) * 1e3 / iteracoes;
    }
    TempoDeCpu(const TempoDeCpu &) = delete;
    TempoDeCpu &operator=(const TempoDeCpu &) = delete;

private:
    static rusage agora()
    {
        rusage uso{};
        getrusage(RUSAGE_SELF, &uso);
        return uso;
    }
    static double segundos(const timeval &fim, const timeval &inicio)
    {
        return static_cast<double>(fim.tv_sec - inicio.tv_sec) +
               static_cast<double>(fim.tv_usec - inicio.tv_usec) / 1e6;
    }

    benchmark::State &state;
    rusage inicio;
};

void BM_Jogo(benchmark::State &state, const std::string &arquivo)
{
    const TempoDeCpu cpu(state);
    for (auto _ : state) {
        std::string problema;
        BITMAP *imagem = carregarBmp(arquivo.c_str(), problema);
        if (imagem == nullptr) {
            // Google Benchmark before 1.8 (Debian 12's) takes the message as a C string only.
            state.SkipWithError(("refused: " + problema).c_str());  // NOLINT(readability-redundant-string-cstr)
            break;
        }
        destroy_bitmap(imagem);
    }
}

// The check and the rewriting alone, from the bytes in memory: a copy of them each time, made outside the timing,
// since the rewriting may be made over them.
void BM_Reescrita(benchmark::State &state, const Bytes &bytes)
{
    for (auto _ : state) {
        state.PauseTiming();
        Bytes copia = bytes;
        state.ResumeTiming();
        FormatoBmp formato;
        problemaNoBmp(copia.data(), copia.size(), formato);
        benchmark::DoNotOptimize(reescreverBmp(std::move(copia), formato));
    }
}

void BM_Biblioteca(benchmark::State &state, const std::string &arquivo)
{
    const TempoDeCpu cpu(state);
    for (auto _ : state) {
        BITMAP *imagem = load_bmp(arquivo.c_str(), nullptr);
        if (imagem == nullptr) {
            state.SkipWithError("the library could not load it");
            break;
        }
        destroy_bitmap(imagem);
    }
}

// Why a run was refused, or nothing: Google Benchmark 1.8 renamed a run's error to a "skip" (Debian 12 carries 1.7,
// Debian 13 1.9), so each overload serves the releases whose run has its fields; 0, an int, picks the first where
// a release had both.
template <typename Corrida>
auto motivoDaRecusa(const Corrida &corrida, int /*antes*/) -> decltype(corrida.error_message)
{
    return corrida.error_occurred ? corrida.error_message : std::string();
}
template <typename Corrida>
auto motivoDaRecusa(const Corrida &corrida, long /*depois*/) -> decltype(corrida.skip_message)
{
    return corrida.skipped ? corrida.skip_message : std::string();
}

// Shows Google Benchmark's aggregates and keeps every repetition's wall and CPU time, in the order they ran.
class Resumo : public benchmark::ConsoleReporter {
public:
    Resumo() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &corridas) override
    {
        std::vector<Run> agregados;
        for (const Run &corrida : corridas) {
            if (corrida.run_type == Run::RT_Aggregate) {
                agregados.push_back(corrida);
            } else if (const std::string motivo = motivoDaRecusa(corrida, 0); !motivo.empty()) {
                recusados[corrida.run_name.str()] = motivo;
            } else {
                tempos[corrida.run_name.str()].push_back(corrida.GetAdjustedRealTime());
                temposDeCpu[corrida.run_name.str()].push_back(corrida.GetAdjustedCPUTime());
                for (const char *contador : {"user_ms", "system_ms"}) {
                    const auto achado = corrida.counters.find(contador);
                    if (achado != corrida.counters.end()) {
                        contadores[contador][corrida.run_name.str()].push_back(achado->second.value);
                    }
                }
            }
        }
        ConsoleReporter::ReportRuns(agregados.empty() ? corridas : agregados);
    }

    // The table, with each kind's instruction counts, game and library, where callgrind gave them.
    void imprimir(const std::vector<Tipo> &lista,
                  const std::map<std::string, std::pair<double, double>> &instrucoes) const
    {
        std::cout << "\nLoading at " << LADO << " x " << LADO << ": medians in ms, and ratios to the library's "
                  << "load_bmp of the same pixels as a plain 40-byte file:\nwall, CPU (user + system) and user "
                  << "CPU time as median [lowest, highest of the rounds]; the system's CPU ms, game / library; the\n"
                  << "instructions, from one callgrind run each; the check and rewriting alone, ms:\n"
                  << std::left << std::setw(30) << "kind" << std::right << std::setw(8) << "game" << std::setw(9)
                  << "library" << std::setw(20) << "wall ratio" << std::setw(20) << "CPU ratio" << std::setw(20)
                  << "user CPU ratio" << std::setw(12) << "system ms" << std::setw(14) << "instructions" << std::setw(9)
                  << "rewrite\n";
        for (const Tipo &tipo : lista) {
            const std::string jogo = "BM_Jogo/" + tipo.nome;
            const std::string biblioteca = "BM_Biblioteca/" + tipo.nome;
            std::cout << std::left << std::setw(30) << tipo.nome << std::right;
            if (recusados.count(jogo) != 0) {
                std::cout << "  " << recusados.at(jogo) << "\n";
                continue;
            }
            std::cout << std::fixed << std::setprecision(1) << std::setw(8) << mediana(tempos, jogo) << std::setw(9)
                      << mediana(tempos, biblioteca) << std::setw(20) << razoes(tempos, jogo, biblioteca)
                      << std::setw(20) << razoes(temposDeCpu, jogo, biblioteca) << std::setw(20)
                      << razoes(contadores.at("user_ms"), jogo, biblioteca) << std::setw(6)
                      << mediana(contadores.at("system_ms"), jogo) << " /" << std::setw(4)
                      << mediana(contadores.at("system_ms"), biblioteca);
            const auto contagem = instrucoes.find(tipo.nome);
            std::ostringstream razao;
            if (contagem != instrucoes.end() && contagem->second.second > 0) {
                razao << std::fixed << std::setprecision(3) << contagem->second.first / contagem->second.second;
            } else {
                razao << "-";
            }
            std::cout << std::setw(14) << razao.str() << std::setprecision(1) << std::setw(9)
                      << mediana(tempos, "BM_Reescrita/" + tipo.nome) << "\n";
        }
    }

private:
    using Tempos = std::map<std::string, std::vector<double>>;

    static double mediana(const Tempos &medidas, const std::string &nome)
    {
        const auto achado = medidas.find(nome);
        return achado == medidas.end() ? 0 : ::mediana(achado->second);
    }

    // The game's n-th run against the library's n-th, which ran beside it in the interleaved order.
    static std::string razoes(const Tempos &medidas, const std::string &nosso, const std::string &deles)
    {
        const auto a = medidas.find(nosso);
        const auto b = medidas.find(deles);
        return a == medidas.end() || b == medidas.end() ? "-" : ::razoes(a->second, b->second, 2);
    }

    Tempos tempos;
    Tempos temposDeCpu;
    std::map<std::string, Tempos> contadores{{"user_ms", {}}, {"system_ms", {}}};
    std::map<std::string, std::string> recusados;
};

// The instructions one load of `arquivo` executes, the game's or the library's alone, as callgrind counts them from
// the load's call to its return; 0 where it could not count them.
double instrucoes(const PastaTemporaria &pasta, const std::string &arquivo, bool daBiblioteca)
{
    const std::string saida = (pasta.caminho() / "callgrind.out").string();
    Execucao e{VALGRIND,
               {"--tool=callgrind", "--callgrind-out-file=" + saida, "--collect-atstart=no",
                "--toggle-collect=" + std::string(daBiblioteca ? "load_bmp" : "carregarBmp(*"), CARGA_BMP, arquivo},
               pasta.caminho().string(),
               {}};
    if (daBiblioteca) {
        e.argumentos.emplace_back("biblioteca");
    }
    Processo carga(e);
    carga.terminou(std::chrono::minutes(5));
    std::filesystem::remove(saida);
    const std::string texto = carga.saida();
    const std::size_t campo = texto.find("Collected :");
    return campo == std::string::npos ? 0 : std::strtod(texto.c_str() + campo + 11, nullptr);
}

// The largest files the game accepts: its loading's peak memory, in a process of its own.
void picoDeMemoria(const PastaTemporaria &pasta)
{
    constexpr std::size_t MIB = 1U << 20U;
    constexpr int LARGURA = 8192;
    constexpr int ALTURA = 4096;
    Bmp argb = comMascaras(32, LARGURA, ALTURA, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    argb.info = 124;
    argb.figura.clear();
    argb.intervalo = static_cast<std::uint32_t>(256 * MIB - 14 - 124 - argb.pixels.size());
    Bmp maior64 = bits64(LARGURA, ALTURA - 1);
    maior64.figura.clear();
    const std::vector<std::pair<std::string, Bmp>> maiores{{"V5 ARGB bit fields, 8192 x 4096, a gap", argb},
                                                           {"64-bit, 8192 x 4095", maior64}};
    std::cout << "\nPeak resident memory of a load, in MiB, against the file + one rewritten copy + the bitmap:\n"
              << std::left << std::setw(44) << "file" << std::right << std::setw(8) << "size" << std::setw(8) << "peak"
              << std::setw(8) << "bound" << std::setw(8) << "ratio\n";
    for (const auto &[nome, bmp] : maiores) {
        const Bytes bytes = serializar(bmp);
        const std::string arquivo = gravar(pasta, "maior.bmp", bytes);
        const double pixels = static_cast<double>(bmp.largura) * bmp.altura;
        const double limite = static_cast<double>(bytes.size()) / MIB + 2 * pixels * 4 / MIB;
        Processo carga(Execucao{CARGA_BMP, {arquivo}, pasta.caminho().string(), {}});
        carga.terminou(std::chrono::minutes(2));
        std::istringstream saida(carga.saida());
        long antes = 0;
        long pico = 0;
        saida >> antes >> pico;
        const double medido = static_cast<double>(pico - antes) / 1024;
        std::cout << std::left << std::setw(44) << nome << std::right << std::fixed << std::setprecision(0)
                  << std::setw(8) << static_cast<double>(bytes.size()) / MIB << std::setw(8) << medido << std::setw(8)
                  << limite << std::setprecision(2) << std::setw(7) << medido / limite << "\n";
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return 1;
    }
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    benchmark::Initialize(&argc, argv);
    const PastaTemporaria pasta("bmp-bench");
    const std::vector<Tipo> lista = tipos();
    std::vector<Bytes> arquivos;
    arquivos.reserve(lista.size());
    int numero = 0;
    for (const Tipo &tipo : lista) {
        const std::string prefixo = std::to_string(numero++);
        arquivos.push_back(serializar(tipo.arquivo));
        const std::string arquivo = gravar(pasta, prefixo + ".bmp", arquivos.back());
        // Google Benchmark before 1.8 (Debian 12's) takes the names as C strings only.
        // NOLINTBEGIN(readability-redundant-string-cstr)
        benchmark::RegisterBenchmark(("BM_Reescrita/" + tipo.nome).c_str(), BM_Reescrita, arquivos.back())
            ->Unit(benchmark::kMillisecond);
        const std::string simples = gravar(pasta, prefixo + "-simples.bmp", serializar(tipo.simples));
        benchmark::RegisterBenchmark(("BM_Jogo/" + tipo.nome).c_str(), BM_Jogo, arquivo)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Biblioteca/" + tipo.nome).c_str(), BM_Biblioteca, simples)
            ->Unit(benchmark::kMillisecond);
        // NOLINTEND(readability-redundant-string-cstr)
    }
    Resumo resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    std::map<std::string, std::pair<double, double>> contagens;
    if (std::filesystem::exists(VALGRIND)) {
        for (std::size_t i = 0; i < lista.size(); ++i) {
            const std::string prefixo = (pasta.caminho() / std::to_string(i)).string();
            contagens[lista[i].nome] = {instrucoes(pasta, prefixo + ".bmp", false),
                                        instrucoes(pasta, prefixo + "-simples.bmp", true)};
        }
    } else {
        std::cout << "\nNo valgrind here: the instructions are not counted.\n";
    }
    resumo.imprimir(lista, contagens);
    picoDeMemoria(pasta);
    benchmark::Shutdown();
    return 0;
}
