// The BMP format's vocabulary, shared by the check and the rewriting: where each header field lies, the codes a
// field takes, and a file's layout as the check reads it once.
#ifndef FORMATO_BMP_H
#define FORMATO_BMP_H

#include <array>
#include <cstddef>
#include <cstdint>

// The largest picture accepted: 16384 pixels a side and 2^25 pixels in all. At 32 bits per pixel that is 128 MiB,
// far below the 2^31 bytes where the library's 32-bit size arithmetic wraps.
constexpr long long LADO_MAXIMO_BMP = 16384;
constexpr long long PIXELS_MAXIMOS_BMP = 1LL << 25;

// Bytes in one uncompressed row of `largura` pixels of `bits` each, padded to 32 bits as the format stores rows.
constexpr long long bytesPorLinhaBmp(long long largura, long long bits)
{
    return (largura * bits + 31) / 32 * 4;
}

// Offsets from the file's start. The file header: the "BM" mark, the file's size, the pixels' offset.
constexpr std::size_t BMP_TAMANHO_DO_ARQUIVO = 2;
constexpr std::size_t BMP_INICIO_DOS_PIXELS = 10;
constexpr std::size_t BMP_CABECALHO_ARQUIVO = 14;
// The info header, which starts with its own size. OS/2 1.x's holds 16-bit width, height, planes and bit count.
constexpr std::size_t BMP_TAMANHO_DA_INFO = 14;
constexpr std::size_t BMP_OS2_LARGURA = 18;
constexpr std::size_t BMP_OS2_ALTURA = 20;
constexpr std::size_t BMP_OS2_BITS = 24;
// Every later header holds 32-bit fields, as far as its size reaches.
constexpr std::size_t BMP_LARGURA = 18;
constexpr std::size_t BMP_ALTURA = 22;
constexpr std::size_t BMP_PLANOS = 26;
constexpr std::size_t BMP_BITS = 28;
constexpr std::size_t BMP_COMPRESSAO = 30;
constexpr std::size_t BMP_BYTES_DOS_PIXELS = 34;
constexpr std::size_t BMP_CORES = 46;
// Red, green, blue and alpha masks, one after the other: inside headers of 52 bytes and more (alpha from 56), and
// right after a 40-byte header.
constexpr std::size_t BMP_MASCARAS = 54;

// Info header sizes.
constexpr std::uint32_t BMP_INFO_OS2 = 12;
constexpr std::uint32_t BMP_INFO_OS2_CURTA = 16;
constexpr std::uint32_t BMP_INFO_WINDOWS = 40;
constexpr std::uint32_t BMP_INFO_V2 = 52;
constexpr std::uint32_t BMP_INFO_V3 = 56;
constexpr std::uint32_t BMP_INFO_OS2_LONGA = 64;
constexpr std::uint32_t BMP_INFO_V4 = 108;
constexpr std::uint32_t BMP_INFO_V5 = 124;

// Compression codes. OS/2 2.x gives 3 and 4 meanings of its own.
constexpr std::uint32_t BMP_SEM_COMPRESSAO = 0;
constexpr std::uint32_t BMP_RLE8 = 1;
constexpr std::uint32_t BMP_RLE4 = 2;
constexpr std::uint32_t BMP_CAMPOS_DE_BITS = 3;
constexpr std::uint32_t BMP_JPEG = 4;
constexpr std::uint32_t BMP_PNG = 5;
constexpr std::uint32_t BMP_CAMPOS_COM_ALFA = 6;
constexpr std::uint32_t BMP_OS2_HUFFMAN_1D = 3;
constexpr std::uint32_t BMP_OS2_RLE24 = 4;

// A BMP file as its headers lay it out, whatever their version.
struct FormatoBmp {
    std::uint32_t info = 0;  // the info header's size
    bool os2 = false;        // an OS/2 header: 12 bytes (1.x), 16 or 64 (2.x)
    long long largura = 0;
    long long altura = 0;  // the number of rows, always positive
    bool deCimaParaBaixo = false;
    std::uint32_t bits = 0;
    std::uint32_t compressao = 0;
    // Red, green, blue and alpha, for pictures of 16 and 32 bits: the bit fields, or the fixed layout of BI_RGB.
    std::array<std::uint32_t, 4> mascaras{};
    std::size_t inicioDaPaleta = 0;  // after the info header and any masks that follow it
    std::uint32_t bytesPorCor = 4;   // 3 in OS/2 1.x
    long long coresDeclaradas = 0;   // the palette's size as the header states it, 0 when it does not
    long long cores = 0;             // the entries of the palette, for pictures of 8 bits or fewer
    std::uint32_t inicioDosPixels = 0;
    std::size_t bytesDosPixels = 0;  // the rows, or the compressed stream up to its end mark

    bool comPaleta() const { return bits <= 8; }
    bool rle24() const { return os2 && compressao == BMP_OS2_RLE24; }
    bool rle() const { return compressao == BMP_RLE8 || compressao == BMP_RLE4 || rle24(); }
    bool comCampos() const { return !os2 && (compressao == BMP_CAMPOS_DE_BITS || compressao == BMP_CAMPOS_COM_ALFA); }
    // Bit fields the library's BMP reader decodes: 5-6-5 or 5-5-5 at 16 bits, 8-8-8 at 32, without alpha.
    bool mascarasDaBiblioteca() const;
    // Whether the library's BMP reader decodes these pixels exactly as they are stored, rows and headers aside.
    bool pixelsDaBiblioteca() const;
    // The palette entries that lie before the pixels. An entry whose colour bytes all lie there counts whole
    // though the pixels start on its fourth, reserved, byte: that byte carries nothing.
    long long entradasAntesDosPixels() const;
    // Bytes in one uncompressed row of the file.
    long long bytesPorLinha() const { return bytesPorLinhaBmp(largura, bits); }
};

#endif
