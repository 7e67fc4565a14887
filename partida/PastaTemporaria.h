// A folder of its own in the temporary directory, for one test or run, removed with all it holds.
#ifndef PASTA_TEMPORARIA_H
#define PASTA_TEMPORARIA_H

#include <filesystem>
#include <string>

class PastaTemporaria {
public:
    // Named after `prefixo`, with a unique ending.
    explicit PastaTemporaria(const std::string &prefixo);
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;

    const std::filesystem::path &caminho() const { return raiz; }

private:
    std::filesystem::path raiz;
};

#endif
