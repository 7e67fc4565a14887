// The BMP check follows the format as the library's reader takes it: the "BM" mark, a 40-byte (Windows) or 12-byte
// (OS/2) info header, the bit counts and compressions it decodes, a palette of at most 256 entries before the pixel
// offset, uncompressed pixels wholly inside the file, and RLE streams whose every run stays inside the picture.
// Bytes in, verdict out: no file, no library.
#include "verificacaoBmp.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

constexpr std::size_t CABECALHO_ARQUIVO = 14;
constexpr std::uint32_t INFO_WINDOWS = 40;
constexpr std::uint32_t INFO_OS2 = 12;
constexpr std::uint32_t SEM_COMPRESSAO = 0;
constexpr std::uint32_t RLE8 = 1;
constexpr std::uint32_t RLE4 = 2;
constexpr std::uint32_t CAMPOS_DE_BITS = 3;
constexpr long long CORES_MAXIMAS = 256;

class Leitor {
public:
    Leitor(const unsigned char *dados, std::size_t tamanho) : d(dados), n(tamanho) {}
    bool tem(std::size_t posicao, std::size_t quantos) const { return posicao <= n && quantos <= n - posicao; }
    std::uint32_t u8(std::size_t p) const { return d[p]; }
    std::uint32_t u16(std::size_t p) const { return d[p] | (std::uint32_t{d[p + 1]} << 8U); }
    std::uint32_t u32(std::size_t p) const { return u16(p) | (u16(p + 2) << 16U); }
    std::size_t tamanho() const { return n; }

private:
    const unsigned char *d;
    std::size_t n;
};

struct Cabecalho {
    bool os2 = false;
    std::uint32_t inicioDosPixels = 0;
    long long largura = 0;
    long long altura = 0;
    std::uint32_t bits = 0;
    std::uint32_t compressao = 0;
};

std::string lerCabecalho(const Leitor &bmp, Cabecalho &c)
{
    if (!bmp.tem(0, CABECALHO_ARQUIVO + 4) || bmp.u8(0) != 'B' || bmp.u8(1) != 'M') {
        return "it is not a BMP file (no \"BM\" mark and headers)";
    }
    c.inicioDosPixels = bmp.u32(10);
    const std::uint32_t info = bmp.u32(CABECALHO_ARQUIVO);
    if (info != INFO_WINDOWS && info != INFO_OS2) {
        return "its info header is " + std::to_string(info) +
               " bytes long; only 40-byte (Windows) and 12-byte (OS/2) "
               "headers are read, so save it as a plain BMP (BMP3)";
    }
    if (!bmp.tem(CABECALHO_ARQUIVO, info)) {
        return "its header is cut short";
    }
    c.os2 = info == INFO_OS2;
    const std::size_t p = CABECALHO_ARQUIVO + 4;
    if (c.os2) {
        c.largura = bmp.u16(p);
        c.altura = bmp.u16(p + 2);
        c.bits = bmp.u16(p + 6);
        c.compressao = SEM_COMPRESSAO;
    } else {
        c.largura = static_cast<std::int32_t>(bmp.u32(p));
        c.altura = static_cast<std::int32_t>(bmp.u32(p + 4));
        c.bits = bmp.u16(p + 10);
        c.compressao = bmp.u32(p + 12);
    }
    return "";
}

std::string verificarTamanho(const Cabecalho &c)
{
    if (c.altura < 0) {
        return "it is stored top-down (negative height), which is not supported";
    }
    if (c.largura <= 0 || c.altura <= 0) {
        return "its width or height is not positive";
    }
    if (c.largura > LADO_MAXIMO_BMP || c.altura > LADO_MAXIMO_BMP || c.largura * c.altura > PIXELS_MAXIMOS_BMP) {
        return "it is " + std::to_string(c.largura) + " x " + std::to_string(c.altura) + " pixels, more than the " +
               std::to_string(LADO_MAXIMO_BMP) + " a side and " + std::to_string(PIXELS_MAXIMOS_BMP) +
               " in all that are accepted";
    }
    return "";
}

std::string verificarFormato(const Cabecalho &c)
{
    const auto bits = [&](std::initializer_list<std::uint32_t> aceitos) {
        return std::find(aceitos.begin(), aceitos.end(), c.bits) != aceitos.end();
    };
    bool aceito = false;
    if (c.os2) {
        aceito = bits({1, 4, 8, 24});
    } else if (c.compressao == SEM_COMPRESSAO) {
        aceito = bits({1, 4, 8, 16, 24, 32});
    } else if (c.compressao == RLE8) {
        aceito = c.bits == 8;
    } else if (c.compressao == RLE4) {
        aceito = c.bits == 4;
    } else if (c.compressao == CAMPOS_DE_BITS) {
        aceito = bits({16, 32});
    }
    if (!aceito) {
        return std::to_string(c.bits) + " bits per pixel with compression " + std::to_string(c.compressao) +
               " is not a kind of BMP that is read";
    }
    return "";
}

std::string verificarCamposDeBits(const Leitor &bmp, const Cabecalho &c)
{
    const std::size_t p = CABECALHO_ARQUIVO + INFO_WINDOWS;
    if (!bmp.tem(p, 12)) {
        return "its bit field masks are cut short";
    }
    const std::uint32_t vermelho = bmp.u32(p);
    const std::uint32_t verde = bmp.u32(p + 4);
    const std::uint32_t azul = bmp.u32(p + 8);
    const bool rgb565 = vermelho == 0xF800 && verde == 0x07E0 && azul == 0x001F;
    const bool rgb555 = vermelho == 0x7C00 && verde == 0x03E0 && azul == 0x001F;
    const bool rgb888 = vermelho == 0xFF0000 && verde == 0x00FF00 && azul == 0x0000FF;
    if (c.bits == 16 ? !(rgb565 || rgb555) : !rgb888) {
        return "its bit fields are not 5-6-5 or 5-5-5 (16 bits) or 8-8-8 (32 bits)";
    }
    return "";
}

std::string verificarPaleta(const Leitor &bmp, const Cabecalho &c)
{
    // The reader takes every byte between the headers and the pixels for palette entries.
    const long long fimDaInfo = static_cast<long long>(CABECALHO_ARQUIVO) + (c.os2 ? INFO_OS2 : INFO_WINDOWS);
    const long long fimDosCabecalhos = fimDaInfo + (c.compressao == CAMPOS_DE_BITS ? 12 : 0);
    const long long inicio = c.inicioDosPixels;
    if (inicio < fimDosCabecalhos || inicio > static_cast<long long>(bmp.tamanho())) {
        return "its pixel offset (" + std::to_string(inicio) + ") lies outside the file";
    }
    const long long entradas = (inicio - fimDaInfo) / (c.os2 ? 3 : 4);
    if (entradas > CORES_MAXIMAS + (c.compressao == CAMPOS_DE_BITS ? 3 : 0)) {
        return "its palette would have " + std::to_string(entradas) + " entries, more than " +
               std::to_string(CORES_MAXIMAS);
    }
    return "";
}

std::string verificarPixels(const Leitor &bmp, const Cabecalho &c)
{
    const long long linha = (c.largura * c.bits + 31) / 32 * 4;
    if (static_cast<long long>(c.inicioDosPixels) + linha * c.altura > static_cast<long long>(bmp.tamanho())) {
        return "its pixels are cut short";
    }
    return "";
}

// Runs an RLE8 or RLE4 stream without decoding it: every run, literal and move must stay inside the picture and
// the stream must end, with its end-of-picture mark, before the file does.
class PercursoRle {
public:
    PercursoRle(const Leitor &leitor, const Cabecalho &cabecalho)
        : bmp(leitor), c(cabecalho), p(cabecalho.inicioDosPixels)
    {
    }

    std::string percorrer()
    {
        while (true) {
            if (!bmp.tem(p, 2)) {
                return CORTADO;
            }
            const std::uint32_t primeiro = bmp.u8(p);
            const std::uint32_t segundo = bmp.u8(p + 1);
            p += 2;
            if (primeiro == 0 && segundo == 1) {
                return "";
            }
            std::string problema = primeiro > 0 ? pintar(primeiro, 0) : escape(segundo);
            if (!problema.empty()) {
                return problema;
            }
        }
    }

private:
    static constexpr const char *CORTADO = "its compressed pixels are cut short";

    // Pixels written from the current position on, after `bytes` bytes of the stream that carry them.
    std::string pintar(long long pixels, std::size_t bytes)
    {
        if (!bmp.tem(p, bytes)) {
            return CORTADO;
        }
        if (y >= c.altura || x + pixels > c.largura) {
            return "a run of its compressed pixels goes outside the picture";
        }
        x += pixels;
        p += bytes;
        return "";
    }

    std::string escape(std::uint32_t codigo)
    {
        if (codigo == 0) {
            x = 0;
            return ++y > c.altura ? "its compressed pixels go past the last row" : "";
        }
        if (codigo == 2) {
            if (!bmp.tem(p, 2)) {
                return CORTADO;
            }
            x += bmp.u8(p);
            y += bmp.u8(p + 1);
            p += 2;
            return x > c.largura || y > c.altura ? "a move in its compressed pixels goes outside the picture" : "";
        }
        // A literal: that many pixels follow, one byte each (RLE8) or one nibble (RLE4), padded to 16 bits.
        const std::size_t bytes = c.compressao == RLE4 ? (codigo + 1) / 2 : codigo;
        return pintar(codigo, bytes + (bytes & 1U));
    }

    const Leitor &bmp;
    const Cabecalho &c;
    std::size_t p;
    long long x = 0;
    long long y = 0;
};

}  // namespace

std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho)
{
    const Leitor bmp(dados, tamanho);
    Cabecalho c;
    std::string problema = lerCabecalho(bmp, c);
    if (problema.empty()) {
        problema = verificarTamanho(c);
    }
    if (problema.empty()) {
        problema = verificarFormato(c);
    }
    if (problema.empty() && c.compressao == CAMPOS_DE_BITS) {
        problema = verificarCamposDeBits(bmp, c);
    }
    if (problema.empty()) {
        problema = verificarPaleta(bmp, c);
    }
    if (problema.empty()) {
        problema =
            c.compressao == RLE8 || c.compressao == RLE4 ? PercursoRle(bmp, c).percorrer() : verificarPixels(bmp, c);
    }
    return problema;
}
