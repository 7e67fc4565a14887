// mkdtemp under the system's temporary directory, which honours TMPDIR.
#include "PastaTemporaria.h"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

// Creates a uniquely named folder and keeps its path for removal on destruction.
PastaTemporaria::PastaTemporaria(const std::string &prefixo)
{
    std::string modelo = (std::filesystem::temp_directory_path() / (prefixo + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so modelo then holds the real path.
    if (mkdtemp(modelo.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + modelo);
    }
    raiz = modelo;
}

PastaTemporaria::~PastaTemporaria()
{
    std::error_code erro;
    std::filesystem::remove_all(raiz, erro);
}
