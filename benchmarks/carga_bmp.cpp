// Loads one BMP file as the game does, at 32 bits per pixel, and prints the process's resident memory before the
// load and at its peak, in kB: `carga_bmp FILE`; with `carga_bmp FILE biblioteca`, through the library's load_bmp
// alone. The BMP benchmark runs it in a process of its own, so that the peak is the load's alone, and under
// callgrind, which counts the load's instructions.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "imagem/cargaBmp.h"

namespace {

// A line of the process's status, in kB: VmRSS for now, VmHWM for the peak. getrusage's peak would not do, as it
// keeps the peak of the process this one was forked from.
long residenteKb(const std::string &campo)
{
    std::ifstream estado("/proc/self/status");
    std::string linha;
    while (std::getline(estado, linha)) {
        if (linha.rfind(campo + ":", 0) == 0) {
            return std::strtol(linha.c_str() + campo.size() + 1, nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool daBiblioteca = argc == 3 && std::string(argv[2]) == "biblioteca";
    if ((argc != 2 && !daBiblioteca) || install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        std::cerr << "usage: carga_bmp FILE [biblioteca]\n";
        return 2;
    }
    set_color_depth(32);
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    const long antes = residenteKb("VmRSS");
    std::string problema;
    BITMAP *imagem = daBiblioteca ? load_bmp(argv[1], nullptr) : carregarBmp(argv[1], problema);
    if (imagem == nullptr) {
        std::cerr << "refused: " << problema << "\n";
        return 1;
    }
    std::cout << antes << " " << residenteKb("VmHWM") << "\n";
    destroy_bitmap(imagem);
    return 0;
}
