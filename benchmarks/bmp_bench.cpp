// What loading a 4096 x 4096 picture costs for each kind the game rewrites before the library decodes it, as a
// ratio to the library's own load_bmp of the same pixels stored as a plain 40-byte file, from repeated runs
// interleaved in this one process (medians), with the check and rewriting's own share; then the peak resident memory of
// loading the largest files, each in a process of its own (carga_bmp), against the file, one rewritten copy and the
// decoded bitmap together.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include "Arquivos.h"
#include "CorpusBmp.h"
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

void BM_Jogo(benchmark::State &state, const std::string &arquivo)
{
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

// Shows Google Benchmark's aggregates and keeps every repetition's time for the medians.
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
            }
        }
        ConsoleReporter::ReportRuns(agregados.empty() ? corridas : agregados);
    }

    void imprimir(const std::vector<Tipo> &lista) const
    {
        std::cout << "\nLoading at " << LADO << " x " << LADO << ", medians in ms, and the ratio to the library's "
                  << "load_bmp of the same pixels as a plain 40-byte file:\n"
                  << std::left << std::setw(30) << "kind" << std::right << std::setw(10) << "game" << std::setw(10)
                  << "library" << std::setw(8) << "ratio" << std::setw(10) << "rewrite\n";
        for (const Tipo &tipo : lista) {
            const std::string jogo = "BM_Jogo/" + tipo.nome;
            std::cout << std::left << std::setw(30) << tipo.nome << std::right;
            if (recusados.count(jogo) != 0) {
                std::cout << "  " << recusados.at(jogo) << "\n";
                continue;
            }
            const double nosso = mediana(jogo);
            const double deles = mediana("BM_Biblioteca/" + tipo.nome);
            std::cout << std::fixed << std::setprecision(1) << std::setw(10) << nosso << std::setw(10) << deles
                      << std::setprecision(2) << std::setw(7) << (deles > 0 ? nosso / deles : 0) << std::setprecision(1)
                      << std::setw(10) << mediana("BM_Reescrita/" + tipo.nome) << "\n";
        }
    }

private:
    double mediana(const std::string &nome) const
    {
        const auto achado = tempos.find(nome);
        if (achado == tempos.end() || achado->second.empty()) {
            return 0;
        }
        std::vector<double> valores = achado->second;
        std::sort(valores.begin(), valores.end());
        return valores[valores.size() / 2];
    }

    std::map<std::string, std::vector<double>> tempos;
    std::map<std::string, std::string> recusados;
};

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
    resumo.imprimir(lista);
    picoDeMemoria(pasta);
    benchmark::Shutdown();
    return 0;
}
