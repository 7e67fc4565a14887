// Writes the generated corpus to a folder: valid files under valid/, bad ones under bad/. Seeds the fuzzer and
// lets the files be looked at, or loaded by other programs, by hand.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "CorpusBmp.h"

namespace {

// The files left out with --small: the large pictures, which only slow the fuzzer down.
constexpr std::size_t GRANDE = 8U << 20U;

void gravar(const std::filesystem::path &pasta, const std::vector<ArquivoBmp> &arquivos, bool grandes)
{
    std::filesystem::create_directories(pasta);
    for (const ArquivoBmp &arquivo : arquivos) {
        const Bytes bytes = arquivo.gerar();
        if (!grandes && bytes.size() > GRANDE) {
            continue;
        }
        std::ofstream(pasta / (arquivo.nome + ".bmp"), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "usage: gravar_corpus FOLDER [--small]\n";
        return 2;
    }
    const std::filesystem::path pasta = argv[1];
    const bool grandes = argc < 3 || std::string(argv[2]) != "--small";
    gravar(pasta / "valid", bmpsValidos(), grandes);
    gravar(pasta / "bad", bmpsRuins(), true);
    return 0;
}
