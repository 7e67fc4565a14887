// The format's shared rules: the reader's form, the RLE walk and the field writers.
#include "imagem/formatoBmp.h"

namespace {

// What to do with an RLE stream that leaves its picture (as ImageMagick's RLE8 does, for widths that are not a
// multiple of 4), and with one cut short.
constexpr const char *FORA = "; save it uncompressed (ImageMagick: -compress none)";
constexpr const char *CORTADO = "its compressed pixels are cut short; the file is damaged: save it again as an "
                                "uncompressed BMP";

class PercursoRle {
public:
    PercursoRle(const BytesDoArquivo &arquivo, const FormatoBmp &formato, PintorRle *quem)
        : bmp(arquivo), f(formato), pintor(quem), p(formato.inicioDosPixels)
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
            std::string problema = primeiro > 0 ? corrida(primeiro) : escape(segundo);
            if (!problema.empty()) {
                return problema;
            }
        }
    }

    std::size_t fim() const { return p; }

private:
    // What keeps `pixels` pixels from being drawn from the current position on, after `bytes` more bytes of the
    // stream that carry them, or an empty text.
    std::string problemaAoDesenhar(long long pixels, std::size_t bytes) const
    {
        if (!bmp.tem(p, bytes)) {
            return CORTADO;
        }
        if (y >= f.altura || x + pixels > f.largura) {
            return std::string("a run of its compressed pixels goes outside the picture") + FORA;
        }
        return "";
    }

    // A run. RLE8 and RLE4 hold its colour in the pair's second byte, RLE24 in that byte and the two after it.
    std::string corrida(std::uint32_t n)
    {
        const std::size_t mais = f.rle24() ? 2 : 0;
        std::string problema = problemaAoDesenhar(n, mais);
        if (problema.empty()) {
            if (pintor != nullptr) {
                pintor->corrida(x, y, n, bmp.em(p - 1));
            }
            x += n;
            p += mais;
        }
        return problema;
    }

    // A literal: that many pixels follow, one byte each (RLE8), one nibble (RLE4) or three bytes (RLE24), padded
    // to 16 bits.
    std::string literal(std::uint32_t n)
    {
        const std::size_t bytes = f.compressao == BMP_RLE4 ? (n + 1) / 2 : f.rle24() ? 3 * n : n;
        std::string problema = problemaAoDesenhar(n, bytes + (bytes & 1U));
        if (problema.empty()) {
            if (pintor != nullptr) {
                pintor->literal(x, y, n, bmp.em(p));
            }
            x += n;
            p += bytes + (bytes & 1U);
        }
        return problema;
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
        return literal(codigo);
    }

    const BytesDoArquivo &bmp;
    const FormatoBmp &f;
    PintorRle *pintor;
    std::size_t p;
    long long x = 0;
    long long y = 0;
};

}  // namespace

bool FormatoBmp::mascarasDaBiblioteca() const
{
    const auto &m = mascaras;
    return bits == 32 && m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF && m[3] == 0;
}

// The reader decodes 1, 4, 8, 24 and 32 bits uncompressed, RLE8 and RLE4, and 8-8-8 bit fields exactly. Its own
// 15- and 16-bit path scales 5- and 6-bit channels otherwise than the rounding every other layout gets, so 16-bit
// pixels are rewritten.
bool FormatoBmp::pixelsDaBiblioteca() const
{
    if (comCampos()) {
        return compressao == BMP_CAMPOS_DE_BITS && mascarasDaBiblioteca();
    }
    return bits != 2 && bits != 16 && bits != 64 && !rle24();
}

long long FormatoBmp::entradasAntesDosPixels() const
{
    if (inicioDosPixels < inicioDaPaleta) {
        return 0;
    }
    const std::size_t espaco = inicioDosPixels - inicioDaPaleta;
    return static_cast<long long>((espaco + bytesPorCor - 3) / bytesPorCor);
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
    case BMP_JPEG:
        return f.os2 ? "RLE24" : "JPEG";
    case BMP_PNG:
        return "PNG";
    case BMP_CAMPOS_COM_ALFA:
        return "bit fields with alpha";
    default:
        return std::to_string(f.compressao);
    }
}

// Besides the pixels, the reader takes 40- and 12-byte headers only, and rows bottom-up only: it reads the height
// as a positive 32-bit count on 64-bit systems. It ignores the pixel offset of bit-field pictures and reads their
// pixels straight after the masks. It takes every entry before a palette picture's pixels as palette.
std::string problemaDeFormaParaABiblioteca(const FormatoBmp &f)
{
    if (f.info != BMP_INFO_WINDOWS && f.info != BMP_INFO_OS2) {
        return "its info header is " + std::to_string(f.info) +
               " bytes long; the reader takes only 40-byte (Windows) and 12-byte (OS/2) headers";
    }
    if (f.deCimaParaBaixo) {
        return "it is stored top-down (negative height), which the reader does not take";
    }
    if (!f.pixelsDaBiblioteca()) {
        return "its pixels (" + std::to_string(f.bits) + " bits, compression " + nomeDaCompressao(f) +
               ") are not of a kind the reader decodes exactly";
    }
    if (f.comCampos() && f.inicioDosPixels != f.inicioDaPaleta) {
        return "bytes lie between its bit field masks and its pixels, which the reader does not skip";
    }
    if (f.comPaleta() && f.entradasAntesDosPixels() > f.cores) {
        return "more bytes lie before its pixels than its palette of " + std::to_string(f.cores) +
               " colours, and the reader would take them for colours";
    }
    return "";
}

void anexar16(std::vector<unsigned char> &bytes, std::uint32_t valor)
{
    bytes.push_back(static_cast<unsigned char>(valor & 0xFFU));
    bytes.push_back(static_cast<unsigned char>((valor >> 8U) & 0xFFU));
}

void anexar32(std::vector<unsigned char> &bytes, std::uint32_t valor)
{
    anexar16(bytes, valor & 0xFFFFU);
    anexar16(bytes, valor >> 16U);
}

std::string percorrerRle(const BytesDoArquivo &bmp, const FormatoBmp &formato, PintorRle *pintor, std::size_t &fim)
{
    PercursoRle percurso(bmp, formato, pintor);
    std::string problema = percurso.percorrer();
    fim = percurso.fim();
    return problema;
}
