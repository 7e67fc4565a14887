// The BMP check follows the format as Windows and OS/2 define it: the "BM" mark, an info header of one of the
// format's versions, the bit counts and compressions that go together, bit-field masks that are runs of bits apart
// from one another, a palette that fits before the pixel offset, uncompressed pixels wholly inside the file, and
// RLE streams whose every run stays inside the picture. The library's reader takes a narrower form of it; what
// lies between the two is what the rewriting bridges. Bytes in, verdict out: no file, no library.
#include "verificacaoBmp.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr std::uint32_t JPEG = 4;
constexpr std::uint32_t PNG = 5;
constexpr std::uint32_t HUFFMAN_1D = 3;  // in OS/2 2.x headers
constexpr std::uint32_t RLE24 = 4;       // in OS/2 2.x headers
// What to do with a file that breaks the format, and with an RLE stream that leaves its picture (as ImageMagick's
// RLE8 does, for widths that are not a multiple of 4).
constexpr const char *DANIFICADO = "; the file is damaged: save it again as an uncompressed BMP";
constexpr const char *FORA = "; save it uncompressed (ImageMagick: -compress none)";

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

bool umDe(std::uint32_t valor, std::initializer_list<std::uint32_t> aceitos)
{
    return std::find(aceitos.begin(), aceitos.end(), valor) != aceitos.end();
}

void lerMascaras(const Leitor &bmp, FormatoBmp &f)
{
    const std::size_t p = BMP_CABECALHO_ARQUIVO + BMP_INFO_WINDOWS;
    if (f.compressao == BMP_CAMPOS_DE_BITS && !f.os2) {
        // In a 40-byte header the three masks follow it; from 52 bytes on they are part of it, and alpha from 56.
        f.mascaras = {bmp.u32(p), bmp.u32(p + 4), bmp.u32(p + 8), f.info >= 56 ? bmp.u32(p + 12) : 0};
    } else if (f.bits == 16) {
        f.mascaras = {0x7C00, 0x03E0, 0x001F, 0};
    } else {
        f.mascaras = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }
}

void contarCores(FormatoBmp &f)
{
    const long long maximo = 1LL << f.bits;
    const long long declaradas = f.coresDeclaradas == 0 || f.coresDeclaradas > maximo ? maximo : f.coresDeclaradas;
    const long long cabem = f.inicioDosPixels >= f.inicioDaPaleta
                                ? static_cast<long long>(f.inicioDosPixels - f.inicioDaPaleta) / f.bytesPorCor
                                : 0;
    f.cores = std::min(declaradas, cabem);
}

std::string verificarTamanho(const FormatoBmp &f)
{
    if (f.largura <= 0 || f.altura == 0) {
        return std::string("its width is not positive or its height is zero") + DANIFICADO;
    }
    if (f.largura > LADO_MAXIMO_BMP || f.altura > LADO_MAXIMO_BMP || f.largura * f.altura > PIXELS_MAXIMOS_BMP) {
        return "it is " + std::to_string(f.largura) + " x " + std::to_string(f.altura) + " pixels, more than the " +
               std::to_string(LADO_MAXIMO_BMP) + " a side and " + std::to_string(PIXELS_MAXIMOS_BMP) +
               " in all that are accepted; scale it down";
    }
    return "";
}

std::string nomeDaCompressao(const FormatoBmp &f)
{
    switch (f.compressao) {
    case BMP_SEM_COMPRESSAO:
        return "none";
    case BMP_RLE8:
        return "RLE8";
    case BMP_RLE4:
        return "RLE4";
    case BMP_CAMPOS_DE_BITS:
        return f.os2 ? "Huffman 1D" : "bit fields";
    case JPEG:
        return f.os2 ? "RLE24" : "JPEG";
    case PNG:
        return "PNG";
    default:
        return std::to_string(f.compressao);
    }
}

// A reason for each kind that is valid BMP but not read, saying what to save instead.
std::string recusaConhecida(const FormatoBmp &f)
{
    const std::string salvar = "; save it as an uncompressed BMP";
    if (f.bits == 64) {
        return "it has 64 bits per pixel, which is not read; save it at 32 bits per pixel";
    }
    if (!f.os2 && f.compressao == JPEG) {
        return "it holds a JPEG picture inside a BMP, which is not read" + salvar;
    }
    if (!f.os2 && f.compressao == PNG) {
        return "it holds a PNG picture inside a BMP, which is not read" + salvar;
    }
    if (f.os2 && f.info != BMP_INFO_OS2 && f.compressao == HUFFMAN_1D) {
        return "it is compressed with OS/2's Huffman 1D coding, which is not read" + salvar;
    }
    if (f.os2 && f.info != BMP_INFO_OS2 && f.compressao == RLE24) {
        return "it is compressed with OS/2's RLE24, which is not read" + salvar;
    }
    return "";
}

std::string verificarFormato(const FormatoBmp &f)
{
    std::string problema = recusaConhecida(f);
    if (!problema.empty()) {
        return problema;
    }
    bool aceito = false;
    if (f.compressao == BMP_SEM_COMPRESSAO) {
        aceito = f.os2 ? umDe(f.bits, {1, 4, 8, 24}) : umDe(f.bits, {1, 2, 4, 8, 16, 24, 32});
    } else if (f.compressao == BMP_RLE8) {
        aceito = f.bits == 8;
    } else if (f.compressao == BMP_RLE4) {
        aceito = f.bits == 4;
    } else if (f.compressao == BMP_CAMPOS_DE_BITS) {
        aceito = !f.os2 && umDe(f.bits, {16, 32});
    }
    if (!aceito) {
        return std::to_string(f.bits) + " bits per pixel with compression " + nomeDaCompressao(f) +
               " is not a kind of BMP that is read; save it as an uncompressed BMP";
    }
    if (f.rle() && f.deCimaParaBaixo) {
        return "it is compressed (" + nomeDaCompressao(f) +
               ") and stored top-down, which the format does not allow; save it uncompressed";
    }
    return "";
}

bool umaSoCorrida(std::uint32_t mascara)
{
    if (mascara == 0) {
        return true;
    }
    while ((mascara & 1U) == 0) {
        mascara >>= 1U;
    }
    return (mascara & (mascara + 1)) == 0;
}

std::string verificarMascaras(const FormatoBmp &f)
{
    std::uint32_t usados = 0;
    const std::uint32_t pixel = f.bits == 32 ? 0xFFFFFFFFU : (1U << f.bits) - 1;
    for (const std::uint32_t mascara : f.mascaras) {
        if (!umaSoCorrida(mascara) || (mascara & usados) != 0 || (mascara & ~pixel) != 0) {
            return "its bit field masks are not each one run of bits inside the " + std::to_string(f.bits) +
                   "-bit pixel, apart from the others" + DANIFICADO;
        }
        usados |= mascara;
    }
    if ((f.mascaras[0] | f.mascaras[1] | f.mascaras[2]) == 0) {
        return std::string("its bit field masks hold no colour") + DANIFICADO;
    }
    return "";
}

std::string verificarPaleta(const Leitor &bmp, const FormatoBmp &f)
{
    const long long inicio = f.inicioDosPixels;
    if (inicio < static_cast<long long>(f.inicioDaPaleta) || inicio > static_cast<long long>(bmp.tamanho())) {
        return "its pixel offset (" + std::to_string(inicio) + ") lies outside the file" + DANIFICADO;
    }
    const long long maximo = 1LL << f.bits;
    if (f.comPaleta() && f.coresDeclaradas != 0 && std::min(f.coresDeclaradas, maximo) > f.cores) {
        return "its palette of " + std::to_string(std::min(f.coresDeclaradas, maximo)) +
               " colours does not fit before its pixels" + DANIFICADO;
    }
    return "";
}

std::string verificarPixels(const Leitor &bmp, const FormatoBmp &f)
{
    if (static_cast<long long>(f.inicioDosPixels) + f.bytesPorLinha() * f.altura >
        static_cast<long long>(bmp.tamanho())) {
        return std::string("its pixels are cut short") + DANIFICADO;
    }
    return "";
}

// Runs an RLE8 or RLE4 stream without decoding it: every run, literal and move must stay inside the picture and
// the stream must end, with its end-of-picture mark, before the file does.
class PercursoRle {
public:
    PercursoRle(const Leitor &leitor, const FormatoBmp &formato) : bmp(leitor), f(formato), p(formato.inicioDosPixels)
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
    static constexpr const char *CORTADO = "its compressed pixels are cut short; the file is damaged: save it "
                                           "again as an uncompressed BMP";

    // Pixels written from the current position on, after `bytes` bytes of the stream that carry them.
    std::string pintar(long long pixels, std::size_t bytes)
    {
        if (!bmp.tem(p, bytes)) {
            return CORTADO;
        }
        if (y >= f.altura || x + pixels > f.largura) {
            return std::string("a run of its compressed pixels goes outside the picture") + FORA;
        }
        x += pixels;
        p += bytes;
        return "";
    }

    std::string escape(std::uint32_t codigo)
    {
        if (codigo == 0) {
            x = 0;
            return ++y > f.altura ? std::string("its compressed pixels go past the last row") + FORA : "";
        }
        if (codigo == 2) {
            if (!bmp.tem(p, 2)) {
                return CORTADO;
            }
            x += bmp.u8(p);
            y += bmp.u8(p + 1);
            p += 2;
            return x > f.largura || y > f.altura
                       ? std::string("a move in its compressed pixels goes outside the picture") + FORA
                       : "";
        }
        // A literal: that many pixels follow, one byte each (RLE8) or one nibble (RLE4), padded to 16 bits.
        const std::size_t bytes = f.compressao == BMP_RLE4 ? (codigo + 1) / 2 : codigo;
        return pintar(codigo, bytes + (bytes & 1U));
    }

    const Leitor &bmp;
    const FormatoBmp &f;
    std::size_t p;
    long long x = 0;
    long long y = 0;
};

std::string verificar(const Leitor &bmp, const FormatoBmp &f)
{
    std::string problema = verificarTamanho(f);
    if (problema.empty()) {
        problema = verificarFormato(f);
    }
    if (problema.empty() && !f.comPaleta()) {
        problema = verificarMascaras(f);
    }
    if (problema.empty()) {
        problema = verificarPaleta(bmp, f);
    }
    if (problema.empty()) {
        problema = f.rle() ? PercursoRle(bmp, f).percorrer() : verificarPixels(bmp, f);
    }
    return problema;
}

}  // namespace

bool FormatoBmp::mascarasDoLeitor() const
{
    const auto &m = mascaras;
    const bool rgb565 = m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F;
    const bool rgb555 = m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F;
    const bool rgb888 = m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF;
    return m[3] == 0 && (bits == 16 ? rgb565 || rgb555 : rgb888);
}

std::string lerFormatoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &f)
{
    const Leitor bmp(dados, tamanho);
    const std::size_t p = BMP_CABECALHO_ARQUIVO + 4;
    if (!bmp.tem(0, p) || bmp.u8(0) != 'B' || bmp.u8(1) != 'M') {
        return "it is not a BMP file (no \"BM\" mark and headers); save it as an uncompressed BMP";
    }
    f.inicioDosPixels = bmp.u32(10);
    f.info = bmp.u32(BMP_CABECALHO_ARQUIVO);
    if (!umDe(f.info, {12, 16, 40, 52, 56, 64, 108, 124})) {
        return "its info header is " + std::to_string(f.info) +
               " bytes long, which is no version of the format (12, 16, 40, 52, 56, 64, 108 or 124 bytes)" + DANIFICADO;
    }
    const bool comMascarasDepois =
        f.info == BMP_INFO_WINDOWS && bmp.tem(p + 12, 4) && bmp.u32(p + 12) == BMP_CAMPOS_DE_BITS;
    if (!bmp.tem(BMP_CABECALHO_ARQUIVO, f.info + (comMascarasDepois ? 12 : 0))) {
        return (comMascarasDepois ? "its bit field masks are cut short" : "its header is cut short") +
               std::string(DANIFICADO);
    }
    f.os2 = umDe(f.info, {12, 16, 64});
    if (f.info == BMP_INFO_OS2) {
        f.largura = bmp.u16(p);
        f.altura = bmp.u16(p + 2);
        f.bits = bmp.u16(p + 6);
        f.bytesPorCor = 3;
    } else {
        f.largura = static_cast<std::int32_t>(bmp.u32(p));
        f.altura = static_cast<std::int32_t>(bmp.u32(p + 4));
        f.bits = bmp.u16(p + 10);
        f.compressao = f.info >= 20 ? bmp.u32(p + 12) : BMP_SEM_COMPRESSAO;
        f.coresDeclaradas = f.info >= 36 ? bmp.u32(p + 28) : 0;
    }
    f.deCimaParaBaixo = f.altura < 0;
    f.altura = f.deCimaParaBaixo ? -f.altura : f.altura;
    f.inicioDaPaleta = BMP_CABECALHO_ARQUIVO + f.info + (comMascarasDepois ? 12 : 0);
    if (f.comPaleta()) {
        contarCores(f);
    } else {
        lerMascaras(bmp, f);
    }
    return "";
}

std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &f)
{
    const std::string problema = lerFormatoBmp(dados, tamanho, f);
    return problema.empty() ? verificar(Leitor(dados, tamanho), f) : problema;
}

std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho)
{
    FormatoBmp f;
    return problemaNoBmp(dados, tamanho, f);
}

// The reader takes 40- and 12-byte headers only, rows bottom-up only (it reads the height as a positive 32-bit
// count on 64-bit systems), no 2-bit pixels, three mask sets, the pixels of bit-field pictures straight after the
// masks (it ignores the pixel offset there), and every entry before a palette picture's pixels as palette.
std::string problemaDeFormaParaOLeitor(const FormatoBmp &f)
{
    if (f.info != BMP_INFO_WINDOWS && f.info != BMP_INFO_OS2) {
        return "its info header is " + std::to_string(f.info) +
               " bytes long; the reader takes only 40-byte (Windows) and 12-byte (OS/2) headers";
    }
    if (f.deCimaParaBaixo) {
        return "it is stored top-down (negative height), which the reader does not take";
    }
    if (f.bits == 2) {
        return "it has 2 bits per pixel, which the reader does not take";
    }
    if (f.compressao == BMP_CAMPOS_DE_BITS && !f.mascarasDoLeitor()) {
        return "its bit fields are not 5-6-5 or 5-5-5 (16 bits) or 8-8-8 (32 bits)";
    }
    if (f.compressao == BMP_CAMPOS_DE_BITS && f.inicioDosPixels != f.inicioDaPaleta) {
        return "bytes lie between its bit field masks and its pixels, which the reader does not skip";
    }
    const auto entradas = static_cast<long long>((f.inicioDosPixels - f.inicioDaPaleta) / f.bytesPorCor);
    if (f.comPaleta() && entradas > f.cores) {
        return "more bytes lie before its pixels than its palette of " + std::to_string(f.cores) +
               " colours, and the reader would take them for colours";
    }
    return "";
}

std::string problemaParaOLeitor(const unsigned char *dados, std::size_t tamanho, FormatoBmp &f)
{
    const std::string problema = problemaNoBmp(dados, tamanho, f);
    return problema.empty() ? problemaDeFormaParaOLeitor(f) : problema;
}

std::string problemaParaOLeitor(const unsigned char *dados, std::size_t tamanho)
{
    FormatoBmp f;
    return problemaParaOLeitor(dados, tamanho, f);
}
