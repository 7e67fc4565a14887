// The rewriting, kind by kind, each byte written once and row by row.
#include "imagem/reescritaBmp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t CABECALHO = BMP_CABECALHO_ARQUIVO + BMP_INFO_WINDOWS;
constexpr std::uint32_t RESOLUCAO = 2835;   // 72 dots per inch, in dots per metre
constexpr std::uint32_t INTEIRO_64 = 8192;  // a 64-bit pixel's full channel
constexpr std::uint32_t SINAL_64 = 0x8000;  // a 64-bit channel's sign bit, set below 0
// The mask colour as a 32-bit pixel, red, green, blue, and the nearest colour the library keeps apart from it.
constexpr std::uint32_t ROSA = 0xFF00FF;
constexpr std::uint32_t ROSA_OPACO = 0xFF01FF;

// The rewritten file's pixels: their kind, where they start, and how many bytes they take.
struct PixelsNovos {
    std::uint32_t bits = 0;
    std::uint32_t compressao = BMP_SEM_COMPRESSAO;
    bool comMascaras = false;
    long long cores = 0;
    std::uint32_t inicioDosPixels = 0;
    std::size_t bytesPorLinha = 0;
    std::size_t bytesDosPixels = 0;
    // Written over the file. No pixel grows and the pixels start no later, so when they are made in the order they
    // are stored, none is written over a byte yet to be read.
    bool sobreOArquivo = false;
};

PixelsNovos pixelsNovosDe(const FormatoBmp &f)
{
    PixelsNovos s;
    if (f.pixelsDaBiblioteca()) {
        s.bits = f.bits;
        s.compressao = f.compressao;
        s.comMascaras = f.comCampos();
        s.bytesDosPixels = f.bytesDosPixels;
    } else {
        s.bits = f.bits == 2 ? 8 : f.rle24() ? 24 : 32;
        s.bytesDosPixels = static_cast<std::size_t>(bytesPorLinhaBmp(f.largura, s.bits) * f.altura);
    }
    s.bytesPorLinha = static_cast<std::size_t>(bytesPorLinhaBmp(f.largura, s.bits));
    s.cores = s.bits <= 8 ? f.cores : 0;
    s.inicioDosPixels = static_cast<std::uint32_t>(CABECALHO + (s.comMascaras ? 12 : 0) + 4 * s.cores);
    s.sobreOArquivo = !f.rle24() && s.bits <= f.bits && s.inicioDosPixels <= f.inicioDosPixels;
    return s;
}

// The headers, the masks and the palette, all read before any byte of the file is written over, in a buffer with
// room for `capacidade` bytes.
Bytes cabecalhos(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, std::size_t capacidade)
{
    Bytes p;
    p.reserve(capacidade);
    p.push_back('B');
    p.push_back('M');
    anexar32(p, static_cast<std::uint32_t>(s.inicioDosPixels + s.bytesDosPixels));
    anexar32(p, 0);
    anexar32(p, s.inicioDosPixels);
    for (const std::uint32_t campo :
         {BMP_INFO_WINDOWS, static_cast<std::uint32_t>(f.largura), static_cast<std::uint32_t>(f.altura)}) {
        anexar32(p, campo);
    }
    anexar16(p, 1);
    anexar16(p, s.bits);
    for (const std::uint32_t campo : {s.compressao, static_cast<std::uint32_t>(s.bytesDosPixels), RESOLUCAO, RESOLUCAO,
                                      static_cast<std::uint32_t>(s.cores), 0U}) {
        anexar32(p, campo);
    }
    for (std::size_t i = 0; s.comMascaras && i < 3; ++i) {
        anexar32(p, f.mascaras.at(i));
    }
    // Entries as a 40-byte header's file holds them, blue, green, red and a zero byte.
    for (long long i = 0; i < s.cores; ++i) {
        const unsigned char *cor = dados + f.inicioDaPaleta + static_cast<std::size_t>(i) * f.bytesPorCor;
        p.insert(p.end(), {cor[0], cor[1], cor[2], 0});
    }
    return p;
}

// The stored row that is `y` rows from the bottom of the picture.
const unsigned char *linha(const unsigned char *dados, const FormatoBmp &f, long long y)
{
    const long long guardada = f.deCimaParaBaixo ? f.altura - 1 - y : y;
    return dados + f.inicioDosPixels + static_cast<std::size_t>(guardada * f.bytesPorLinha());
}

// Rows stored top-down turned bottom-up, swapped in pairs through one row's buffer.
void inverterLinhas(unsigned char *pixels, std::size_t bytes, long long altura)
{
    Bytes fila(bytes);
    for (long long y = 0; y < altura / 2; ++y) {
        unsigned char *baixo = pixels + static_cast<std::size_t>(y) * bytes;
        unsigned char *cima = pixels + static_cast<std::size_t>(altura - 1 - y) * bytes;
        std::memcpy(fila.data(), baixo, bytes);
        std::memcpy(baixo, cima, bytes);
        std::memcpy(cima, fila.data(), bytes);
    }
}

// Makes every rewritten row from its stored row with `converterLinha(origem, destino)`. Over the file, the rows are
// made in the order they are stored, and turned bottom-up afterwards where they were not. In a new buffer they are
// made bottom-up at once, each in a row that stays in the cache and is then appended.
template <typename ConverterLinha>
void reescreverLinhas(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, Bytes &destino,
                      ConverterLinha converterLinha)
{
    if (s.sobreOArquivo) {
        unsigned char *pixels = destino.data() + s.inicioDosPixels;
        const auto guardada = static_cast<std::size_t>(f.bytesPorLinha());
        for (long long y = 0; y < f.altura; ++y) {
            const auto n = static_cast<std::size_t>(y);
            converterLinha(dados + f.inicioDosPixels + n * guardada, pixels + n * s.bytesPorLinha);
        }
        if (f.deCimaParaBaixo) {
            inverterLinhas(pixels, s.bytesPorLinha, f.altura);
        }
        return;
    }
    Bytes fila(s.bytesPorLinha, 0);
    for (long long y = 0; y < f.altura; ++y) {
        converterLinha(linha(dados, f, y), fila.data());
        destino.insert(destino.end(), fila.begin(), fila.end());
    }
}

void copiarPixels(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, Bytes &destino)
{
    if (!f.rle()) {
        reescreverLinhas(dados, f, s, destino, [&s](const unsigned char *origem, unsigned char *fila) {
            if (origem != fila) {
                std::memmove(fila, origem, s.bytesPorLinha);
            }
        });
    } else if (s.sobreOArquivo) {
        std::memmove(destino.data() + s.inicioDosPixels, dados + f.inicioDosPixels, f.bytesDosPixels);
    } else {
        destino.insert(destino.end(), dados + f.inicioDosPixels, dados + f.inicioDosPixels + f.bytesDosPixels);
    }
}

void doisBitsEmOito(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, Bytes &destino)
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
    reescreverLinhas(dados, f, s, destino, [&s](const unsigned char *origem, unsigned char *fila) {
        for (std::size_t i = 0; i < s.bytesPorLinha / 4; ++i) {
            std::memcpy(fila + 4 * i, QUATRO.at(origem[i]).data(), 4);
        }
    });
}

// Whether any pixel's `alfa` is other than 0.
template <typename Alfa> bool algumAlfa(const unsigned char *dados, const FormatoBmp &f, std::size_t bytes, Alfa alfa)
{
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *p = linha(dados, f, y);
        for (long long x = 0; x < f.largura; ++x, p += bytes) {
            if (alfa(p) != 0) {
                return true;
            }
        }
    }
    return false;
}

// One 32-bit BI_RGB pixel, blue first, from red, green and blue in the low 24 bits. A pixel that is not opaque is
// the mask colour. An opaque pixel of the mask colour becomes `rosa`. Where the picture has alpha, that is a colour
// just off the mask colour. Where it has none, every pixel is opaque and `rosa` is the mask colour itself. Masks
// stand in for branches, which opacity that changes from pixel to pixel would mispredict.
void escreverPixel(unsigned char *p, std::uint32_t cor, bool opaco, std::uint32_t rosa)
{
    cor ^= (0U - std::uint32_t{cor == ROSA}) & (ROSA ^ rosa);
    const std::uint32_t visivel = 0U - std::uint32_t{opaco};
    cor = (cor & visivel) | (ROSA & ~visivel);
    // Put together first, so that the four are stored at once.
    const std::array<unsigned char, 4> bytes{static_cast<unsigned char>(cor & 0xFFU),
                                             static_cast<unsigned char>((cor >> 8U) & 0xFFU),
                                             static_cast<unsigned char>(cor >> 16U), 0};
    std::memcpy(p, bytes.data(), bytes.size());
}

// A pixel of 2 or 4 bytes, the first the least significant.
template <std::size_t BYTES> std::uint32_t palavra(const unsigned char *p);
template <> std::uint32_t palavra<2>(const unsigned char *p)
{
    return p[0] | (std::uint32_t{p[1]} << 8U);
}
template <> std::uint32_t palavra<4>(const unsigned char *p)
{
    return p[0] | (std::uint32_t{p[1]} << 8U) | (std::uint32_t{p[2]} << 16U) | (std::uint32_t{p[3]} << 24U);
}

// Where one channel lies in a pixel, and its value at 8 bits: a channel of n bits holding v shows as v × 255 /
// (2^n − 1) rounded to the nearest, which is never a tie. A channel of up to 16 bits takes it from a table; a wider
// one, in no common layout, by division, so that every width follows the one rule.
class Canal {
public:
    explicit Canal(std::uint32_t m) : mascara(m)
    {
        while (mascara != 0 && ((mascara >> deslocamento) & 1U) == 0) {
            ++deslocamento;
        }
        maximo = mascara >> deslocamento;
        metade = static_cast<std::uint32_t>((std::uint64_t{maximo} + 1) / 2);
        if (maximo <= 0xFFFF) {
            tabela.resize(std::size_t{maximo} + 1);
            for (std::uint32_t v = 0; v <= maximo && maximo != 0; ++v) {
                tabela[v] = oitoBits(v, maximo);
            }
        }
    }
    bool existe() const { return mascara != 0; }
    // What the pixel loop needs, copied so it stays in registers. The bytes it writes could otherwise alias the
    // members. Without a mask every value is 0, which is at least half of it.
    struct Leitura {
        std::uint32_t mascara;
        unsigned deslocamento;
        std::uint32_t maximo;
        std::uint32_t metade;
        const unsigned char *oito;  // null for a channel wider than 16 bits
        std::uint32_t valor(std::uint32_t pixel) const { return (pixel & mascara) >> deslocamento; }
        std::uint32_t oitoBits(std::uint32_t pixel) const
        {
            return oito != nullptr ? oito[valor(pixel)] : Canal::oitoBits(valor(pixel), maximo);
        }
    };
    Leitura leitura() const
    {
        return {mascara, deslocamento, maximo, metade, tabela.empty() ? nullptr : tabela.data()};
    }

private:
    static unsigned char oitoBits(std::uint32_t v, std::uint32_t maximo)
    {
        return static_cast<unsigned char>((std::uint64_t{v} * 255 + maximo / 2) / maximo);
    }

    std::uint32_t mascara;
    unsigned deslocamento = 0;
    std::uint32_t maximo = 0;
    std::uint32_t metade = 0;
    std::vector<unsigned char> tabela;
};

// Bit fields of `BYTES` bytes a pixel to 32-bit BI_RGB. Where red, green and blue are already 8 bits each in the
// places 32-bit BI_RGB has them, as in most files with alpha, their bits are kept as they are and the tables are
// passed by.
template <std::size_t BYTES, bool RGB888>
void camposEmRgb32(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, Bytes &destino)
{
    const Canal vermelho(f.mascaras[0]);
    const Canal verde(f.mascaras[1]);
    const Canal azul(f.mascaras[2]);
    const Canal alfaDoArquivo(f.mascaras[3]);
    const Canal::Leitura a = alfaDoArquivo.leitura();
    const bool comAlfa = alfaDoArquivo.existe() &&
                         algumAlfa(dados, f, BYTES, [a](const unsigned char *p) { return a.valor(palavra<BYTES>(p)); });
    const Canal alfa(comAlfa ? f.mascaras[3] : 0);
    struct Campos {
        Canal::Leitura r, g, b, a;
        std::uint32_t rosa;
        long long largura;
    };
    const std::uint32_t rosa = comAlfa ? ROSA_OPACO : ROSA;
    const Campos c{vermelho.leitura(), verde.leitura(), azul.leitura(), alfa.leitura(), rosa, f.largura};
    reescreverLinhas(dados, f, s, destino, [&c](const unsigned char *origem, unsigned char *fila) {
        const Campos k = c;  // in registers, since the bytes written could alias it where it lies
        for (long long x = 0; x < k.largura; ++x, origem += BYTES, fila += 4) {
            const std::uint32_t v = palavra<BYTES>(origem);
            const std::uint32_t cor =
                RGB888 ? v & 0xFFFFFFU : (k.r.oitoBits(v) << 16U) | (k.g.oitoBits(v) << 8U) | k.b.oitoBits(v);
            escreverPixel(fila, cor, k.a.valor(v) >= k.a.metade, k.rosa);
        }
    });
}

template <std::size_t BYTES>
void camposEmRgb32(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, Bytes &destino)
{
    const auto &m = f.mascaras;
    if (BYTES == 4 && m[0] == 0xFF0000U && m[1] == 0xFF00U && m[2] == 0xFFU) {
        camposEmRgb32<BYTES, true>(dados, f, s, destino);
    } else {
        camposEmRgb32<BYTES, false>(dados, f, s, destino);
    }
}

// Each 64-bit colour channel at 8 bits, from its 16 bits as stored. They are fixed point with 8192 for full, in
// linear light, and come out in sRGB. Values past full are clipped to it, and negative ones, with the sign bit, to 0.
// A channel takes one look-up.
const unsigned char *tabelaSrgb()
{
    // Made on the heap at the first 64-bit picture. The game's own picture is not one, so its start-up memory
    // stays as it was.
    static const std::vector<unsigned char> SRGB = [] {
        std::vector<unsigned char> tabela(std::size_t{1} << 16U, 0);
        for (std::size_t v = 0; v < SINAL_64; ++v) {
            const double linear = static_cast<double>(std::min<std::size_t>(v, INTEIRO_64)) / INTEIRO_64;
            const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            tabela[v] = static_cast<unsigned char>(std::lround(srgb * 255));
        }
        return tabela;
    }();
    return SRGB.data();
}

std::uint32_t canal64(const unsigned char *pixel, std::size_t i)
{
    return pixel[2 * i] | (std::uint32_t{pixel[2 * i + 1]} << 8U);
}

// The alpha channel clipped as the colours are, a mask rather than a branch, as in escreverPixel.
std::uint32_t alfa64(const unsigned char *pixel)
{
    const std::uint32_t v = canal64(pixel, 3);
    return std::min(v, INTEIRO_64) & (0U - std::uint32_t{v < SINAL_64});
}

void bits64EmRgb32(const unsigned char *dados, const FormatoBmp &f, const PixelsNovos &s, Bytes &destino)
{
    const bool comAlfa = algumAlfa(dados, f, 8, alfa64);
    // Opaque where the clipped alpha is at least half. That is where the stored alpha, read unsigned, lies from half
    // up to below the sign bit, one comparison once half is taken away. Without alpha every pixel is opaque.
    struct Bits64 {
        const unsigned char *srgb;
        std::uint32_t metade;
        std::uint32_t opacos;
        std::uint32_t rosa;
        long long largura;
    };
    const Bits64 c{tabelaSrgb(), comAlfa ? INTEIRO_64 / 2 : 0, comAlfa ? SINAL_64 - INTEIRO_64 / 2 : 0xFFFFFFFFU,
                   comAlfa ? ROSA_OPACO : ROSA, f.largura};
    reescreverLinhas(dados, f, s, destino, [&c](const unsigned char *origem, unsigned char *fila) {
        const Bits64 k = c;  // in registers, as above
        for (long long x = 0; x < k.largura; ++x, origem += 8, fila += 4) {
            const std::uint32_t cor = (std::uint32_t{k.srgb[canal64(origem, 2)]} << 16U) |
                                      (std::uint32_t{k.srgb[canal64(origem, 1)]} << 8U) | k.srgb[canal64(origem, 0)];
            escreverPixel(fila, cor, canal64(origem, 3) - k.metade < k.opacos, k.rosa);
        }
    });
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

void rle24EmRgb24(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &f, const PixelsNovos &s,
                  Bytes &destino)
{
    const std::size_t inicio = destino.size();
    Bytes fila(s.bytesPorLinha, 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(f.largura); ++x) {
        fila[3 * x] = 255;
        fila[3 * x + 2] = 255;
    }
    for (long long y = 0; y < f.altura; ++y) {
        destino.insert(destino.end(), fila.begin(), fila.end());
    }
    PintorRle24 pintor(destino.data() + inicio, static_cast<long long>(s.bytesPorLinha));
    std::size_t fim = 0;
    percorrerRle(BytesDoArquivo(dados, tamanho), f, &pintor, fim);
}

// With `destino` the file's own buffer where the pixels are rewritten over it, already holding the new headers.
void reescreverPixels(const unsigned char *dados, std::size_t tamanho, const FormatoBmp &f, const PixelsNovos &s,
                      Bytes &destino)
{
    if (f.pixelsDaBiblioteca()) {
        copiarPixels(dados, f, s, destino);
    } else if (f.bits == 2) {
        doisBitsEmOito(dados, f, s, destino);
    } else if (f.rle24()) {
        rle24EmRgb24(dados, tamanho, f, s, destino);
    } else if (f.bits == 64) {
        bits64EmRgb32(dados, f, s, destino);
    } else if (f.bits == 16) {
        camposEmRgb32<2>(dados, f, s, destino);
    } else {
        camposEmRgb32<4>(dados, f, s, destino);
    }
}

}  // namespace

Bytes reescreverBmp(Bytes arquivo, const FormatoBmp &formato)
{
    if (formato.doLeitor()) {
        return arquivo;
    }
    const PixelsNovos novos = pixelsNovosDe(formato);
    if (!novos.sobreOArquivo) {
        Bytes novo = cabecalhos(arquivo.data(), formato, novos, novos.inicioDosPixels + novos.bytesDosPixels);
        reescreverPixels(arquivo.data(), arquivo.size(), formato, novos, novo);
        return novo;
    }
    const Bytes antesDosPixels = cabecalhos(arquivo.data(), formato, novos, novos.inicioDosPixels);
    std::copy(antesDosPixels.begin(), antesDosPixels.end(), arquivo.begin());
    reescreverPixels(arquivo.data(), arquivo.size(), formato, novos, arquivo);
    arquivo.resize(novos.inicioDosPixels + novos.bytesDosPixels);
    return arquivo;
}
