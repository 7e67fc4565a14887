// Counts crashes and stalls of BMP loading over the generated bad files and random mutations of valid ones, each
// in a child process: through the library's own load_bitmap, and through the game's safe reading. By hand:
//   contagem [MUTATIONS] [SEED]
#include <allegro.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>

#include "Arquivos.h"
#include "CorpusBmp.h"
#include "PastaTemporaria.h"
#include "imagem/cargaBmp.h"

namespace {

// Seconds a child may spend on one file. SIGALRM is left at its default action, so running over
// kills the child and the parent sees a death by signal.
constexpr int LIMITE_S = 5;
// The valid files mutated: the small ones, whose every byte a mutation may reach.
constexpr std::size_t PEQUENO = 1U << 20U;

// Each file adds to exactly one of the first four counts. The last overlaps them: a slow file is
// also counted as loaded or refused, so the five don't sum to the number of files.
struct Contagem {
    int carregados = 0;
    int recusados = 0;
    int quebras = 0;
    int travados = 0;
    int lentos = 0;
};

// The same count and seed give the same files again, since every choice is a plain remainder of
// the generator's output.
std::vector<Bytes> mutacoes(int quantas, unsigned semente)
{
    std::vector<Bytes> validos;
    for (const ArquivoBmp &arquivo : bmpsValidos()) {
        Bytes bytes = arquivo.gerar();
        if (bytes.size() <= PEQUENO) {
            validos.push_back(std::move(bytes));
        }
    }
    std::mt19937 aleatorio(semente);
    const std::vector<std::uint32_t> notaveis{0, 1, 2, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 16384};
    std::vector<Bytes> resultado;
    for (int i = 0; i < quantas; ++i) {
        Bytes b = validos[aleatorio() % validos.size()];
        switch (aleatorio() % 3) {
        case 0:
            // Overwrites one to eight bytes; the same position may be drawn twice.
            for (unsigned n = 1 + aleatorio() % 8; n > 0; --n) {
                b[aleatorio() % b.size()] = static_cast<unsigned char>(aleatorio());
            }
            break;
        case 1: {
            // Aims at the BMP header in four-byte steps after the two-byte signature: offsets 2,
            // 6, 10 and so on up to 2 + 4 * 12 = 50. Width is at 18 and height at 22.
            const std::size_t campo = 2 + 4 * (aleatorio() % 13);
            const std::uint32_t valor = aleatorio() % 2 == 0 ? notaveis[aleatorio() % notaveis.size()] : aleatorio();
            // Lowest byte first, as BMP stores numbers: 0x80000000 is written as 00 00 00 80.
            for (unsigned k = 0; k < 4 && campo + k < b.size(); ++k) {
                b[campo + k] = static_cast<unsigned char>(valor >> (8 * k));
            }
            break;
        }
        default:
            // The new length runs from 0 to one less than the old, so the file is always cut short
            // and may end up empty.
            b.resize(aleatorio() % b.size());
        }
        resultado.push_back(std::move(b));
    }
    return resultado;
}

// Loads the file in a child; the child's fate is the verdict.
void provar(const std::string &arquivo, int profundidade, bool seguro, Contagem &contagem)
{
    const auto inicio = std::chrono::steady_clock::now();
    const pid_t filho = fork();
    if (filho == 0) {
        // Set before Allegro starts, so its setup counts against the limit too.
        alarm(LIMITE_S);
        install_allegro(SYSTEM_NONE, &errno, atexit);
        // Must come before loading, because Allegro converts a loaded image to the current colour
        // depth.
        set_color_depth(profundidade);
        std::string problema;
        BITMAP *imagem = seguro ? carregarBmp(arquivo.c_str(), problema) : load_bitmap(arquivo.c_str(), nullptr);
        // Leaves without running exit handlers or flushing output buffers copied from the parent,
        // which could otherwise print table rows twice.
        _exit(imagem != nullptr ? 0 : 1);
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    // Covers the whole life of the child, process start and Allegro setup included.
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    // A killed child has no exit status to read, so it is counted here and never as slow.
    if (WIFSIGNALED(estado)) {
        (WTERMSIG(estado) == SIGALRM ? contagem.travados : contagem.quebras) += 1;
        return;
    }
    contagem.lentos += segundos > 1.0 ? 1 : 0;
    (WEXITSTATUS(estado) == 0 ? contagem.carregados : contagem.recusados) += 1;
}

void imprimir(const std::string &conjunto, int profundidade, const char *caminho, const Contagem &c)
{
    std::cout << conjunto << "\t" << profundidade << "\t" << caminho << "\t" << c.carregados << "\t" << c.recusados
              << "\t" << c.quebras << "\t" << c.travados << "\t" << c.lentos << "\n";
}

}  // namespace

int main(int argc, char **argv)
{
    // Text that isn't a number reads as 0, which leaves the mutation set empty.
    const int quantas = argc > 1 ? static_cast<int>(std::strtol(argv[1], nullptr, 10)) : 2000;
    const unsigned semente = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const PastaTemporaria pasta{"jogo-contagem"};
    std::vector<std::pair<std::string, std::vector<std::string>>> conjuntos{{"bad", {}}, {"mutations", {}}};
    int numero = 0;
    // The number runs on across both sets, so no mutation overwrites a bad file.
    const auto gravar = [&](const Bytes &bytes, std::vector<std::string> &lista) {
        const std::string arquivo = (pasta.caminho() / (std::to_string(numero++) + ".bmp")).string();
        gravarBytes(arquivo, bytes);
        lista.push_back(arquivo);
    };
    for (const ArquivoBmp &ruim : bmpsRuins()) {
        gravar(ruim.gerar(), conjuntos[0].second);
    }
    for (const Bytes &mutacao : mutacoes(quantas, semente)) {
        gravar(mutacao, conjuntos[1].second);
    }
    std::cout << "set\tdepth\tpath\tloaded\trefused\tcrashed\thung\tslow(>1s)\n";
    for (const auto &[nome, arquivos] : conjuntos) {
        for (const int profundidade : {8, 16, 32}) {
            // Every file is tried six times, three depths by two paths; the default 2000 mutations
            // alone start 12000 children, one after another.
            for (const bool seguro : {false, true}) {
                Contagem contagem;
                for (const std::string &arquivo : arquivos) {
                    provar(arquivo, profundidade, seguro, contagem);
                }
                imprimir(nome + " (" + std::to_string(arquivos.size()) + ")", profundidade,
                         seguro ? "safe reading" : "load_bitmap", contagem);
            }
        }
    }
    return 0;
}
