// Writes the generated corpus to a folder: valid files under valid/, bad ones under bad/. Seeds the fuzzer and
// lets the files be looked at, or loaded by other programs, by hand.
#include <filesystem>
#include <iostream>

#include "Arquivos.h"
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
        gravarBytes(pasta / (arquivo.nome + ".bmp"), bytes);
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
