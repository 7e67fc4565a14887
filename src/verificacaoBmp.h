// The check of a BMP file's bytes: whether they are a picture the program can show, and whether they are already in
// the narrower form the library's BMP reader decodes exactly, without overrunning memory or stalling. It reads no
// file and calls no library.
#ifndef VERIFICACAO_BMP_H
#define VERIFICACAO_BMP_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The largest picture accepted: 16384 pixels a side and 2^25 pixels in all. At 32 bits per pixel that is 128 MiB,
// far below the 2^31 bytes where the library's 32-bit size arithmetic wraps.
constexpr long long LADO_MAXIMO_BMP = 16384;
constexpr long long PIXELS_MAXIMOS_BMP = 1LL << 25;

constexpr std::uint32_t BMP_SEM_COMPRESSAO = 0;
constexpr std::uint32_t BMP_RLE8 = 1;
constexpr std::uint32_t BMP_RLE4 = 2;
constexpr std::uint32_t BMP_CAMPOS_DE_BITS = 3;
constexpr std::size_t BMP_CABECALHO_ARQUIVO = 14;
constexpr std::uint32_t BMP_INFO_WINDOWS = 40;
constexpr std::uint32_t BMP_INFO_OS2 = 12;

// A BMP file as its headers lay it out, whatever their version.
struct FormatoBmp {
    std::uint32_t info = 0;  // the info header's size
    bool os2 = false;        // an OS/2 header: 12 bytes (1.x), 16 or 64 (2.x)
    long long largura = 0;
    long long altura = 0;  // the number of rows, always positive
    bool deCimaParaBaixo = false;
    std::uint32_t bits = 0;
    std::uint32_t compressao = 0;
    // Red, green, blue and alpha, for pictures of more than 8 bits: the bit fields, or the fixed layout of BI_RGB.
    std::array<std::uint32_t, 4> mascaras{};
    std::size_t inicioDaPaleta = 0;  // after the info header and any masks that follow it
    std::uint32_t bytesPorCor = 4;   // 3 in OS/2 1.x
    long long coresDeclaradas = 0;   // the palette's size as the header states it, 0 when it does not
    long long cores = 0;             // the entries of the palette, for pictures of 8 bits or fewer
    std::uint32_t inicioDosPixels = 0;

    bool comPaleta() const { return bits <= 8; }
    bool rle() const { return compressao == BMP_RLE8 || compressao == BMP_RLE4; }
    // Bit fields the library's reader decodes: 5-6-5 or 5-5-5 at 16 bits, 8-8-8 at 32, without alpha.
    bool mascarasDoLeitor() const;
    // Bytes in one uncompressed row, padded to 32 bits.
    long long bytesPorLinha() const { return (largura * bits + 31) / 32 * 4; }
};

// Reads the headers' fields into `formato`; what keeps them from being read, or an empty text.
std::string lerFormatoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &formato);

// What keeps these bytes from being a BMP picture the program shows, or an empty text when nothing does; the
// second form also gives the layout it read.
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho);
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &formato);

// For a file problemaNoBmp accepts, with the layout it gave: what keeps the library's reader from decoding it
// exactly as it stands, or an empty text.
std::string problemaDeFormaParaOLeitor(const FormatoBmp &formato);

// What keeps the library's reader from decoding these bytes safely and exactly as they stand, or an empty text:
// problemaNoBmp, narrowed to the headers, bit counts, masks and layouts that reader takes; the second form also
// gives the layout it read.
std::string problemaParaOLeitor(const unsigned char *dados, std::size_t tamanho);
std::string problemaParaOLeitor(const unsigned char *dados, std::size_t tamanho, FormatoBmp &formato);

#endif
