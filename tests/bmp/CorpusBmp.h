// A generator of BMP files for the tests, the fuzzer and the crash count: every kind the library reads, at small
// and large sizes, and bad files of every class that has made the library's reader crash, overrun or stall.
#ifndef CORPUS_BMP_H
#define CORPUS_BMP_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A named file, made only when asked for, since the large ones take a moment.
struct ArquivoBmp {
    std::string nome;
    std::function<Bytes()> gerar;
};

// What one pixel must show: its colour with 8 bits a channel, or the mask colour when it is transparent.
struct CorBmp {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool transparente = false;
};

// The parts of a BMP file; serializar() lays them out, with the offsets and sizes that follow from them unless
// one is forced.
struct Bmp {
    bool os2 = false;
    // The info header written in full: 0 for the usual one (40 bytes, 12 with os2), 16 or 64 with os2 (OS/2 2.x),
    // or 52, 56, 108 and 124 (with the masks inside it).
    std::uint32_t info = 0;
    std::int32_t largura = 0;
    std::int32_t altura = 0;
    std::uint16_t bits = 8;
    std::uint32_t compressao = 0;
    std::vector<std::uint32_t> paleta;           // 0x00RRGGBB
    std::vector<std::uint32_t> mascaras;         // red, green, blue, for bit fields
    std::uint32_t alfa = 0;                      // the alpha mask: in headers of 56 bytes or more, or compression 6
    Bytes pixels;                                // as stored: rows bottom-up, padded, or an RLE stream
    bool deCimaParaBaixo = false;                // written with the rows reversed and a negative height
    std::uint32_t intervalo = 0;                 // bytes of filler between the palette or masks and the pixels
    std::uint32_t entradaCortada = 0;            // the bytes of the last palette entry the pixels start on
    std::optional<std::uint32_t> coresForcadas;  // the palette's size as the header states it
    std::optional<std::uint32_t> inicioForcado;
    std::optional<std::uint32_t> infoForcada;
    // The picture the file must show, top row first, and how far each channel may be from it: 0 for 8 bits a
    // channel and for 16-bit pixels, 1 for other channels of fewer bits, 3 for palettes (the library keeps 6 bits
    // of their colours).
    std::vector<CorBmp> figura;
    int precisao = 0;
};

Bytes serializar(const Bmp &bmp);

// Uncompressed, at 1, 2, 4, 8, 16 (5-5-5), 24 or 32 bits; os2 for the 12-byte header.
Bmp semCompressao(int bits, int largura, int altura, bool os2 = false);
// 16 bits with 5-6-5 or 5-5-5 masks, or 32 bits with 8-8-8.
Bmp camposDeBits(int bits, int largura, int altura, bool rgb565 = true);
// 16 or 32 bits with any masks (red, green, blue, alpha), the channels of each pixel spread over their ranges; the
// alpha goes through 0, a third, two thirds and all of its range, or stays 0 everywhere with alfaZerado. The
// alpha mask is written only in headers of 56 bytes or more, so give `info` one.
Bmp comMascaras(int bits, int largura, int altura, std::array<std::uint32_t, 4> mascaras, bool alfaZerado = false);
// RLE8 or RLE4 with runs, literals and the end marks, as a real encoder writes them; with fimDeLinhaNaUltima the
// last row too ends with an end of line before the end of the picture.
Bmp rle(int bits, int largura, int altura, bool fimDeLinhaNaUltima = false);
// OS/2's RLE24 in a 64-byte header, likewise, with a move over two pixels of the second row.
Bmp rle24(int largura, int altura, bool fimDeLinhaNaUltima = false);
// 64 bits per pixel: blue, green, red and alpha of 16 bits, 8192 for full, in linear light.
Bmp bits64(int largura, int altura);
// A 4 x 2 RLE24 picture: a run of two on the bottom row, then `fim` (the rest of that row's stream), then a run of
// four on the top row and the stream's end after `depois`. Pixels a move passes over stay transparent.
Bmp rle24Pequeno(const Bytes &fim, const Bytes &depois);
// A palette of 5 colours followed by `intervalo` bytes of filler, under pixels that use every index: those past the
// palette are black.
Bmp comPaletaCurta(Bmp bmp, std::uint32_t intervalo);
// The palette's last entry loses its last `cortados` bytes to the pixels, and the header gives no colour count. The
// palette ends at the last index the pixels use. An entry that keeps its three colour bytes shows; one that loses a
// colour byte is no entry, and its pixels are black.
Bmp comEntradaCortada(Bmp bmp, std::uint32_t cortados = 1);
// A bit-field picture with every other pixel's colour made the mask colour, its alpha kept.
Bmp comRosa(Bmp bmp);
// 32-bit bit fields without alpha, 30 x 17, whose every colour channel holds, for each of the 255 steps of its
// 8-bit value, the last value that rounds below the step and the first that rounds to it.
Bmp nasFronteiras(std::array<std::uint32_t, 3> mascaras);

// A valid picture with the file it is written as.
struct FiguraBmp {
    std::string nome;
    std::function<Bmp()> fazer;
};

// Small pictures of every valid kind that the library's reader decodes exactly as they stand.
std::vector<FiguraBmp> figurasDoLeitor();
// Small pictures of every valid kind that must be rewritten first: other headers, 16-bit pixels, top-down rows,
// other masks and alpha, 2 bits, gaps and oversized palettes.
std::vector<FiguraBmp> figurasReescritas();

// Every valid kind, small and large, as files.
std::vector<ArquivoBmp> bmpsValidos();
// One file or more for each class of bad file, and truncations at every header field.
std::vector<ArquivoBmp> bmpsRuins();

#endif
