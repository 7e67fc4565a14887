// Safe reading of the character's BMP picture: the file is read once, checked against what the library's BMP
// reader can decode without overrunning memory or stalling, and only then decoded, from those same bytes.
#ifndef LEITURA_SEGURA_BMP_H
#define LEITURA_SEGURA_BMP_H

#include <cstddef>
#include <string>
#include <vector>

struct BITMAP;

// The largest picture accepted: 16384 pixels a side and 2^25 pixels in all. At 32 bits per pixel that is 128 MiB,
// far below the 2^31 bytes where the library's 32-bit size arithmetic wraps.
constexpr long long LADO_MAXIMO_BMP = 16384;
constexpr long long PIXELS_MAXIMOS_BMP = 1LL << 25;
// Files above this size are not read at all.
constexpr long long BYTES_MAXIMOS_BMP = 256LL << 20;

// What keeps the library from reading these bytes safely as a BMP, or an empty text when nothing does.
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho);

// Checks the bytes, then decodes them at the current colour depth and conversion; null, with `problema` set,
// when they are refused or the library still makes nothing of them.
BITMAP *carregarBmpDaMemoria(const std::vector<unsigned char> &dados, std::string &problema);

// Reads a regular file of sane size, then as carregarBmpDaMemoria.
BITMAP *carregarBmp(const char *arquivo, std::string &problema);

#endif
