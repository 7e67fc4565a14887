// Writes the generated corpus to a folder: valid files under valid/, bad ones under bad/. Seeds the fuzzer and
// lets the files be looked at, or loaded by other programs, by hand.
#include <filesystem>
#include <iostream>

#include "Arquivos.h"
#include "CorpusBmp.h"

namespace {

void gravar(const std::filesystem::path &pasta, const std::vector<ArquivoBmp> &arquivos, bool grandes)
{
    std::filesystem::create_directories(pasta);
    for (const ArquivoBmp &arquivo : arquivos) {
        if (!grandes && arquivo.nome.find("4096") != std::string::npos) {
            continue;
        }
        gravarBytes(pasta / (arquivo.nome + ".bmp"), arquivo.gerar());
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
