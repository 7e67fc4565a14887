// libFuzzer target: the picture's check and load together, on any bytes, at 8, 16 and 32 bits per pixel.
// By hand, for as long as you like:  build/fuzz/tests/bmp/fuzz_bmp -timeout=5 WORK_DIR SEED_DIRS...
#include <allegro.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagem/cargaBmp.h"

namespace {

bool iniciar()
{
    return install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    static const bool iniciado = iniciar();
    if (!iniciado) {
        return 0;
    }
    constexpr std::array<int, 3> PROFUNDIDADES{8, 16, 32};
    set_color_depth(PROFUNDIDADES.at(tamanho % PROFUNDIDADES.size()));
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    const std::vector<unsigned char> bytes(dados, dados + tamanho);
    std::string problema;
    BITMAP *imagem = carregarBmpDaMemoria(bytes, problema);
    if (imagem != nullptr) {
        destroy_bitmap(imagem);
    }
    return 0;
}
