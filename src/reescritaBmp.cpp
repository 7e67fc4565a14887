// The rewriting steps: each reads the file's layout with the check's own reader of headers and lays the same
// picture out again with a 40-byte header, as the library's reader expects it.
#include "reescritaBmp.h"

#include <algorithm>
#include <cstdint>

#include "verificacaoBmp.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t POSICAO_DA_ALTURA = 22;

void poe16(Bytes &b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFFU));
    b.push_back(static_cast<unsigned char>((v >> 8U) & 0xFFU));
}

void poe32(Bytes &b, std::uint32_t v)
{
    poe16(b, v & 0xFFFFU);
    poe16(b, v >> 16U);
}

void escreve32(Bytes &b, std::size_t p, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i) {
        b[p + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFU);
    }
}

FormatoBmp formatoDe(const Bytes &bmp)
{
    FormatoBmp f;
    lerFormatoBmp(bmp.data(), bmp.size(), f);
    return f;
}

// The palette's entries as a 40-byte header's file holds them: blue, green, red and a zero byte.
Bytes paletaDe(const Bytes &bmp, const FormatoBmp &f)
{
    Bytes paleta;
    for (long long i = 0; i < f.cores; ++i) {
        const std::size_t p = f.inicioDaPaleta + static_cast<std::size_t>(i) * f.bytesPorCor;
        paleta.insert(paleta.end(), {bmp[p], bmp[p + 1], bmp[p + 2], 0});
    }
    return paleta;
}

// A whole file with a 40-byte header, `mascaras` after it, then the palette and the pixels. A negative height
// keeps the rows top-down.
Bytes montar(const FormatoBmp &f, long long altura, std::uint32_t bits, const std::vector<std::uint32_t> &mascaras,
             const Bytes &paleta, const unsigned char *pixels, std::size_t bytesDosPixels)
{
    const std::size_t inicio = BMP_CABECALHO_ARQUIVO + BMP_INFO_WINDOWS + 4 * mascaras.size() + paleta.size();
    Bytes b{'B', 'M'};
    poe32(b, static_cast<std::uint32_t>(inicio + bytesDosPixels));
    poe32(b, 0);
    poe32(b, static_cast<std::uint32_t>(inicio));
    poe32(b, BMP_INFO_WINDOWS);
    poe32(b, static_cast<std::uint32_t>(f.largura));
    poe32(b, static_cast<std::uint32_t>(altura));
    poe16(b, 1);
    poe16(b, bits);
    poe32(b, mascaras.empty() ? f.compressao : BMP_CAMPOS_DE_BITS);
    poe32(b, static_cast<std::uint32_t>(bytesDosPixels));
    poe32(b, 0);
    poe32(b, 0);
    poe32(b, static_cast<std::uint32_t>(paleta.size() / 4));
    poe32(b, 0);
    for (const std::uint32_t mascara : mascaras) {
        poe32(b, mascara);
    }
    b.insert(b.end(), paleta.begin(), paleta.end());
    b.insert(b.end(), pixels, pixels + bytesDosPixels);
    return b;
}

// The stored row that is `y` rows from the top of the picture.
const unsigned char *linha(const Bytes &bmp, const FormatoBmp &f, long long y)
{
    const long long guardada = f.deCimaParaBaixo ? y : f.altura - 1 - y;
    return bmp.data() + f.inicioDosPixels + static_cast<std::size_t>(guardada * f.bytesPorLinha());
}

std::uint32_t palavra(const unsigned char *pixel, std::uint32_t bits)
{
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < bits / 8; ++i) {
        v |= std::uint32_t{pixel[i]} << (8 * i);
    }
    return v;
}

// Where one channel lies in a pixel: its mask, how far it is shifted and its full value (0 for no channel).
struct Campo {
    std::uint32_t mascara = 0;
    unsigned deslocamento = 0;
    std::uint64_t maximo = 0;

    explicit Campo(std::uint32_t m) : mascara(m)
    {
        while (mascara != 0 && ((mascara >> deslocamento) & 1U) == 0) {
            ++deslocamento;
        }
        maximo = mascara >> deslocamento;
    }
    std::uint64_t valor(std::uint32_t pixel) const { return (pixel & mascara) >> deslocamento; }
    // The channel at 8 bits, rounded to the nearest.
    unsigned char oitoBits(std::uint32_t pixel) const
    {
        return maximo == 0 ? 0 : static_cast<unsigned char>((valor(pixel) * 255 + maximo / 2) / maximo);
    }
};

bool semAlfa(const Bytes &bmp, const FormatoBmp &f, const Campo &alfa)
{
    for (long long y = 0; y < f.altura; ++y) {
        const unsigned char *fila = linha(bmp, f, y);
        for (long long x = 0; x < f.largura; ++x) {
            if (alfa.valor(palavra(fila + x * f.bits / 8, f.bits)) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

Bytes camposEmRgb32(Bytes bmp)
{
    const FormatoBmp f = formatoDe(bmp);
    if (f.compressao != BMP_CAMPOS_DE_BITS || f.mascarasDoLeitor()) {
        return bmp;
    }
    const Campo vermelho(f.mascaras[0]);
    const Campo verde(f.mascaras[1]);
    const Campo azul(f.mascaras[2]);
    const Campo alfa(f.mascaras[3]);
    const bool comAlfa = alfa.maximo != 0 && !semAlfa(bmp, f, alfa);
    Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(f.largura * f.altura * 4));
    for (long long y = f.altura - 1; y >= 0; --y) {
        const unsigned char *fila = linha(bmp, f, y);
        for (long long x = 0; x < f.largura; ++x) {
            const std::uint32_t p = palavra(fila + x * f.bits / 8, f.bits);
            if (comAlfa && alfa.valor(p) < (alfa.maximo + 1) / 2) {
                pixels.insert(pixels.end(), {255, 0, 255, 0});
            } else {
                pixels.insert(pixels.end(), {azul.oitoBits(p), verde.oitoBits(p), vermelho.oitoBits(p), 0});
            }
        }
    }
    FormatoBmp rgb = f;
    rgb.compressao = BMP_SEM_COMPRESSAO;
    return montar(rgb, f.altura, 32, {}, {}, pixels.data(), pixels.size());
}

Bytes doisBitsEmOito(Bytes bmp)
{
    const FormatoBmp f = formatoDe(bmp);
    if (f.bits != 2) {
        return bmp;
    }
    FormatoBmp oito = f;
    oito.bits = 8;
    const auto bytesPorLinha = static_cast<std::size_t>(oito.bytesPorLinha());
    Bytes pixels;
    pixels.reserve(bytesPorLinha * static_cast<std::size_t>(f.altura));
    for (long long y = f.altura - 1; y >= 0; --y) {
        const unsigned char *fila = linha(bmp, f, y);
        Bytes nova(bytesPorLinha, 0);
        for (long long x = 0; x < f.largura; ++x) {
            const auto deslocamento = static_cast<unsigned>(6 - 2 * (x % 4));
            nova[static_cast<std::size_t>(x)] = static_cast<unsigned char>((fila[x / 4] >> deslocamento) & 3U);
        }
        pixels.insert(pixels.end(), nova.begin(), nova.end());
    }
    return montar(oito, f.altura, 8, {}, paletaDe(bmp, f), pixels.data(), pixels.size());
}

Bytes deBaixoParaCima(Bytes bmp)
{
    const FormatoBmp f = formatoDe(bmp);
    if (!f.deCimaParaBaixo || f.rle()) {
        return bmp;
    }
    const auto bytesPorLinha = static_cast<std::ptrdiff_t>(f.bytesPorLinha());
    auto primeira = bmp.begin() + f.inicioDosPixels;
    auto ultima = primeira + bytesPorLinha * (f.altura - 1);
    for (; primeira < ultima; primeira += bytesPorLinha, ultima -= bytesPorLinha) {
        std::swap_ranges(primeira, primeira + bytesPorLinha, ultima);
    }
    escreve32(bmp, POSICAO_DA_ALTURA, static_cast<std::uint32_t>(f.altura));
    return bmp;
}

Bytes cabecalhoDoLeitor(Bytes bmp)
{
    const FormatoBmp f = formatoDe(bmp);
    const bool cabecalhoLido = f.info == BMP_INFO_WINDOWS || f.info == BMP_INFO_OS2;
    // As the check has it: no more entries before a palette picture's pixels than its palette, nothing between
    // bit-field masks and the pixels, anything before true-colour pixels (the reader skips it).
    const auto entradas = static_cast<long long>((f.inicioDosPixels - f.inicioDaPaleta) / f.bytesPorCor);
    const bool vaoLido = f.comPaleta() ? entradas <= f.cores
                                       : f.compressao != BMP_CAMPOS_DE_BITS || f.inicioDosPixels == f.inicioDaPaleta;
    if ((cabecalhoLido && vaoLido) || f.mascaras[3] != 0) {
        return bmp;
    }
    std::vector<std::uint32_t> mascaras;
    if (f.compressao == BMP_CAMPOS_DE_BITS) {
        mascaras.assign(f.mascaras.begin(), f.mascaras.begin() + 3);
    }
    const std::size_t bytesDosPixels =
        f.rle() ? bmp.size() - f.inicioDosPixels : static_cast<std::size_t>(f.bytesPorLinha() * f.altura);
    return montar(f, f.deCimaParaBaixo ? -f.altura : f.altura, f.bits, mascaras, paletaDe(bmp, f),
                  bmp.data() + f.inicioDosPixels, bytesDosPixels);
}

Bytes reescreverBmp(Bytes bmp)
{
    return cabecalhoDoLeitor(deBaixoParaCima(doisBitsEmOito(camposEmRgb32(std::move(bmp)))));
}
