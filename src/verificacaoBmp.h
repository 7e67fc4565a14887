// The check of a BMP file's bytes against what the library's BMP reader decodes without overrunning memory or
// stalling; it reads no file and calls no library.
#ifndef VERIFICACAO_BMP_H
#define VERIFICACAO_BMP_H

#include <cstddef>
#include <string>

// The largest picture accepted: 16384 pixels a side and 2^25 pixels in all. At 32 bits per pixel that is 128 MiB,
// far below the 2^31 bytes where the library's 32-bit size arithmetic wraps.
constexpr long long LADO_MAXIMO_BMP = 16384;
constexpr long long PIXELS_MAXIMOS_BMP = 1LL << 25;

// What keeps the library from reading these bytes safely as a BMP, or an empty text when nothing does.
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho);

#endif
