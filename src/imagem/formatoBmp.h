// The BMP format, as the check and the rewriting share it: where each header field lies, the codes a field takes,
// a file's layout as the check reads it once, the form the library's BMP reader takes, the walk of an RLE stream,
// and the little-endian reading and writing of fields. Bytes in, facts out: no file and no library.
#ifndef FORMATO_BMP_H
#define FORMATO_BMP_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
constexpr std::size_t BMP_INICIO_DOS_PIXELS = 10;
constexpr std::size_t BMP_CABECALHO_ARQUIVO = 14;
// The info header, which starts with its own size. OS/2 1.x's holds 16-bit width, height, planes and bit count.
constexpr std::size_t BMP_TAMANHO_DA_INFO = 14;
constexpr std::size_t BMP_OS2_LARGURA = 18;
constexpr std::size_t BMP_OS2_ALTURA = 20;
constexpr std::size_t BMP_OS2_PLANOS = 22;
constexpr std::size_t BMP_OS2_BITS = 24;
// Every later header holds 32-bit fields, as far as its size reaches.
constexpr std::size_t BMP_LARGURA = 18;
constexpr std::size_t BMP_ALTURA = 22;
constexpr std::size_t BMP_PLANOS = 26;
constexpr std::size_t BMP_BITS = 28;
constexpr std::size_t BMP_COMPRESSAO = 30;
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
    std::uint32_t planos = 0;  // always 1 in a valid file
    std::uint32_t bits = 0;
    std::uint32_t compressao = 0;
    // Red, green, blue and alpha, for pictures of 16 and 32 bits: the bit fields, or the fixed layout of BI_RGB.
    std::array<std::uint32_t, 4> mascaras{};
    std::size_t inicioDaPaleta = 0;  // after the info header and any masks that follow it
    std::uint32_t bytesPorCor = 4;   // 3 in OS/2 1.x
    long long coresDeclaradas = 0;   // the palette's size as the header states it, 0 when it does not
    long long cores = 0;             // the palette's entries, by the check's palette rule, at 8 bits or fewer
    std::uint32_t inicioDosPixels = 0;
    std::size_t bytesDosPixels = 0;  // the rows, or the compressed stream up to its end mark
    // What keeps the library's BMP reader from decoding the file exactly as it stands, or an empty text. The check
    // states it once, with the rest of the layout.
    std::string foraDoLeitor;

    bool doLeitor() const { return foraDoLeitor.empty(); }

    bool comPaleta() const { return bits <= 8; }
    bool rle24() const { return os2 && compressao == BMP_OS2_RLE24; }
    bool rle() const { return compressao == BMP_RLE8 || compressao == BMP_RLE4 || rle24(); }
    bool comCampos() const { return !os2 && (compressao == BMP_CAMPOS_DE_BITS || compressao == BMP_CAMPOS_COM_ALFA); }
    // Bit fields the library's BMP reader decodes exactly: 8-8-8 at 32 bits, without alpha.
    bool mascarasDaBiblioteca() const;
    // Whether the library's BMP reader decodes these pixels exactly as they are stored, rows and headers aside.
    bool pixelsDaBiblioteca() const;
    // The palette entries that lie before the pixels. An entry whose three colour bytes all lie there counts
    // whole, even where the pixels start on its fourth byte. That byte is reserved and carries nothing.
    long long entradasAntesDosPixels() const;
    // Bytes in one uncompressed row of the file.
    long long bytesPorLinha() const { return bytesPorLinhaBmp(largura, bits); }
};

// The compression's name, as the format's tables give it.
std::string nomeDaCompressao(const FormatoBmp &formato);

// The form the library's BMP reader decodes exactly: what keeps a valid file's layout from it, or an empty text.
// The check asks it once per layout and keeps the answer in foraDoLeitor.
std::string problemaDeFormaParaABiblioteca(const FormatoBmp &formato);

// The file's bytes, read as the format stores its fields, little-endian, at offsets from the start.
class BytesDoArquivo {
public:
    BytesDoArquivo(const unsigned char *dados, std::size_t tamanho) : d(dados), n(tamanho) {}
    bool tem(std::size_t posicao, std::size_t quantos) const { return posicao <= n && quantos <= n - posicao; }
    std::uint32_t u8(std::size_t p) const { return d[p]; }
    std::uint32_t u16(std::size_t p) const { return d[p] | (std::uint32_t{d[p + 1]} << 8U); }
    std::uint32_t u32(std::size_t p) const { return u16(p) | (u16(p + 2) << 16U); }
    const unsigned char *em(std::size_t p) const { return d + p; }
    std::size_t tamanho() const { return n; }

private:
    const unsigned char *d;
    std::size_t n;
};

// Fields appended as the format stores them, the least significant byte first.
void anexar16(std::vector<unsigned char> &bytes, std::uint32_t valor);
void anexar32(std::vector<unsigned char> &bytes, std::uint32_t valor);

// What an RLE stream holds, in order: runs of one pixel and literals of several, at their place in the picture
// (x from the left, y from the bottom row). Moves and ends of line only move the place.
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

// Walks the RLE8, RLE4 or RLE24 stream that starts at the layout's pixel offset. Every run, literal and move must
// stay inside the picture, and the stream must reach its end mark before the file ends. A move or an end of line
// may reach the row past the last, where nothing more may be drawn. Each run goes to `pintor` where there is one.
// Returns what breaks the stream, or an empty text. `fim` is the offset past the last pair read.
std::string percorrerRle(const BytesDoArquivo &bmp, const FormatoBmp &formato, PintorRle *pintor, std::size_t &fim);

#endif
