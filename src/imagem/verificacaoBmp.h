// The check of a BMP file's bytes: whether they are a picture the program can show, and whether they are already in
// the narrower form the library's BMP reader decodes exactly, without overrunning memory or stalling. It reads no
// file and calls no library.
#ifndef VERIFICACAO_BMP_H
#define VERIFICACAO_BMP_H

#include <cstddef>
#include <string>

#include "imagem/formatoBmp.h"

// What keeps these bytes from being a BMP picture the program shows, or an empty text when nothing does; the
// layout it read is left in `formato`.
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &formato);
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho);

// For a file problemaNoBmp accepts, with the layout it gave: what keeps the library's BMP reader from decoding it
// exactly as it stands, or an empty text. The one statement of what that reader takes.
std::string problemaDeFormaParaABiblioteca(const FormatoBmp &formato);

// problemaNoBmp, then problemaDeFormaParaABiblioteca: what keeps the library's BMP reader from decoding these bytes
// safely and exactly as they stand, or an empty text.
std::string problemaParaABiblioteca(const unsigned char *dados, std::size_t tamanho, FormatoBmp &formato);
std::string problemaParaABiblioteca(const unsigned char *dados, std::size_t tamanho);

// What an RLE stream that problemaNoBmp accepted holds, in order: runs of one pixel and literals of several, at
// their place in the picture (x from the left, y from the bottom row). Moves and ends of line only move the place.
class PintorRle {
public:
    PintorRle() = default;
    virtual ~PintorRle() = default;
    PintorRle(const PintorRle &) = delete;
    PintorRle &operator=(const PintorRle &) = delete;
    // `n` pixels of the colour at `pixel`: one index (RLE8), two alternating indices (RLE4) or three bytes (RLE24).
    virtual void corrida(long long x, long long y, long long n, const unsigned char *pixel) = 0;
    // `n` pixels stored from `pixels` on: bytes (RLE8), nibbles (RLE4) or three bytes each (RLE24).
    virtual void literal(long long x, long long y, long long n, const unsigned char *pixels) = 0;
};

// Walks the stream of a file problemaNoBmp accepted, with the layout it gave, handing each run to `pintor`.
void percorrerRle(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &formato, PintorRle &pintor);

#endif
