// Unpacking with CMake's own tar, which reads zip files, so that no unzip program is needed.
#include "JogoWindows.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "Processo.h"

using namespace std::chrono_literals;

const std::string ZIP_WINDOWS = ZIP_DO_WINDOWS;
const std::string PREFIXO_WINE = PREFIXO_DO_WINE;

JogoWindows::JogoWindows()
{
    std::string modelo = (std::filesystem::temp_directory_path() / "jogo windows \xc3\xa7-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    caminho = modelo;
    Processo tar(Execucao{CMAKE, {"-E", "tar", "xf", ZIP_WINDOWS}, caminho, {}});
    if (!tar.terminou(60s) || comoTerminou(tar.status()) != "exit 0") {
        const std::string saida = tar.saida();
        std::filesystem::remove_all(caminho);
        throw std::runtime_error("cannot unpack " + ZIP_WINDOWS + ": " + saida);
    }
}

JogoWindows::~JogoWindows()
{
    std::filesystem::remove_all(caminho);
}
