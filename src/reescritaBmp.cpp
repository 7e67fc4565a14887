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
constexpr std::uint32_t RESOLUCAO = 2835;  // 72 dots per inch, in dots per metre
constexpr std::uint32_t ALFA_64_INTEIRO = 8192;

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

void escrever16(unsigned char *&p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFFU);
    p[1] = static_cast<unsigned char>((v >> 8U) & 0xFFU);
    p += 2;
}

void escrever32(unsigned char *&p, std::uint32_t v)
{
    escrever16(p, v & 0xFFFFU);
    escrever16(p, v >> 16U);
}

// The headers, the masks and the palette; where the pixels go next.
unsigned char *escreverCabecalhos(const unsigned char *dados, const FormatoBmp &f, const Saida &s, Bytes &arquivo)
{
    const long long cores = s.bits <= 8 ? f.cores : 0;
    const auto inicio = static_cast<std::uint32_t>(CABECALHO + (s.comMascaras ? 12 : 0) + 4 * cores);
    arquivo.resize(inicio + s.bytesDosPixels);
    unsigned char *p = arquivo.data();
    *p++ = 'B';
    *p++ = 'M';
    escrever32(p, static_cast<std::uint32_t>(arquivo.size()));
    escrever32(p, 0);
    escrever32(p, inicio);
    for (const std::uint32_t campo :
         {BMP_INFO_WINDOWS, static_cast<std::uint32_t>(f.largura), static_cast<std::uint32_t>(f.altura)}) {
        escrever32(p, campo);
    }
    escrever16(p, 1);
    escrever16(p, s.bits);
    for (const std::uint32_t campo : {s.compressao, static_cast<std::uint32_t>(s.bytesDosPixels), RESOLUCAO,
                                      RESOLUCAO, static_cast<std::uint32_t>(cores), 0U}) {
        escrever32(p, campo);
    }
    for (std::size_t i = 0; s.comMascaras && i < 3; ++i) {
        escrever32(p, f.mascaras.at(i));
    }
    // Entries as a 40-byte header's file holds them: blue, green, red and a zero byte.
    for (long long i = 0; i < cores; ++i) {
        const unsigned char *cor = dados + f.inicioDaPaleta + static_cast<std::size_t>(i) * f.bytesPorCor;
        *p++ = cor[0];
        *p++ = cor[1];
        *p++ = cor[2];
        *p++ = 0;
    }
    return p;
}

// The stored row that is `y` rows from the bottom of the picture.
const unsigned char *linha(const unsigned char *dados, const FormatoBmp &f, long long y)
{
    const long long guardada = f.deCimaParaBaixo ? f.altura - 1 - y : y;
    return dados + f.inicioDosPixels + static_cast<std::size_t>(guardada * f.bytesPorLinha());
}

void copiarLinhas(const unsigned char *dados, const FormatoBmp &f, unsigned char *destino)
{
    if (f.rle()) {
        std::memcpy(destino, dados + f.inicioDosPixels, f.bytesDosPixels);
        return;
    }
    const auto bytes = static_cast<std::size_t>(f.bytesPorLinha());
    for (long long y = 0; y < f.altura; ++y) {
        std::memcpy(destino + static_cast<std::size_t>(y) * bytes, linha(dados, f, y), bytes);
    }
}

void doisBitsEmOito(const unsigned char *dados, const FormatoBmp &f, unsigned char *destino)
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
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *origem = linha(dados, f, y);
        unsigned char *fila = destino + static_cast<std::size_t>(y) * bytes;
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            std::memcpy(fila + 4 * i, QUATRO.at(origem[i]).data(), 4);
        }
    }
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

// Where one channel lies in a pixel, and its values at 8 bits, rounded to the nearest: from a table for channels
// of up to 16 bits.
class Canal {
public:
    explicit Canal(std::uint32_t m) : mascara(m)
    {
        while (mascara != 0 && ((mascara >> deslocamento) & 1U) == 0) {
            ++deslocamento;
        }
        maximo = mascara >> deslocamento;
        if (maximo != 0 && maximo <= 0xFFFF) {
            tabela.resize(maximo + 1);
            for (std::uint64_t v = 0; v <= maximo; ++v) {
                tabela[v] = calcular(v);
            }
        }
    }
    bool existe() const { return maximo != 0; }
    std::uint32_t valor(std::uint32_t pixel) const { return (pixel & mascara) >> deslocamento; }
    bool meiaOuMais(std::uint32_t pixel) const { return valor(pixel) >= (std::uint64_t{maximo} + 1) / 2; }
    unsigned oitoBits(std::uint32_t pixel) const
    {
        const std::uint32_t v = valor(pixel);
        return tabela.empty() ? calcular(v) : tabela[v];
    }

private:
    unsigned char calcular(std::uint64_t v) const
    {
        return maximo == 0 ? 0 : static_cast<unsigned char>((v * 255 + maximo / 2) / maximo);
    }

    std::uint32_t mascara;
    unsigned deslocamento = 0;
    std::uint32_t maximo = 0;
    std::vector<unsigned char> tabela;
};

// Bit fields to 32-bit BI_RGB; whether any pixel's alpha is other than 0.
bool camposEmRgb32(const unsigned char *dados, const FormatoBmp &f, unsigned char *destino, bool comAlfa)
{
    const Canal vermelho(f.mascaras[0]);
    const Canal verde(f.mascaras[1]);
    const Canal azul(f.mascaras[2]);
    const Canal alfa(f.mascaras[3]);
    const std::size_t bytesPorPixel = f.bits / 8;
    std::uint32_t alfas = 0;
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *origem = linha(dados, f, y);
        for (long long x = 0; x < f.largura; ++x, origem += bytesPorPixel, destino += 4) {
            std::uint32_t p = origem[0] | (std::uint32_t{origem[1]} << 8U);
            if (bytesPorPixel == 4) {
                p |= (std::uint32_t{origem[2]} << 16U) | (std::uint32_t{origem[3]} << 24U);
            }
            alfas |= alfa.valor(p);
            pixel32(destino, vermelho.oitoBits(p), verde.oitoBits(p), azul.oitoBits(p), comAlfa, alfa.meiaOuMais(p));
        }
    }
    return alfas != 0;
}

// A 64-bit channel at 8 bits: fixed point with 8192 for full, linear light, to sRGB.
unsigned char canal64(std::uint32_t valor, bool luz)
{
    static const std::array<unsigned char, ALFA_64_INTEIRO + 1> SRGB = [] {
        std::array<unsigned char, ALFA_64_INTEIRO + 1> tabela{};
        for (std::size_t v = 0; v <= ALFA_64_INTEIRO; ++v) {
            const double linear = static_cast<double>(v) / ALFA_64_INTEIRO;
            const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            tabela.at(v) = static_cast<unsigned char>(std::lround(srgb * 255));
        }
        return tabela;
    }();
    // Values past full, and the negative ones of the sign bit, are clipped.
    const std::uint32_t v = valor >= 0x8000U ? 0 : std::min(valor, ALFA_64_INTEIRO);
    return luz ? SRGB.at(v) : static_cast<unsigned char>((v * 255 + ALFA_64_INTEIRO / 2) / ALFA_64_INTEIRO);
}

bool bits64EmRgb32(const unsigned char *dados, const FormatoBmp &f, unsigned char *destino, bool comAlfa)
{
    std::uint32_t alfas = 0;
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *p = linha(dados, f, y);
        for (long long x = 0; x < f.largura; ++x, p += 8, destino += 4) {
            const auto canal = [p](unsigned i) { return p[2 * i] | (std::uint32_t{p[2 * i + 1]} << 8U); };
            const std::uint32_t a = canal(3) >= 0x8000U ? 0 : canal(3);
            alfas |= a;
            pixel32(destino, canal64(canal(2), true), canal64(canal(1), true), canal64(canal(0), true), comAlfa,
                    a >= ALFA_64_INTEIRO / 2);
        }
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

void rle24EmRgb24(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &f, unsigned char *destino)
{
    const long long bytes = bytesPorLinha(f.largura, 24);
    for (long long y = 0; y < f.altura; ++y) {
        unsigned char *p = destino + static_cast<std::size_t>(y * bytes);
        for (long long x = 0; x < f.largura; ++x) {
            *p++ = 255;
            *p++ = 0;
            *p++ = 255;
        }
    }
    PintorRle24 pintor(destino, bytes);
    percorrerRle(dados, tamanho, f, pintor);
}

void reescreverPixels(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &f, unsigned char *destino)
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
        if (!converter(dados, f, destino, comAlfa) && comAlfa) {
            converter(dados, f, destino, false);
        }
    }
}

}  // namespace

Bytes reescreverBmp(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &formato)
{
    if (problemaDeFormaParaABiblioteca(formato).empty()) {
        return Bytes(dados, dados + tamanho);
    }
    Bytes arquivo;
    const Saida saida = saidaDe(formato);
    unsigned char *pixels = escreverCabecalhos(dados, formato, saida, arquivo);
    reescreverPixels(dados, tamanho, formato, pixels);
    return arquivo;
}
