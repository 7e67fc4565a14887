// The zip unpacked with CMake's own tar, which reads zip files, so that no unzip program is needed; the paced build.
#include "JogoWindows.h"

#include <stdexcept>

#include "Processo.h"

using namespace std::chrono_literals;

const std::string ZIP_WINDOWS = ZIP_DO_WINDOWS;
const std::string COMPASSADO_WINDOWS = COMPASSADO_DO_WINDOWS;
const std::string PREFIXO_WINE = PREFIXO_DO_WINE;
// Built from PREFIXO_WINE, so it must stay below it: constants in one file are initialised from
// top to bottom.
const std::string PREFIXO_WINE_GERENCIADO = PREFIXO_WINE + "-gerenciado";

JogoWindows::JogoWindows() : temporaria("jogo windows \xc3\xa7")
{
    Processo tar(Execucao{CMAKE, {"-E", "tar", "xf", ZIP_WINDOWS}, pasta().string(), {}});
    // The status is read only once tar has ended within the minute. If this throws, `temporaria`
    // is already built and is destroyed, taking the folder with it.
    if (!tar.terminou(60s) || comoTerminou(tar.status()) != "exit 0") {
        throw std::runtime_error("cannot unpack " + ZIP_WINDOWS + ": " + tar.saida());
    }
}

std::string JogoWindows::compassado() const
{
    const std::filesystem::path exe(COMPASSADO_WINDOWS);
    std::error_code erro;
    // Without an overwrite option copy_file refuses an existing target, so a second call on the
    // same object throws.
    std::filesystem::copy_file(exe, pasta() / exe.filename(), erro);
    if (erro) {
        throw std::runtime_error("cannot copy the paced build " + COMPASSADO_WINDOWS +
                                 " (scripts/windows makes it): " + erro.message());
    }
    return exe.filename().string();
}
