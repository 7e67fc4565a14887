// Reading a file's bytes, the same way on every system: a regular file of sane size, read whole.
#include "imagem/leitura.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sistema/leitura_so.h"

namespace {

// Reads until the end of the file or `tamanho` bytes, whichever comes first. False on a read error. Each piece
// goes through a buffer that stays in the cache and is appended, so the file's bytes are written into `dados` once,
// with no zero-fill before them. A large picture's loading time is mostly spent touching memory.
bool lerTudo(int descritor, std::size_t tamanho, std::vector<unsigned char> &dados)
{
    constexpr std::size_t PEDACO = 1U << 20U;
    std::vector<unsigned char> pedaco(std::min(tamanho, PEDACO));
    dados.clear();
    dados.reserve(tamanho);
    long long parte = 1;
    while (dados.size() < tamanho &&
           (parte = lerBytes(descritor, pedaco.data(), std::min(pedaco.size(), tamanho - dados.size()))) > 0) {
        dados.insert(dados.end(), pedaco.begin(), pedaco.begin() + parte);
    }
    return parte >= 0;
}

// What the path holds in place of a regular file, or "" for a regular file.
std::string emVezDeArquivo(TipoDeArquivo tipo)
{
    switch (tipo) {
    case TipoDeArquivo::Regular:
        return "";
    case TipoDeArquivo::Pasta:
        return "it is a folder, not a regular file";
    case TipoDeArquivo::Dispositivo:
        return "it is a device, not a regular file";
    case TipoDeArquivo::Outro:
        break;
    }
    return "it is not a regular file";
}

// Why the path could not be opened. Where it holds no regular file, the reason names what it holds, since Windows
// opens no folder and says only "Permission denied". Otherwise it is the system's reason.
std::string naoAbriu(const char *arquivo)
{
    const int erro = errno;
    EstadoDoArquivo estado;
    if (estadoDoCaminho(arquivo, estado) && estado.tipo != TipoDeArquivo::Regular) {
        return emVezDeArquivo(estado.tipo);
    }
    return std::strerror(erro);
}

std::string lerAberto(int descritor, std::vector<unsigned char> &dados)
{
    EstadoDoArquivo estado;
    if (!estadoDoArquivo(descritor, estado)) {
        return std::strerror(errno);
    }
    if (estado.tipo != TipoDeArquivo::Regular) {
        return emVezDeArquivo(estado.tipo);
    }
    if (estado.tamanho > BYTES_MAXIMOS) {
        return "it is larger than " + std::to_string(BYTES_MAXIMOS >> 20) + " MiB";
    }
    return lerTudo(descritor, static_cast<std::size_t>(estado.tamanho), dados) ? "" : std::strerror(errno);
}

}  // namespace

bool lerArquivo(const char *arquivo, std::vector<unsigned char> &dados, std::string &problema)
{
    const int descritor = abrirParaLer(arquivo);
    if (descritor < 0) {
        problema = naoAbriu(arquivo);
        return false;
    }
    problema = lerAberto(descritor, dados);
    fecharArquivo(descritor);
    return problema.empty();
}
