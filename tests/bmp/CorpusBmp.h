// A generator of BMP files for the tests, the fuzzer and the crash count: every kind the library reads, at small
// and large sizes, and bad files of every class that has made the library's reader crash, overrun or stall.
#ifndef CORPUS_BMP_H
#define CORPUS_BMP_H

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

// The parts of a BMP file; serializar() lays them out, with the offsets and sizes that follow from them unless
// one is forced.
struct Bmp {
    bool os2 = false;
    std::int32_t largura = 0;
    std::int32_t altura = 0;
    std::uint16_t bits = 8;
    std::uint32_t compressao = 0;
    std::vector<std::uint32_t> paleta;    // 0x00RRGGBB
    std::vector<std::uint32_t> mascaras;  // red, green, blue, for bit fields
    Bytes pixels;                         // as stored: rows bottom-up, padded, or an RLE stream
    std::optional<std::uint32_t> inicioForcado;
    std::optional<std::uint32_t> infoForcada;
};

Bytes serializar(const Bmp &bmp);

// Uncompressed, at 1, 4, 8, 16 (5-5-5), 24 or 32 bits; os2 for the 12-byte header.
Bmp semCompressao(int bits, int largura, int altura, bool os2 = false);
// 16 bits with 5-6-5 or 5-5-5 masks, or 32 bits with 8-8-8.
Bmp camposDeBits(int bits, int largura, int altura, bool rgb565 = true);
// RLE8 or RLE4 with runs, literals, a move and the end marks, as a real encoder writes them.
Bmp rle(int bits, int largura, int altura);

// Every valid kind, small and large.
std::vector<ArquivoBmp> bmpsValidos();
// One file or more for each class of bad file, and truncations at every header field.
std::vector<ArquivoBmp> bmpsRuins();

#endif
