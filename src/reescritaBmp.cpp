// The rewriting: the layout the check read, laid out again with a 40-byte header as the library's reader expects
// it, written once into a buffer of its final size, row by row.
#include "reescritaBmp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "verificacaoBmp.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t CABECALHO = BMP_CABECALHO_ARQUIVO + BMP_INFO_WINDOWS;
constexpr std::uint32_t RESOLUCAO = 2835;   // 72 dots per inch, in dots per metre
constexpr std::uint32_t INTEIRO_64 = 8192;  // a 64-bit pixel's full channel

// The rewritten file's pixels: their kind, and how many bytes they take.
struct Saida {
    std::uint32_t bits = 0;
    std::uint32_t compressao = BMP_SEM_COMPRESSAO;
    bool comMascaras = false;
    std::size_t bytesDosPixels = 0;
};

long long bytesPorLinha(long long largura, std::uint32_t bits)
{
    return (largura * bits + 31) / 32 * 4;
}

Saida saidaDe(const FormatoBmp &f)
{
    Saida s;
    if (f.pixelsDaBiblioteca()) {
        s.bits = f.bits;
        s.compressao = f.compressao;
        s.comMascaras = f.comCampos();
        s.bytesDosPixels = f.bytesDosPixels;
        return s;
    }
    s.bits = f.bits == 2 ? 8 : f.rle24() ? 24 : 32;
    s.bytesDosPixels = static_cast<std::size_t>(bytesPorLinha(f.largura, s.bits) * f.altura);
    return s;
}

void escrever16(Bytes &b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFFU));
    b.push_back(static_cast<unsigned char>((v >> 8U) & 0xFFU));
}

void escrever32(Bytes &b, std::uint32_t v)
{
    escrever16(b, v & 0xFFFFU);
    escrever16(b, v >> 16U);
}

// The headers, the masks and the palette, in a buffer that has room for the pixels after them, which are appended
// row by row: no byte of it is written twice.
void escreverCabecalhos(const unsigned char *dados, const FormatoBmp &f, const Saida &s, Bytes &p)
{
    const long long cores = s.bits <= 8 ? f.cores : 0;
    const auto inicio = static_cast<std::uint32_t>(CABECALHO + (s.comMascaras ? 12 : 0) + 4 * cores);
    p.reserve(inicio + s.bytesDosPixels);
    p.push_back('B');
    p.push_back('M');
    escrever32(p, static_cast<std::uint32_t>(inicio + s.bytesDosPixels));
    escrever32(p, 0);
    escrever32(p, inicio);
    for (const std::uint32_t campo :
         {BMP_INFO_WINDOWS, static_cast<std::uint32_t>(f.largura), static_cast<std::uint32_t>(f.altura)}) {
        escrever32(p, campo);
    }
    escrever16(p, 1);
    escrever16(p, s.bits);
    for (const std::uint32_t campo : {s.compressao, static_cast<std::uint32_t>(s.bytesDosPixels), RESOLUCAO, RESOLUCAO,
                                      static_cast<std::uint32_t>(cores), 0U}) {
        escrever32(p, campo);
    }
    for (std::size_t i = 0; s.comMascaras && i < 3; ++i) {
        escrever32(p, f.mascaras.at(i));
    }
    // Entries as a 40-byte header's file holds them: blue, green, red and a zero byte.
    for (long long i = 0; i < cores; ++i) {
        const unsigned char *cor = dados + f.inicioDaPaleta + static_cast<std::size_t>(i) * f.bytesPorCor;
        p.insert(p.end(), {cor[0], cor[1], cor[2], 0});
    }
}

// The stored row that is `y` rows from the bottom of the picture.
const unsigned char *linha(const unsigned char *dados, const FormatoBmp &f, long long y)
{
    const long long guardada = f.deCimaParaBaixo ? f.altura - 1 - y : y;
    return dados + f.inicioDosPixels + static_cast<std::size_t>(guardada * f.bytesPorLinha());
}

void copiarLinhas(const unsigned char *dados, const FormatoBmp &f, Bytes &destino)
{
    if (f.rle()) {
        destino.insert(destino.end(), dados + f.inicioDosPixels, dados + f.inicioDosPixels + f.bytesDosPixels);
        return;
    }
    const auto bytes = static_cast<std::size_t>(f.bytesPorLinha());
    for (long long y = 0; y < f.altura; ++y) {
        destino.insert(destino.end(), linha(dados, f, y), linha(dados, f, y) + bytes);
    }
}

// Each row is made in a buffer small enough to stay in the cache, then appended.
template <typename Fazer> void porLinhas(const FormatoBmp &f, std::size_t bytes, Bytes &destino, Fazer fazer)
{
    Bytes fila(bytes, 0);
    for (long long y = 0; y < f.altura; ++y) {
        fazer(y, fila.data());
        destino.insert(destino.end(), fila.begin(), fila.end());
    }
}

void doisBitsEmOito(const unsigned char *dados, const FormatoBmp &f, Bytes &destino)
{
    static const std::array<std::array<unsigned char, 4>, 256> QUATRO = [] {
        std::array<std::array<unsigned char, 4>, 256> tabela{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (unsigned i = 0; i < 4; ++i) {
                tabela.at(byte).at(i) = static_cast<unsigned char>((byte >> (6 - 2 * i)) & 3U);
            }
        }
        return tabela;
    }();
    const auto bytes = static_cast<std::size_t>(bytesPorLinha(f.largura, 8));
    porLinhas(f, bytes, destino, [&](long long y, unsigned char *fila) {
        const unsigned char *origem = linha(dados, f, y);
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            std::memcpy(fila + 4 * i, QUATRO.at(origem[i]).data(), 4);
        }
    });
}

// One 32-bit BI_RGB pixel, blue first. With alpha, a transparent one is the mask colour and an opaque one of the
// mask colour is moved off it.
void pixel32(unsigned char *p, unsigned r, unsigned g, unsigned b, bool comAlfa, bool opaco)
{
    if (comAlfa && !opaco) {
        r = 255;
        g = 0;
        b = 255;
    } else if (comAlfa && r == 255 && g == 0 && b == 255) {
        g = 1;
    }
    p[0] = static_cast<unsigned char>(b);
    p[1] = static_cast<unsigned char>(g);
    p[2] = static_cast<unsigned char>(r);
    p[3] = 0;
}

// Where one channel lies in a pixel, and its values at 8 bits, rounded to the nearest, from a table. A channel
// wider than 16 bits is read by its top 16.
class Canal {
public:
    explicit Canal(std::uint32_t m) : mascara(m)
    {
        while (mascara != 0 && ((mascara >> deslocamento) & 1U) == 0) {
            ++deslocamento;
        }
        std::uint32_t maximo = mascara >> deslocamento;
        while (maximo > 0xFFFF) {
            maximo >>= 1U;
            ++deslocamento;
        }
        metade = (maximo + 1) / 2;
        tabela.resize(std::size_t{maximo} + 1);
        for (std::uint32_t v = 0; v <= maximo && maximo != 0; ++v) {
            tabela[v] = static_cast<unsigned char>((v * 255 + maximo / 2) / maximo);
        }
    }
    bool existe() const { return mascara != 0; }
    // What the pixel loop needs, to keep in registers: the bytes it writes could otherwise alias the members.
    struct Leitura {
        std::uint32_t mascara;
        unsigned deslocamento;
        std::uint32_t metade;
        const unsigned char *oito;
        std::uint32_t valor(std::uint32_t pixel) const { return (pixel & mascara) >> deslocamento; }
        unsigned oitoBits(std::uint32_t pixel) const { return oito[valor(pixel)]; }
    };
    Leitura leitura() const { return {mascara, deslocamento, metade, tabela.data()}; }

private:
    std::uint32_t mascara;
    unsigned deslocamento = 0;
    std::uint32_t metade = 0;
    std::vector<unsigned char> tabela;
};

// Bit fields to 32-bit BI_RGB; whether any pixel's alpha is other than 0.
bool camposEmRgb32(const unsigned char *dados, const FormatoBmp &f, Bytes &destino, bool comAlfa)
{
    const Canal vermelho(f.mascaras[0]);
    const Canal verde(f.mascaras[1]);
    const Canal azul(f.mascaras[2]);
    const Canal alfa(f.mascaras[3]);
    const Canal::Leitura r = vermelho.leitura();
    const Canal::Leitura g = verde.leitura();
    const Canal::Leitura b = azul.leitura();
    const Canal::Leitura a = alfa.leitura();
    const bool dois = f.bits == 16;
    std::uint32_t alfas = 0;
    Bytes fila(static_cast<std::size_t>(f.largura) * 4, 0);
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *origem = linha(dados, f, y);
        unsigned char *p = fila.data();
        for (long long x = 0; x < f.largura; ++x, p += 4) {
            std::uint32_t palavra = origem[0] | (std::uint32_t{origem[1]} << 8U);
            if (dois) {
                origem += 2;
            } else {
                palavra |= (std::uint32_t{origem[2]} << 16U) | (std::uint32_t{origem[3]} << 24U);
                origem += 4;
            }
            const std::uint32_t transparencia = a.valor(palavra);
            alfas |= transparencia;
            pixel32(p, r.oitoBits(palavra), g.oitoBits(palavra), b.oitoBits(palavra), comAlfa,
                    transparencia >= a.metade);
        }
        destino.insert(destino.end(), fila.begin(), fila.end());
    }
    return alfas != 0;
}

// 64-bit channels at 8 bits: fixed point with 8192 for full, linear light, to sRGB.
const unsigned char *tabelaSrgb()
{
    static const std::array<unsigned char, INTEIRO_64 + 1> SRGB = [] {
        std::array<unsigned char, INTEIRO_64 + 1> tabela{};
        for (std::size_t v = 0; v <= INTEIRO_64; ++v) {
            const double linear = static_cast<double>(v) / INTEIRO_64;
            const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            tabela.at(v) = static_cast<unsigned char>(std::lround(srgb * 255));
        }
        return tabela;
    }();
    return SRGB.data();
}

// One 16-bit channel, with values past full, and the negative ones of the sign bit, clipped.
std::uint32_t canal64(const unsigned char *pixel, std::size_t i)
{
    const std::uint32_t v = pixel[2 * i] | (std::uint32_t{pixel[2 * i + 1]} << 8U);
    return v >= 0x8000U ? 0 : std::min(v, INTEIRO_64);
}

bool bits64EmRgb32(const unsigned char *dados, const FormatoBmp &f, Bytes &destino, bool comAlfa)
{
    const unsigned char *srgb = tabelaSrgb();
    std::uint32_t alfas = 0;
    Bytes fila(static_cast<std::size_t>(f.largura) * 4, 0);
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *p = linha(dados, f, y);
        unsigned char *q = fila.data();
        for (long long x = 0; x < f.largura; ++x, p += 8, q += 4) {
            const std::uint32_t a = canal64(p, 3);
            alfas |= a;
            pixel32(q, srgb[canal64(p, 2)], srgb[canal64(p, 1)], srgb[canal64(p, 0)], comAlfa, 2 * a >= INTEIRO_64);
        }
        destino.insert(destino.end(), fila.begin(), fila.end());
    }
    return alfas != 0;
}

// Decodes RLE24 onto rows of the mask colour.
class PintorRle24 : public PintorRle {
public:
    PintorRle24(unsigned char *pixels, long long bytesPorLinha) : destino(pixels), linha(bytesPorLinha) {}

    void corrida(long long x, long long y, long long n, const unsigned char *pixel) override
    {
        for (unsigned char *p = em(x, y); n > 0; --n, p += 3) {
            std::memcpy(p, pixel, 3);
        }
    }
    void literal(long long x, long long y, long long n, const unsigned char *pixels) override
    {
        std::memcpy(em(x, y), pixels, static_cast<std::size_t>(3 * n));
    }

private:
    unsigned char *em(long long x, long long y) const { return destino + static_cast<std::size_t>(y * linha + 3 * x); }

    unsigned char *destino;
    long long linha;
};

void rle24EmRgb24(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &f, Bytes &destino)
{
    const auto bytes = static_cast<std::size_t>(bytesPorLinha(f.largura, 24));
    const std::size_t inicio = destino.size();
    porLinhas(f, bytes, destino, [&](long long /*y*/, unsigned char *fila) {
        for (long long x = 0; x < f.largura; ++x, fila += 3) {
            fila[0] = 255;
            fila[1] = 0;
            fila[2] = 255;
        }
    });
    PintorRle24 pintor(destino.data() + inicio, static_cast<long long>(bytes));
    percorrerRle(dados, tamanho, f, pintor);
}

void reescreverPixels(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &f, Bytes &destino)
{
    if (f.pixelsDaBiblioteca()) {
        copiarLinhas(dados, f, destino);
    } else if (f.bits == 2) {
        doisBitsEmOito(dados, f, destino);
    } else if (f.rle24()) {
        rle24EmRgb24(dados, tamanho, f, destino);
    } else {
        const auto converter = f.bits == 64 ? bits64EmRgb32 : camposEmRgb32;
        const bool comAlfa = f.bits == 64 || Canal(f.mascaras[3]).existe();
        const std::size_t inicio = destino.size();
        if (!converter(dados, f, destino, comAlfa) && comAlfa) {
            destino.resize(inicio);
            converter(dados, f, destino, false);
        }
    }
}

}  // namespace

Bytes reescreverBmp(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &formato)
{
    if (problemaDeFormaParaABiblioteca(formato).empty()) {
        return {dados, dados + tamanho};
    }
    Bytes arquivo;
    escreverCabecalhos(dados, formato, saidaDe(formato), arquivo);
    reescreverPixels(dados, tamanho, formato, arquivo);
    return arquivo;
}
