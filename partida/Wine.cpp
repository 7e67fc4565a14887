// The Wine prefix and its processes, driven with Wine's own commands: wineboot, reg and wineserver.
#include "Wine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

using namespace std::chrono_literals;

namespace {

// One of Wine's programs where the build found it.
std::string programa(const std::string &caminho, const std::string &nome)
{
    if (access(caminho.c_str(), X_OK) != 0) {
        throw std::runtime_error(nome + " is not installed (the build found none)");
    }
    return caminho;
}

}  // namespace

Wine::Wine(const ServidorX &servidorX, std::string pasta, Gerente gerente)
    : servidor(servidorX), prefixo(std::move(pasta)), gerenciadas(gerente == Gerente::Presente ? "Y" : "N"),
      wine(programa(WINE, "wine")), wineserver(programa(WINESERVER, "wineserver"))
{
    if (!preparado()) {
        executar({wine, "wineboot", "--init"});
        executar({wine, "reg", "add", R"(HKCU\Software\Wine\Direct3D)", "/v", "renderer", "/t", "REG_SZ", "/d", "gdi",
                  "/f"});
        executar({wine, "reg", "add", R"(HKCU\Software\Wine\X11 Driver)", "/v", "Managed", "/t", "REG_SZ", "/d",
                  gerenciadas, "/f"});
        // The registry reaches the prefix's files when the wineserver ends.
        executar({wineserver, "--wait"});
        if (!preparado()) {
            throw std::runtime_error("could not prepare the Wine prefix " + prefixo);
        }
    }
}

bool Wine::instalado()
{
    return access(WINE, X_OK) == 0 && access(WINESERVER, X_OK) == 0;
}

Wine::~Wine()
{
    try {
        executar({wineserver, "--kill"});
    } catch (const std::exception &) {
        // Nothing more can be done from a destructor; the processes die with the X server they draw on.
    }
    removerPastaDoServidor();
}

void Wine::removerPastaDoServidor() const
{
    // The wineserver keeps its socket in a folder of the temporary directory that it names in the prefix, and
    // leaves both behind; without them the next one makes them anew.
    const std::filesystem::path registro = std::filesystem::path(prefixo) / "wineserver";
    std::string nome;
    std::ifstream(registro) >> nome;
    std::error_code erro;
    if (nome.rfind("wine-", 0) == 0 && nome.find('/') == std::string::npos) {
        std::filesystem::remove_all(std::filesystem::temp_directory_path(erro) / nome, erro);
    }
    std::filesystem::remove(registro, erro);
}

bool Wine::preparado() const
{
    std::ifstream registro(prefixo + "/user.reg");
    const std::string texto{std::istreambuf_iterator<char>(registro), {}};
    return texto.find(R"([Software\\Wine\\Direct3D])") != std::string::npos &&
           texto.find(R"("renderer"="gdi")") != std::string::npos &&
           texto.find(R"([Software\\Wine\\X11 Driver])") != std::string::npos &&
           texto.find(R"("Managed"=")" + gerenciadas + "\"") != std::string::npos;
}

void Wine::executar(const std::vector<std::string> &comando) const
{
    Processo processo(Execucao{comando.front(), {comando.begin() + 1, comando.end()}, ".", ambiente("-all")});
    if (!processo.terminou(120s)) {
        throw std::runtime_error(comando.front() + " " + comando.at(1) + " did not end");
    }
}

std::map<std::string, std::optional<std::string>> Wine::ambiente(const std::string &depuracao) const
{
    return {{"DISPLAY", servidor.nome()},
            {"WINEPREFIX", prefixo},
            {"WINEARCH", "win64"},
            // No Mono or Gecko prompt; and no menu entries or file types written for the user outside the prefix.
            {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
            {"WINEDEBUG", depuracao}};
}

Execucao Wine::execucao(const std::string &exe, const std::string &pasta, const std::string &depuracao) const
{
    return Execucao{wine, {exe}, pasta, ambiente(depuracao)};
}

bool Wine::esperarFim(std::chrono::milliseconds espera) const
{
    Processo processo(Execucao{wineserver, {"--wait"}, ".", ambiente("-all")});
    return processo.terminou(espera);
}
