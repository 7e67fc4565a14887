// Files written in binary mode and checked once closed.
#include "Arquivos.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <stdexcept>
#include <vector>

// Writes the whole buffer and tests the stream just once, after close() has flushed it, so a
// failed open, a short write and a full disk all end in the same exception.
void gravarBytes(const std::filesystem::path &arquivo, const std::vector<unsigned char> &bytes)
{
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    saida.close();
    if (!saida) {
        throw std::runtime_error("cannot write " + arquivo.string());
    }
}
