// Preloaded into the real game: its read of the picture never returns, so that a test catches the game in the
// middle of loading for as long as it likes, however fast the machine reads. The file that JOGO_LEITURA_PARADA
// names is made as the read begins.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

bool ehAFigura(int descritor)
{
    char caminho[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descritor);
    const ssize_t tamanho = readlink(link.c_str(), caminho, sizeof caminho - 1);
    const std::string nome = "/Objeto1.bmp";
    return tamanho > static_cast<ssize_t>(nome.size()) &&
           std::string(caminho, static_cast<std::size_t>(tamanho)).rfind(nome) ==
               static_cast<std::size_t>(tamanho) - nome.size();
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library names them its own way.
extern "C" ssize_t read(int descritor, void *destino, size_t quantos)
{
    using Leitura = ssize_t (*)(int, void *, size_t);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym gives the C library's own function.
    static const auto ler = reinterpret_cast<Leitura>(dlsym(RTLD_NEXT, "read"));
    const char *marca = std::getenv("JOGO_LEITURA_PARADA");
    if (marca != nullptr && ehAFigura(descritor)) {
        close(open(marca, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        // The termination requests are taken by the game's own thread, which ends the process from there.
        while (true) {
            pause();
        }
    }
    return ler(descritor, destino, quantos);
}
