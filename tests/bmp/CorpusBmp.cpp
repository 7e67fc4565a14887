// Builds BMP files byte by byte from the format: file header, info header, masks, palette, pixels.
#include "CorpusBmp.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "imagem/formatoBmp.h"

namespace {

// Overwrites four bytes that already exist, low byte first, without changing the length. `at`
// throws std::out_of_range when the field does not lie wholly inside `b`, so a wrong offset stops
// the test instead of writing past the buffer.
void escrever32Em(Bytes &b, std::size_t p, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i) {
        b.at(p + i) = static_cast<unsigned char>((v >> (8 * i)) & 0xFFU);
    }
}

// Colours are 0xRRGGBB. Blue counts down from 255, so up to 256 entries all differ and a wrong
// index shows as a wrong colour. Entry 0 is 0x0000FF; entry 1 has red 37, green 91 and blue 254,
// that is 0x255BFE.
std::vector<std::uint32_t> paletaDe(int cores)
{
    std::vector<std::uint32_t> paleta;
    for (int i = 0; i < cores; ++i) {
        const auto c = static_cast<std::uint32_t>(i);
        paleta.push_back(((c * 37U) & 0xFFU) << 16U | ((c * 91U) & 0xFFU) << 8U | ((255U - c) & 0xFFU));
    }
    return paleta;
}

// The test picture: diagonal bands, so that rows have runs and changes.
std::uint32_t indice(int x, int y, int cores)
{
    // Three neighbouring columns share an index and each row shifts the pattern by one: with 16
    // colours, (0,0) to (2,0) give 0, (3,0) gives 1, and (0,1) gives 1 too. The coordinates must
    // not be negative, and `cores` must not be zero.
    return static_cast<std::uint32_t>((x / 3 + y) % cores);
}

Bmp comPaleta(Bmp bmp, int cores)
{
    bmp.paleta = paletaDe(cores);
    return bmp;
}

// The order in these arrays is red, green, blue, alpha, and code that takes such an array indexes
// it that way. A last entry of 0 means there is no alpha.
constexpr std::array<std::uint32_t, 4> RGB555{0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> RGB565{0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> RGB888{0xFF0000, 0x00FF00, 0x0000FF, 0};

// The 16-bit word written for a pattern value: its low five bits in every 5-5-5 channel, and more above them.
std::uint32_t palavra16(std::uint32_t v)
{
    // The multiplier has bits 0, 5 and 10 set, so it adds three shifted copies of `v`. Up to 31
    // the channels are equal; above that the copies overlap: 33 gives 0x0841, with blue 1 but
    // green and red 2. The mask clears the unused top bit.
    return (v * 0x0421U) & 0x7FFFU;
}

// The position of the mask's lowest set bit, which is how far a channel must be shifted to reach
// bit 0: 0x07E0 gives 5.
unsigned deslocamento(std::uint32_t mascara)
{
    unsigned d = 0;
    // A zero mask has no set bit to find; without the first test the shift would grow past the
    // width of the type. It gives 0 instead.
    while (mascara != 0 && ((mascara >> d) & 1U) == 0) {
        ++d;
    }
    return d;
}

// The number of ones in a row from the lowest set bit upwards: 0x7C00 becomes 0x1F once shifted
// and gives 5. A zero mask gives 0.
int largura_(std::uint32_t mascara)
{
    int n = 0;
    for (std::uint32_t m = mascara >> deslocamento(mascara); (m & 1U) != 0; m >>= 1U) {
        ++n;
    }
    return n;
}

// A palette picture's pixel: index 0 is the library's mask colour; past the palette it is black.
CorBmp daPaleta(const Bmp &bmp, std::uint32_t indice)
{
    if (indice >= bmp.paleta.size()) {
        // An index of 0 can get here just when the palette is empty, and it still counts as
        // transparent.
        return {0, 0, 0, indice == 0};
    }
    const std::uint32_t cor = bmp.paleta[indice];
    // Each cast keeps the low eight bits, so the shifts need no mask of their own: 0x255BFE splits
    // into 0x25, 0x5B and 0xFE.
    return {static_cast<std::uint8_t>(cor >> 16U), static_cast<std::uint8_t>(cor >> 8U), static_cast<std::uint8_t>(cor),
            indice == 0};
}

// Stretches a channel of any width to 0..255, rounded to the nearest value. For 16 in a five-bit
// channel: (16 * 255 + 15) / 31 = 132.
std::uint8_t oitoBits(std::uint32_t palavra, std::uint32_t mascara)
{
    // An absent channel reads as 0. Without this return the maximum below would be 0 and the
    // division would fail.
    if (mascara == 0) {
        return 0;
    }
    // 64 bits, because a channel wider than 24 bits times 255 does not fit in 32.
    const std::uint64_t maximo = mascara >> deslocamento(mascara);
    const std::uint64_t valor = (palavra & mascara) >> deslocamento(mascara);
    return static_cast<std::uint8_t>((valor * 255 + maximo / 2) / maximo);
}

// Tests the colour after it was scaled to eight bits, so full red and blue with no green match at
// any channel width: the four-bit word 0xF0F gives 255, 0, 255.
bool rosa(const CorBmp &cor)
{
    return cor.r == 255 && cor.g == 0 && cor.b == 255;
}

// A true-colour pixel. With alpha, transparent when its alpha is under half, whatever its colour; without, when
// its colour is the mask colour.
CorBmp daPalavra(std::uint32_t palavra, const std::array<std::uint32_t, 4> &mascaras, bool comAlfa = false)
{
    CorBmp cor{oitoBits(palavra, mascaras[0]), oitoBits(palavra, mascaras[1]), oitoBits(palavra, mascaras[2]), false};
    // The condition covers both the caller's flag and the mask, so a picture that has an alpha
    // mask but is to be shown without alpha falls back to the colour test. At half, a two-bit
    // alpha of 1 (85) is transparent and one of 2 (170) is opaque.
    cor.transparente = comAlfa && mascaras[3] != 0 ? oitoBits(palavra, mascaras[3]) < 128 : rosa(cor);
    return cor;
}

// A linear-light channel of a 64-bit pixel (8192 for full) at 8 bits in sRGB.
std::uint8_t srgb(std::uint32_t linear)
{
    // Clips values past full to 1. The argument is unsigned, so a negative channel would look huge
    // and come out as 255; callers must turn it into 0 themselves.
    const double v = std::min(linear, 8192U) / 8192.0;
    // The sRGB curve has a straight part near black and a power above it. Half light, 4096, gives
    // about 0.735, which is 188 after rounding; 8192 gives 255.
    const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(s * 255));
}

// `figura` holds the expected picture row by row with y = 0 at the top, whatever the order in the
// file. The result refers into the vector, so it must not be kept across a resize. Both factors
// are widened before the product, so large pictures do not overflow int.
CorBmp &pixelDa(Bmp &bmp, int x, int y)
{
    return bmp
        .figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(bmp.largura) + static_cast<std::size_t>(x)];
}

// Works on its own copy and returns it, so one line can derive a variant from a generated picture.
// A change to header settings leaves `figura` alone, which is right as long as the picture shown
// stays the same.
Bmp mudado(Bmp bmp, const std::function<void(Bmp &)> &mudar)
{
    mudar(bmp);
    return bmp;
}

}  // namespace

Bmp comEntradaCortada(Bmp bmp, std::uint32_t cortados)
{
    std::uint32_t maior = 0;
    for (int y = 0; y < bmp.altura; ++y) {
        for (int x = 0; x < bmp.largura; ++x) {
            maior = std::max(maior, indice(x, y, static_cast<int>(bmp.paleta.size())));
        }
    }
    const CorBmp &ultima = daPaleta(bmp, maior);
    const bool tresBytes = bmp.os2 && (bmp.info == 0 || bmp.info == 12);
    const bool inteira = cortados + 3 <= (tresBytes ? 3U : 4U);
    for (CorBmp &cor : bmp.figura) {
        const bool daUltima = cor.r == ultima.r && cor.g == ultima.g && cor.b == ultima.b;
        cor = daUltima && !inteira ? CorBmp{0, 0, 0, false} : cor;
    }
    bmp.paleta.resize(maior + 1);
    bmp.coresForcadas = 0;
    bmp.entradaCortada = cortados;
    return bmp;
}

namespace {

// A row's end in an RLE stream: the end of the picture after the last row, or first an end of line there too, as
// many writers make them.
void fimDaLinha(Bytes &s, bool ultima, bool fimDeLinhaNaUltima)
{
    // Gives 0 0 for a row before the last, 0 1 for the last, and 0 0 0 1 for the last when the
    // extra end of line is wanted.
    if (!ultima || fimDeLinhaNaUltima) {
        s.insert(s.end(), {0, 0});
    }
    if (ultima) {
        s.insert(s.end(), {0, 1});
    }
}

// A place to cut a file: the name for the test case and how many bytes stay, so the named field is
// the first thing lost.
struct Truncamento {
    const char *campo;
    std::size_t tamanho;
};

}  // namespace

Bytes serializar(const Bmp &bmp)
{
    const bool os2Antigo = bmp.os2 && (bmp.info == 0 || bmp.info == 12);
    const std::uint32_t tamanhoDaInfo = bmp.info != 0 ? bmp.info : (bmp.os2 ? 12 : 40);
    const std::uint32_t bytesPorCor = os2Antigo ? 3 : 4;
    // A 40-byte header is followed by its masks: with compression 6 (bit fields with alpha), the alpha one too.
    // A 52-byte header holds the first three, so only the alpha one follows it.
    std::vector<std::uint32_t> depois;
    if (tamanhoDaInfo == 40) {
        depois = bmp.mascaras;
    }
    if ((tamanhoDaInfo == 40 || tamanhoDaInfo == 52) && bmp.compressao == 6) {
        depois.push_back(bmp.alfa);
    }
    const std::size_t mascarasDepois = depois.size();
    const auto inicio = static_cast<std::uint32_t>(
        14 + tamanhoDaInfo + 4 * mascarasDepois + bytesPorCor * bmp.paleta.size() + bmp.intervalo - bmp.entradaCortada);
    Bytes b{'B', 'M'};
    anexar32(b, 0);
    anexar32(b, 0);
    anexar32(b, bmp.inicioForcado.value_or(inicio));
    anexar32(b, bmp.infoForcada.value_or(tamanhoDaInfo));
    const std::int32_t altura = bmp.deCimaParaBaixo ? -bmp.altura : bmp.altura;
    if (os2Antigo) {
        anexar16(b, static_cast<std::uint32_t>(bmp.largura));
        anexar16(b, static_cast<std::uint32_t>(altura));
        anexar16(b, 1);
        anexar16(b, bmp.bits);
    } else {
        anexar32(b, static_cast<std::uint32_t>(bmp.largura));
        anexar32(b, static_cast<std::uint32_t>(altura));
        anexar16(b, 1);
        anexar16(b, bmp.bits);
        if (tamanhoDaInfo > 16) {
            anexar32(b, bmp.compressao);
            anexar32(b, static_cast<std::uint32_t>(bmp.pixels.size()));
            anexar32(b, 2835);
            anexar32(b, 2835);
            anexar32(b, bmp.coresForcadas.value_or(static_cast<std::uint32_t>(bmp.paleta.size())));
            anexar32(b, 0);
        }
        if (tamanhoDaInfo >= 52 && !bmp.os2) {
            for (std::size_t i = 0; i < 3; ++i) {
                anexar32(b, i < bmp.mascaras.size() ? bmp.mascaras[i] : 0);
            }
        }
        if (tamanhoDaInfo >= 56 && !bmp.os2) {
            anexar32(b, bmp.alfa);
        }
        b.resize(14 + tamanhoDaInfo, 0);
    }
    for (const std::uint32_t mascara : depois) {
        anexar32(b, mascara);
    }
    for (const std::uint32_t cor : bmp.paleta) {
        b.push_back(static_cast<unsigned char>(cor & 0xFFU));
        b.push_back(static_cast<unsigned char>((cor >> 8U) & 0xFFU));
        b.push_back(static_cast<unsigned char>((cor >> 16U) & 0xFFU));
        if (!os2Antigo) {
            b.push_back(0);
        }
    }
    b.resize(b.size() - bmp.entradaCortada);
    // Filler that shows as wrong colours wherever a reader takes it for palette entries or pixels.
    b.insert(b.end(), bmp.intervalo, 0x5A);
    const bool rle = bmp.compressao == 1 || bmp.compressao == 2 || (bmp.os2 && bmp.compressao == 4);
    if (bmp.deCimaParaBaixo && !rle && bmp.altura > 0) {
        const std::size_t linha = bmp.pixels.size() / static_cast<std::size_t>(bmp.altura);
        for (std::size_t y = bmp.pixels.size(); y >= linha; y -= linha) {
            b.insert(b.end(), bmp.pixels.begin() + static_cast<long>(y - linha),
                     bmp.pixels.begin() + static_cast<long>(y));
        }
    } else {
        b.insert(b.end(), bmp.pixels.begin(), bmp.pixels.end());
    }
    escrever32Em(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bmp semCompressao(int bits, int largura, int altura, bool os2)
{
    Bmp bmp;
    bmp.os2 = os2;
    bmp.largura = largura;
    bmp.altura = altura;
    bmp.bits = static_cast<std::uint16_t>(bits);
    const int cores = bits <= 8 ? 1 << bits : 0;
    if (cores > 0) {
        bmp = comPaleta(bmp, cores);
    }
    bmp.precisao = bits <= 8 ? 3 : 0;
    bmp.figura.resize(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
    const std::size_t linha = (static_cast<std::size_t>(largura) * bits + 31) / 32 * 4;
    for (int y = altura - 1; y >= 0; --y) {
        Bytes fila(linha, 0);
        for (int x = 0; x < largura; ++x) {
            const std::uint32_t v = indice(x, y, cores > 0 ? cores : 251);
            const auto ux = static_cast<std::size_t>(x);
            CorBmp &cor = bmp.figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + ux];
            if (bits < 8) {
                const unsigned porByte = 8U / static_cast<unsigned>(bits);
                const unsigned deslocamento = 8U - static_cast<unsigned>(bits) * (1U + ux % porByte);
                fila[ux / porByte] = static_cast<unsigned char>(fila[ux / porByte] | (v << deslocamento));
                cor = daPaleta(bmp, v);
            } else if (bits == 8) {
                fila[ux] = static_cast<unsigned char>(v);
                cor = daPaleta(bmp, v);
            } else if (bits == 16) {
                fila[ux * 2] = static_cast<unsigned char>(palavra16(v) & 0xFFU);
                fila[ux * 2 + 1] = static_cast<unsigned char>(palavra16(v) >> 8U);
                cor = daPalavra(palavra16(v), RGB555);
            } else {
                const std::size_t passo = static_cast<std::size_t>(bits) / 8;
                fila[ux * passo] = static_cast<unsigned char>(v);
                fila[ux * passo + 1] = static_cast<unsigned char>(255 - v);
                fila[ux * passo + 2] = static_cast<unsigned char>((v * 7U) & 0xFFU);
                cor = daPalavra(v | (255 - v) << 8U | ((v * 7U) & 0xFFU) << 16U, RGB888);
            }
        }
        bmp.pixels.insert(bmp.pixels.end(), fila.begin(), fila.end());
    }
    return bmp;
}

// Takes the uncompressed picture and declares masks for it, leaving the pixel bytes alone. With
// the 5-5-5 and 8-8-8 masks they mean the same colours as before, so the expected picture stays
// valid; `rgb565` has no effect at 32 bits.
Bmp camposDeBits(int bits, int largura, int altura, bool rgb565)
{
    Bmp bmp = semCompressao(bits, largura, altura);
    bmp.compressao = 3;
    if (bits == 16 && rgb565) {
        // The same words as 5-5-5, seen through the 5-6-5 masks.
        bmp.mascaras = {RGB565[0], RGB565[1], RGB565[2]};
        for (int y = 0; y < altura; ++y) {
            for (int x = 0; x < largura; ++x) {
                // The expected colours must be worked out again here. The word 0x0421 is 1, 1, 1
                // in 5-5-5, but through the 5-6-5 masks it has red 0, green 33 and blue 1.
                bmp.figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) +
                           static_cast<std::size_t>(x)] = daPalavra(palavra16(indice(x, y, 251)), RGB565);
            }
        }
    } else if (bits == 16) {
        bmp.mascaras = {RGB555[0], RGB555[1], RGB555[2]};
    } else {
        bmp.mascaras = {RGB888[0], RGB888[1], RGB888[2]};
    }
    return bmp;
}

// Makes pixels for arbitrary masks by filling each channel up to its own maximum, then reads the
// finished word back through the same masks for the expected picture. The masks must not overlap,
// or the channels would mix.
Bmp comMascaras(int bits, int largura, int altura, std::array<std::uint32_t, 4> mascaras, bool alfaZerado)
{
    Bmp bmp;
    bmp.largura = largura;
    bmp.altura = altura;
    bmp.bits = static_cast<std::uint16_t>(bits);
    bmp.compressao = 3;
    bmp.mascaras = {mascaras[0], mascaras[1], mascaras[2]};
    bmp.alfa = mascaras[3];
    bmp.precisao = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        // Becomes 1 as soon as one colour channel is narrower than eight bits, and stays 0 when
        // none is.
        bmp.precisao = std::max(bmp.precisao, largura_(mascaras[c]) < 8 ? 1 : 0);
    }
    const std::size_t linha = (static_cast<std::size_t>(largura) * bits + 31) / 32 * 4;
    bmp.figura.resize(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
    for (int y = altura - 1; y >= 0; --y) {
        Bytes fila(linha, 0);
        for (int x = 0; x < largura; ++x) {
            std::uint32_t palavra = 0;
            for (std::uint32_t c = 0; c < 4; ++c) {
                const std::uint32_t maximo = mascaras[c] >> deslocamento(mascaras[c]);
                std::uint32_t valor = 0;
                if (c < 3) {
                    // Each channel moves at its own rate, so swapped masks show. At x = 1, y = 0
                    // with eight-bit channels: blue 5 * 97 % 256 = 229, green 132, red 35. A zero
                    // mask has maximum 0, which makes the modulus 1 and the value 0.
                    valor = static_cast<std::uint32_t>((x * (c + 3) + y * (2 * c + 1)) * 97) % (maximo + 1);
                } else if (!alfaZerado) {
                    // Four steps from nothing to full, so both sides of half occur: 0, 85, 170,
                    // 255 with eight bits. A one-bit alpha rounds down to 0, 0, 0, 1.
                    valor = static_cast<std::uint32_t>((x + 2 * y) % 4) * maximo / 3;
                }
                palavra |= valor << deslocamento(mascaras[c]);
            }
            // Writes the word low byte first, two bytes at 16 bits and four at 32.
            for (std::size_t k = 0; k < static_cast<std::size_t>(bits) / 8; ++k) {
                fila[static_cast<std::size_t>(x) * static_cast<std::size_t>(bits) / 8 + k] =
                    static_cast<unsigned char>((palavra >> (8 * k)) & 0xFFU);
            }
            // When the alpha was left at zero throughout, the picture is expected to show as if it
            // had none, so opaque unless a pixel has the mask colour.
            bmp.figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(x)] =
                daPalavra(palavra, mascaras, !alfaZerado);
        }
        bmp.pixels.insert(bmp.pixels.end(), fila.begin(), fila.end());
    }
    return bmp;
}

// Writes an RLE8 or RLE4 stream and paints the expected picture as it goes. The column is advanced
// by exactly the pixels written, so each row ends at `largura` before its end mark is added.
Bmp rle(int bits, int largura, int altura, bool fimDeLinhaNaUltima)
{
    Bmp bmp = comPaleta(Bmp{}, 1 << bits);
    bmp.largura = largura;
    bmp.altura = altura;
    bmp.bits = static_cast<std::uint16_t>(bits);
    bmp.compressao = bits == 8 ? 1 : 2;
    bmp.precisao = 3;
    bmp.figura.resize(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
    const int cores = 1 << bits;
    // A reference, so what is appended to `s` goes straight into the picture's pixels.
    Bytes &s = bmp.pixels;
    for (int y = altura - 1; y >= 0; --y) {
        // The pattern follows the order of the stream here, so the picture is upside down compared
        // with the uncompressed ones; `figura` is still addressed from the top.
        const int linha = altura - 1 - y;  // rows are stored bottom-up
        const auto pinta = [&](int x, std::uint32_t v) {
            bmp.figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(x)] =
                daPaleta(bmp, v);
        };
        int x = 0;
        // The first half of each row as runs of one colour, the rest as literals of a few pixels.
        while (x < largura / 2) {
            // A run's length is one byte, at most 255, so a wide row needs several: half of 1920
            // is 960, written as four runs of 200 and one of 160.
            const int n = std::min(largura / 2 - x, 200);
            s.push_back(static_cast<unsigned char>(n));
            // The index of the run's first pixel holds for the whole run, so `figura` is painted
            // with it and not with the pattern.
            const std::uint32_t v = indice(x, linha, cores);
            // RLE4 alternates between the two halves of the byte, so a single colour needs it in
            // both: 5 becomes 0x55.
            s.push_back(static_cast<unsigned char>(bits == 8 ? v : (v << 4U) | v));
            for (int i = 0; i < n; ++i) {
                pinta(x + i, v);
            }
            x += n;
        }
        while (x < largura) {
            const int n = std::min(largura - x, 9);
            // A literal cannot be shorter than three pixels, because 0 followed by 0, 1 or 2 means
            // end of line, end of picture or a move. What is left is written as a short run
            // instead, as in a picture one pixel wide.
            if (n < 3) {
                s.push_back(static_cast<unsigned char>(n));
                // For RLE4 the byte 0x12 makes the colours alternate, first index 1 and then 2, so
                // the short run also tests both halves.
                s.push_back(static_cast<unsigned char>(bits == 8 ? 1 : 0x12));
                for (int i = 0; i < n; ++i) {
                    pinta(x + i, bits == 8 || i % 2 == 0 ? 1 : 2);
                }
            } else {
                s.push_back(0);
                s.push_back(static_cast<unsigned char>(n));
                Bytes literal;
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t v = indice(x + i, linha, cores);
                    pinta(x + i, v);
                    if (bits == 8) {
                        literal.push_back(static_cast<unsigned char>(v));
                    } else if (i % 2 == 0) {
                        // The first pixel of a pair opens a new byte in its high half and the
                        // second fills the low half. With an odd count the last low half stays 0.
                        literal.push_back(static_cast<unsigned char>(v << 4U));
                    } else {
                        literal.back() = static_cast<unsigned char>(literal.back() | v);
                    }
                }
                // Literals are padded to an even number of bytes, and a reader skips that byte.
                // Seven pixels take 7 + 1 bytes in RLE8; nine take 5 + 1 in RLE4.
                if (literal.size() % 2 != 0) {
                    literal.push_back(0);
                }
                s.insert(s.end(), literal.begin(), literal.end());
            }
            x += n;
        }
        // Row 0 is the top of the picture and so the last one in the stream.
        fimDaLinha(s, y == 0, fimDeLinhaNaUltima);
    }
    return bmp;
}

// The three-bytes-a-pixel variant of the RLE generator: the same split into runs and literals,
// plus a move and one pixel of the mask colour. There is no palette, so colours come from the
// position.
Bmp rle24(int largura, int altura, bool fimDeLinhaNaUltima)
{
    Bmp bmp;
    bmp.os2 = true;
    bmp.info = 64;
    bmp.largura = largura;
    bmp.altura = altura;
    bmp.bits = 24;
    bmp.compressao = 4;
    bmp.figura.resize(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
    Bytes &s = bmp.pixels;
    for (int y = altura - 1; y >= 0; --y) {
        const int linha = altura - 1 - y;
        // Blue, green, red; one pixel of the mask colour, which shows transparent as in any picture without alpha.
        const auto cor = [&](int x) {
            // Second pixel from the right in the bottom row. At the sizes used it falls in the
            // literal half, so just one pixel gets the colour; in a picture one pixel wide there
            // is none.
            const bool mascara = x == largura - 2 && linha == 0;
            const CorBmp c{static_cast<std::uint8_t>(mascara ? 255 : (x * 37 + linha * 11) & 0xFF),
                           static_cast<std::uint8_t>(mascara ? 0 : (x * 5 + 200 - linha) & 0xFF),
                           static_cast<std::uint8_t>(mascara ? 255 : (linha * 53 + x / 3) & 0xFF), mascara};
            // Does two jobs: it paints the pixel in the expected picture and returns its bytes in
            // file order. Callers depend on the painting, so it must run even for pixels whose
            // bytes are copied on.
            pixelDa(bmp, x, y) = c;
            return Bytes{c.b, c.g, c.r};
        };
        int x = 0;
        // A move over the second row's first two pixels, which stay transparent.
        if (linha == 1 && largura > 4) {
            // The escape 0 2 followed by 2 columns and 0 rows. The row then goes on from column 2,
            // so the runs below must start there too.
            s.insert(s.end(), {0, 2, 2, 0});
            pixelDa(bmp, 0, y) = {0, 0, 0, true};
            pixelDa(bmp, 1, y) = {0, 0, 0, true};
            x = 2;
        }
        while (x < largura / 2) {
            const int n = std::min(largura / 2 - x, 200);
            const Bytes c = cor(x);
            s.push_back(static_cast<unsigned char>(n));
            s.insert(s.end(), c.begin(), c.end());
            for (int i = 0; i < n; ++i) {
                // Copies the pixel `cor(x)` has just painted to the rest of the run; the call
                // above must therefore come first.
                pixelDa(bmp, x + i, y) = pixelDa(bmp, x, y);
            }
            x += n;
        }
        while (x < largura) {
            const int n = std::min(largura - x, 9);
            if (n < 3) {
                const Bytes c = cor(x);
                s.push_back(static_cast<unsigned char>(n));
                s.insert(s.end(), c.begin(), c.end());
                for (int i = 0; i < n; ++i) {
                    pixelDa(bmp, x + i, y) = pixelDa(bmp, x, y);
                }
            } else {
                s.push_back(0);
                s.push_back(static_cast<unsigned char>(n));
                for (int i = 0; i < n; ++i) {
                    const Bytes c = cor(x + i);
                    s.insert(s.end(), c.begin(), c.end());
                }
                // Three bytes a pixel make an odd total exactly when the count is odd: seven
                // pixels are 21 bytes and get one more.
                if (n % 2 != 0) {
                    s.push_back(0);
                }
            }
            x += n;
        }
        fimDaLinha(s, y == 0, fimDeLinhaNaUltima);
    }
    return bmp;
}

Bmp bits64(int largura, int altura)
{
    Bmp bmp;
    bmp.largura = largura;
    bmp.altura = altura;
    bmp.bits = 64;
    bmp.precisao = 0;
    bmp.figura.resize(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
    for (int y = altura - 1; y >= 0; --y) {
        for (int x = 0; x < largura; ++x) {
            // Blue, green, red, alpha: past full (clipped) here and there, the mask colour opaque in one corner,
            // and a negative red (clipped to 0) in the other.
            std::array<std::uint32_t, 4> v{};
            for (std::uint32_t c = 0; c < 3; ++c) {
                v.at(c) = static_cast<std::uint32_t>((x * (c + 3) + y * (2 * c + 1)) * 613) % 8800;
            }
            // Alpha on both sides of half, at 0 and full, past full (clipped to it) and negative (clipped to 0).
            constexpr std::array<std::uint32_t, 7> ALFAS{0, 4095, 4096, 8191, 8192, 0x7FFF, 0x8000};
            v[3] = ALFAS.at(static_cast<std::size_t>(x + 2 * y) % ALFAS.size());
            if (x == 0 && y == 0) {
                v = {8192, 0, 8192, 8192};
            } else if (x == largura - 1 && y == 0) {
                v[2] = 0xE000;
            }
            for (const std::uint32_t canal : v) {
                anexar16(bmp.pixels, canal);
            }
            const std::uint8_t vermelho = v[2] >= 0x8000 ? 0 : srgb(v[2]);
            pixelDa(bmp, x, y) = {vermelho, srgb(v[1]), srgb(v[0]), v[3] < 4096 || v[3] >= 0x8000};
        }
    }
    return bmp;
}

Bmp rle24Pequeno(const Bytes &fim, const Bytes &depois)
{
    Bmp bmp;
    bmp.os2 = true;
    bmp.info = 64;
    bmp.largura = 4;
    bmp.altura = 2;
    bmp.bits = 24;
    bmp.compressao = 4;
    const CorBmp baixo{10, 20, 30};
    const CorBmp cima{200, 100, 50};
    bmp.pixels = {2, baixo.b, baixo.g, baixo.r};
    bmp.pixels.insert(bmp.pixels.end(), fim.begin(), fim.end());
    bmp.pixels.insert(bmp.pixels.end(), {4, cima.b, cima.g, cima.r});
    bmp.pixels.insert(bmp.pixels.end(), depois.begin(), depois.end());
    bmp.pixels.insert(bmp.pixels.end(), {0, 1});
    bmp.figura = {cima, cima, cima, cima, baixo, baixo, {0, 0, 0, true}, {0, 0, 0, true}};
    return bmp;
}

// Keeps five palette entries and paints the expected picture again, because the pixel bytes still
// use the old indices: 4 keeps its colour and 5 turns black.
Bmp comPaletaCurta(Bmp bmp, std::uint32_t intervalo)
{
    bmp.paleta.resize(5);
    bmp.intervalo = intervalo;
    for (int y = 0; y < bmp.altura; ++y) {
        for (int x = 0; x < bmp.largura; ++x) {
            // The pattern must be asked with the full colour count of the bit depth, as when the
            // pixels were written. This suits pictures from `semCompressao` of 8 bits or fewer.
            pixelDa(bmp, x, y) = daPaleta(bmp, indice(x, y, 1 << bmp.bits));
        }
    }
    return bmp;
}

// Sets the mask colour on every second pixel, in the bytes and in the expected picture alike. It
// needs a picture with colour masks, 16 or 32 bits a pixel; `at` throws when the masks are
// missing.
Bmp comRosa(Bmp bmp)
{
    const std::array<std::uint32_t, 4> mascaras{bmp.mascaras.at(0), bmp.mascaras.at(1), bmp.mascaras.at(2), bmp.alfa};
    const auto bytesPorPixel = static_cast<std::size_t>(bmp.bits / 8);
    const std::size_t linha = (static_cast<std::size_t>(bmp.largura) * bmp.bits + 31) / 32 * 4;
    for (int y = 0; y < bmp.altura; ++y) {
        // Starting at `y % 2` shifts odd rows by one, which makes a chequerboard with untouched
        // neighbours.
        for (int x = (y % 2); x < bmp.largura; x += 2) {
            // The bytes are still bottom-up, even for a file to be written top-down, since
            // `serializar` turns the rows later. Hence the row counted from the end.
            unsigned char *p = bmp.pixels.data() + static_cast<std::size_t>(bmp.altura - 1 - y) * linha +
                               static_cast<std::size_t>(x) * bytesPorPixel;
            std::uint32_t palavra = 0;
            for (std::size_t k = 0; k < bytesPorPixel; ++k) {
                palavra |= std::uint32_t{p[k]} << (8 * k);
            }
            // Keeps the alpha bits, fills red and blue and clears the rest: with the ARGB masks
            // 0x55123456 becomes 0x55FF00FF.
            palavra = (palavra & mascaras[3]) | mascaras[0] | mascaras[2];
            for (std::size_t k = 0; k < bytesPorPixel; ++k) {
                p[k] = static_cast<unsigned char>((palavra >> (8 * k)) & 0xFFU);
            }
            // The alpha rule applies here whenever there is an alpha mask. For a picture whose
            // alpha is zero throughout this agrees with the colour rule: the pixel is transparent
            // either way.
            pixelDa(bmp, x, y) = daPalavra(palavra, mascaras, bmp.alfa != 0);
        }
    }
    return bmp;
}

Bmp nasFronteiras(std::array<std::uint32_t, 3> mascaras)
{
    // 510 pixels: two for each of the 255 steps.
    constexpr std::size_t LARGURA = 30;
    constexpr std::size_t ALTURA = 17;
    Bmp bmp;
    bmp.largura = static_cast<std::int32_t>(LARGURA);
    bmp.altura = static_cast<std::int32_t>(ALTURA);
    bmp.bits = 32;
    bmp.compressao = 3;
    bmp.mascaras = {mascaras[0], mascaras[1], mascaras[2]};
    bmp.pixels.resize(LARGURA * ALTURA * 4);
    bmp.figura.resize(LARGURA * ALTURA);
    for (std::size_t i = 0; i < bmp.figura.size(); ++i) {
        // The value v of a channel of maximum m is k at 8 bits from the first v with v × 255 + m / 2 >= k × m on.
        const std::uint64_t k = i / 2 + 1;
        std::uint32_t palavra = 0;
        for (const std::uint32_t mascara : mascaras) {
            const std::uint64_t m = mascara >> deslocamento(mascara);
            const std::uint64_t primeiro = m == 0 ? 0 : (k * m - m / 2 + 254) / 255;
            const std::uint64_t v = i % 2 == 0 && primeiro > 0 ? primeiro - 1 : primeiro;
            palavra |= static_cast<std::uint32_t>(v << deslocamento(mascara));
        }
        // Rows are stored bottom-up.
        const std::size_t guardada = ALTURA - 1 - i / LARGURA;
        for (std::size_t b = 0; b < 4; ++b) {
            bmp.pixels.at((guardada * LARGURA + i % LARGURA) * 4 + b) =
                static_cast<unsigned char>((palavra >> (8 * b)) & 0xFFU);
        }
        bmp.figura[i] = daPalavra(palavra, {mascaras[0], mascaras[1], mascaras[2], 0});
    }
    return bmp;
}

std::vector<FiguraBmp> figurasDoLeitor()
{
    std::vector<FiguraBmp> figuras;
    for (const int bits : {1, 4, 8, 24, 32}) {
        figuras.push_back({"rgb" + std::to_string(bits) + "_13x7", [=] { return semCompressao(bits, 13, 7); }});
        figuras.push_back({"rgb" + std::to_string(bits) + "_1x1", [=] { return semCompressao(bits, 1, 1); }});
    }
    for (const int bits : {1, 4, 8, 24, 32}) {
        figuras.push_back({"os2_" + std::to_string(bits) + "_13x7", [=] { return semCompressao(bits, 13, 7, true); }});
    }
    figuras.push_back({"campos888_13x7", [] { return camposDeBits(32, 13, 7); }});
    figuras.push_back({"rle8_16x6", [] { return rle(8, 16, 6); }});
    figuras.push_back({"rle8_13x7", [] { return rle(8, 13, 7); }});
    figuras.push_back({"rle8_14x7", [] { return rle(8, 14, 7); }});
    figuras.push_back({"rle4_1x1", [] { return rle(4, 1, 1); }});
    figuras.push_back({"rle8_1x1", [] { return rle(8, 1, 1); }});
    figuras.push_back({"rle4_13x7", [] { return rle(4, 13, 7); }});
    figuras.push_back({"rle4_16x6", [] { return rle(4, 16, 6); }});
    for (const int bits : {8, 4}) {
        figuras.push_back(
            {"rle" + std::to_string(bits) + "_fim_de_linha_13x7", [=] { return rle(bits, 13, 7, true); }});
    }
    // A move to the row past the last, with nothing drawn there: every pixel skipped, so index 0.
    figuras.push_back({"rle8_movimento_ate_o_topo_16x6", [] {
                           Bmp bmp = rle(8, 16, 6);
                           bmp.pixels = {0, 2, 0, 6, 0, 1};
                           std::fill(bmp.figura.begin(), bmp.figura.end(), daPaleta(bmp, 0));
                           return bmp;
                       }});
    // The pixels start on the last palette entry's fourth byte: the entry is whole.
    figuras.push_back({"rgb4_entrada_cortada_13x7", [] { return comEntradaCortada(semCompressao(4, 13, 7)); }});
    figuras.push_back({"rgb24_tabela_de_cores_13x7", [] {
                           // A colour table is allowed before true-colour pixels; the reader skips it.
                           Bmp bmp = semCompressao(24, 13, 7);
                           bmp.paleta = paletaDe(16);
                           return bmp;
                       }});
    // A true-colour picture's colour table is not read, nor the count it states, which here does not fit.
    figuras.push_back({"rgb24_tabela_de_300_declaradas_com_16_13x7", [] {
                           Bmp bmp = semCompressao(24, 13, 7);
                           bmp.paleta = paletaDe(16);
                           bmp.coresForcadas = 300;
                           return bmp;
                       }});
    // A stated palette longer than 4 bits can index: its first 16 entries are the palette, and only they must be
    // there.
    figuras.push_back({"rgb4_300_declaradas_com_16_13x7", [] {
                           Bmp bmp = semCompressao(4, 13, 7);
                           bmp.coresForcadas = 300;
                           return bmp;
                       }});
    return figuras;
}

namespace {

// The pictures of a list, each made only when asked for.
struct Figuras {
    // Stores the recipe without running it; the order of the calls is the order of the list.
    void poe(const std::string &nome, const std::function<Bmp()> &fazer) { lista.push_back({nome, fazer}); }
    std::vector<FiguraBmp> lista;
};

// Other header versions: the masks of 52 bytes on lie inside the header; OS/2 2.x has 4-byte colours.
void cabecalhosReescritos(Figuras &figuras)
{
    for (const std::uint32_t info : {52U, 56U, 108U, 124U}) {
        const std::string n = std::to_string(info);
        figuras.poe("v" + n + "_rgb8_13x7",
                    [=] { return mudado(semCompressao(8, 13, 7), [=](Bmp &b) { b.info = info; }); });
        figuras.poe("v" + n + "_campos565_13x7",
                    [=] { return mudado(camposDeBits(16, 13, 7), [=](Bmp &b) { b.info = info; }); });
    }
    figuras.poe("v124_rgb4_13x7", [=] { return mudado(semCompressao(4, 13, 7), [](Bmp &b) { b.info = 124; }); });
    figuras.poe("v124_rgb24_13x7", [=] { return mudado(semCompressao(24, 13, 7), [](Bmp &b) { b.info = 124; }); });
    figuras.poe("v108_rle8_13x7", [=] { return mudado(rle(8, 13, 7), [](Bmp &b) { b.info = 108; }); });
    figuras.poe("v124_rle4_13x7", [=] { return mudado(rle(4, 13, 7), [](Bmp &b) { b.info = 124; }); });
    for (const std::uint32_t info : {16U, 64U}) {
        for (const int bits : {1, 4, 8, 16, 24, 32}) {
            figuras.poe("os2v2_" + std::to_string(info) + "_rgb" + std::to_string(bits) + "_13x7",
                        [=] { return mudado(semCompressao(bits, 13, 7, true), [=](Bmp &b) { b.info = info; }); });
        }
    }
    // OS/2's 64-byte header states how many colours its palette holds, as a Windows header does: 5 of the 16
    // entries written, so the pixels past them are black.
    figuras.poe("os2v2_64_rgb8_5_declaradas_com_16_13x7", [] {
        Bmp bmp = mudado(semCompressao(8, 13, 7, true), [](Bmp &b) {
            b.info = 64;
            b.paleta.resize(16);
        });
        const Bmp curta = mudado(bmp, [](Bmp &b) { b.paleta.resize(5); });
        for (int y = 0; y < bmp.altura; ++y) {
            for (int x = 0; x < bmp.largura; ++x) {
                pixelDa(bmp, x, y) = daPaleta(curta, indice(x, y, 256));
            }
        }
        bmp.coresForcadas = 5;
        return bmp;
    });
    figuras.poe("os2_rgb16_13x7", [] { return semCompressao(16, 13, 7, true); });
    figuras.poe("os2v2_64_rle8_13x7", [] {
        return mudado(rle(8, 13, 7), [](Bmp &b) {
            b.os2 = true;
            b.info = 64;
        });
    });
}

// 16-bit pixels in the layouts the reader has code for: BI_RGB's 5-5-5 and the 5-6-5 and 5-5-5 bit fields. Its own
// 15- and 16-bit path scales their channels otherwise than the rounding every other layout gets.
void dezesseisBits(Figuras &figuras)
{
    figuras.poe("rgb16_13x7", [] { return semCompressao(16, 13, 7); });
    figuras.poe("rgb16_1x1", [] { return semCompressao(16, 1, 1); });
    figuras.poe("campos565_13x7", [] { return camposDeBits(16, 13, 7, true); });
    figuras.poe("campos555_13x7", [] { return camposDeBits(16, 13, 7, false); });
}

// Top-down rows.
void deCimaParaBaixo(Figuras &figuras)
{
    // Odd and even heights: every row moves but an odd height's middle one.
    for (const int altura : {7, 8}) {
        const std::string tamanho = "_13x" + std::to_string(altura);
        for (const int bits : {1, 2, 4, 8, 16, 24, 32}) {
            if (bits == 2 && altura == 7) {
                continue;
            }
            figuras.poe("cima_rgb" + std::to_string(bits) + tamanho, [=] {
                return mudado(semCompressao(bits, 13, altura), [](Bmp &b) { b.deCimaParaBaixo = true; });
            });
        }
    }
    figuras.poe("cima_rgb64_13x8", [] { return mudado(bits64(13, 8), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    figuras.poe("cima_v124_alfa8888_13x8", [] {
        return mudado(comMascaras(32, 13, 8, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), [](Bmp &b) {
            b.info = 124;
            b.deCimaParaBaixo = true;
        });
    });
    figuras.poe("cima_campos565_13x7",
                [] { return mudado(camposDeBits(16, 13, 7), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    figuras.poe("cima_v124_alfa8888_13x7", [] {
        return mudado(comMascaras(32, 13, 7, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), [](Bmp &b) {
            b.info = 124;
            b.deCimaParaBaixo = true;
        });
    });
}

// Masks the reader does not know, in a 40-byte header; and alpha, whose mask needs 56 bytes or more; and 2 bits
// a pixel.
void mascarasReescritas(Figuras &figuras)
{
    const std::vector<std::pair<std::string, std::array<std::uint32_t, 4>>> mascaras{
        {"bgr888_32", {0xFF, 0xFF00, 0xFF0000, 0}},
        {"rgb101010_32", {0x3FF00000, 0xFFC00, 0x3FF, 0}},
        {"rgb444_16", {0xF00, 0xF0, 0xF, 0}},
        {"rgb332_16", {0xE0, 0x1C, 0x3, 0}},
        {"rgb886_32", {0xFF0000, 0xFF00, 0xFC, 0}},
        {"so_verde_16", {0, 0x7E0, 0, 0}},
        {"so_vermelho_32", {0xFF0000, 0, 0, 0}},
        {"argb8886_32", {0xFF0000, 0xFF00, 0x3F, 0xFF000000}},
        {"so_azul_com_alfa_16", {0, 0, 0x1F, 0x8000}},
        {"argb8888_32", {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"rgba8888_32", {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
        {"argb4444_16", {0xF00, 0xF0, 0xF, 0xF000}},
        {"argb1555_16", {0x7C00, 0x3E0, 0x1F, 0x8000}},
        {"argb2101010_32", {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
    };
    for (const auto &[nome, m] : mascaras) {
        const int bits = nome.back() == '2' ? 32 : 16;
        const std::array<std::uint32_t, 4> mascara = m;
        for (const std::uint32_t info :
             m[3] == 0 ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{56, 124}) {
            figuras.poe((info == 0 ? "campos" : "v" + std::to_string(info)) + "_" + nome + "_13x7",
                        [=] { return mudado(comMascaras(bits, 13, 7, mascara), [=](Bmp &b) { b.info = info; }); });
        }
    }
    // Channels wider than 16 bits, rounded as every other width is.
    figuras.poe("campos_r24_b8_fronteiras_30x17", [] { return nasFronteiras({0xFFFFFF00, 0, 0xFF}); });
    figuras.poe("campos_r19_g10_b3_fronteiras_30x17", [] { return nasFronteiras({0xFFFFE000, 0x1FF8, 0x7}); });
    figuras.poe("campos_g32_fronteiras_30x17", [] { return nasFronteiras({0, 0xFFFFFFFF, 0}); });
    figuras.poe("v124_alfa_zerado_13x7", [] {
        return mudado(comMascaras(32, 13, 7, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true), [](Bmp &b) { b.info = 124; });
    });
    figuras.poe("rgb2_13x7", [] { return semCompressao(2, 13, 7); });
    figuras.poe("cima_rgb2_13x7",
                [] { return mudado(semCompressao(2, 13, 7), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
}

// Bytes between the masks or palette and the pixels, palettes larger than the bit count allows or short of it,
// and an entry cut by the pixels.
void intervalosEPaletas(Figuras &figuras)
{
    figuras.poe("campos565_tabela_de_cores_13x7",
                [] { return mudado(camposDeBits(16, 13, 7), [](Bmp &b) { b.paleta = paletaDe(16); }); });
    figuras.poe("campos888_intervalo_13x7",
                [] { return mudado(camposDeBits(32, 13, 7), [](Bmp &b) { b.intervalo = 100; }); });
    figuras.poe("rgb8_intervalo_2000_13x7",
                [] { return mudado(semCompressao(8, 13, 7), [](Bmp &b) { b.intervalo = 2000; }); });
    figuras.poe("rgb8_paleta_300_13x7",
                [] { return mudado(semCompressao(8, 13, 7), [](Bmp &b) { b.paleta.resize(300, 0x5A5A5A); }); });
    figuras.poe("rgb4_paleta_256_13x7",
                [] { return mudado(semCompressao(4, 13, 7), [](Bmp &b) { b.paleta.resize(256, 0x5A5A5A); }); });
    figuras.poe("rle8_intervalo_13x7", [] { return mudado(rle(8, 13, 7), [](Bmp &b) { b.intervalo = 40; }); });
    figuras.poe("os2_rgb8_intervalo_13x7",
                [] { return mudado(semCompressao(8, 13, 7, true), [](Bmp &b) { b.intervalo = 30; }); });
    // Pixels whose index lies past a short palette, behind a gap as large as the rest of the colours: black.
    figuras.poe("rgb4_paleta_curta_13x7", [] { return comPaletaCurta(semCompressao(4, 13, 7), 11 * 4); });
    figuras.poe("rgb8_paleta_curta_intervalo_13x7", [] { return comPaletaCurta(semCompressao(8, 13, 7), 251 * 4); });
    figuras.poe("v124_rgb4_entrada_cortada_13x7",
                [] { return mudado(comEntradaCortada(semCompressao(4, 13, 7)), [](Bmp &b) { b.info = 124; }); });
    figuras.poe("v124_rgb4_entrada_de_dois_bytes_13x7",
                [] { return mudado(comEntradaCortada(semCompressao(4, 13, 7), 2), [](Bmp &b) { b.info = 124; }); });
    figuras.poe("v124_rgb8_entrada_de_um_byte_13x7",
                [] { return mudado(comEntradaCortada(semCompressao(8, 13, 7), 3), [](Bmp &b) { b.info = 124; }); });
}

// A 64-bit picture whose alpha is 0 or negative in every pixel. Negative alpha clips to 0, so the picture has no
// alpha, and its pixel of the mask colour is transparent.
Bmp semAlfaPositivo(Bmp bmp)
{
    constexpr std::array<std::uint32_t, 4> ALFAS{0, 0x8000, 0xC000, 0xFFFF};
    const auto largura = static_cast<std::size_t>(bmp.largura);
    for (std::size_t i = 0; i < bmp.figura.size(); ++i) {
        const std::uint32_t alfa = ALFAS.at(i % ALFAS.size());
        bmp.pixels.at(8 * i + 6) = static_cast<unsigned char>(alfa & 0xFFU);
        bmp.pixels.at(8 * i + 7) = static_cast<unsigned char>(alfa >> 8U);
        const std::size_t y = static_cast<std::size_t>(bmp.altura) - 1 - i / largura;
        CorBmp &cor = bmp.figura.at(y * largura + i % largura);
        cor.transparente = rosa(cor);
    }
    return bmp;
}

// The kinds the reader has no code for: bit fields with alpha (compression 6), OS/2's RLE24, 64 bits a pixel.
void tiposSemLeitor(Figuras &figuras)
{
    const std::array<std::uint32_t, 4> argb8888{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const auto alfa6 = [](Bmp bmp) {
        bmp.compressao = 6;
        return bmp;
    };
    for (const std::uint32_t info : {0U, 52U, 124U}) {
        figuras.poe((info == 0 ? std::string("alfa6") : "v" + std::to_string(info) + "_alfa6") + "_argb8888_13x7", [=] {
            return mudado(comMascaras(32, 13, 7, argb8888), [=](Bmp &b) {
                b.compressao = 6;
                b.info = info;
            });
        });
    }
    figuras.poe("alfa6_argb4444_16_13x7", [=] { return alfa6(comMascaras(16, 13, 7, {0xF00, 0xF0, 0xF, 0xF000})); });
    const std::array<std::uint32_t, 4> xrgb8888{0xFF0000, 0xFF00, 0xFF, 0};
    figuras.poe("alfa6_xrgb8888_sem_alfa_13x7", [=] { return alfa6(comMascaras(32, 13, 7, xrgb8888)); });
    figuras.poe("os2v2_rle24_13x7", [] { return rle24(13, 7); });
    figuras.poe("os2v2_rle24_16x6", [] { return rle24(16, 6); });
    figuras.poe("os2v2_rle24_1x1", [] { return rle24(1, 1); });
    figuras.poe("os2v2_rle24_fim_de_linha_13x7", [] { return rle24(13, 7, true); });
    figuras.poe("rgb64_13x7", [] { return bits64(13, 7); });
    figuras.poe("rgb64_1x1", [] { return bits64(1, 1); });
    figuras.poe("cima_rgb64_13x7", [] { return mudado(bits64(13, 7), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    figuras.poe("v124_rgb64_13x7", [] { return mudado(bits64(13, 7), [](Bmp &b) { b.info = 124; }); });
    figuras.poe("rgb64_alfa_negativo_13x7", [] { return semAlfaPositivo(bits64(13, 7)); });
}

// The mask colour: opaque where alpha says so, transparent in a picture without alpha.
void rosas(Figuras &figuras)
{
    const std::array<std::uint32_t, 4> argb8888{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const auto alfa6 = [](Bmp bmp) {
        bmp.compressao = 6;
        return bmp;
    };
    figuras.poe("v124_argb8888_rosa_13x7",
                [=] { return comRosa(mudado(comMascaras(32, 13, 7, argb8888), [](Bmp &b) { b.info = 124; })); });
    // One bit of alpha, so the pink pixels are either fully opaque or fully transparent.
    figuras.poe("v56_argb1555_rosa_13x7", [] {
        return comRosa(mudado(comMascaras(16, 13, 7, {0x7C00, 0x3E0, 0x1F, 0x8000}), [](Bmp &b) { b.info = 56; }));
    });
    figuras.poe("alfa6_argb8888_rosa_13x7", [=] { return comRosa(alfa6(comMascaras(32, 13, 7, argb8888))); });
    figuras.poe("campos_rgb444_rosa_13x7", [] { return comRosa(comMascaras(16, 13, 7, {0xF00, 0xF0, 0xF, 0})); });
    figuras.poe("v124_alfa_zerado_rosa_13x7",
                [=] { return comRosa(mudado(comMascaras(32, 13, 7, argb8888, true), [](Bmp &b) { b.info = 124; })); });
}

// A 64-bit picture whose channels all lie in the dark end of linear light, where sRGB is a straight line (linear
// values up to 0.0031308, 25 of 8192), opaque.
Bmp bits64Escuro(int largura, int altura)
{
    Bmp bmp = bits64(largura, altura);
    bmp.pixels.clear();
    for (int y = altura - 1; y >= 0; --y) {
        for (int x = 0; x < largura; ++x) {
            std::array<std::uint32_t, 4> v{};
            for (std::uint32_t c = 0; c < 3; ++c) {
                v.at(c) = static_cast<std::uint32_t>(x + y * largura + 7 * static_cast<int>(c)) % 26;
            }
            v[3] = 8192;
            for (const std::uint32_t canal : v) {
                anexar16(bmp.pixels, canal);
            }
            pixelDa(bmp, x, y) = {srgb(v[2]), srgb(v[1]), srgb(v[0]), false};
        }
    }
    return bmp;
}

// Each bound met exactly: an RLE move to the right edge, then an end of line; a move to the row past the last,
// which nothing is drawn on, then the end; the darkest 64-bit channels; a channel past 16 bits; the highest
// 2-bit byte.
void bordas(Figuras &figuras)
{
    figuras.poe("os2v2_rle24_movimento_ate_a_borda_4x2", [] { return rle24Pequeno({0, 2, 2, 0, 0, 0}, {}); });
    figuras.poe("os2v2_rle24_movimento_ate_a_linha_apos_a_ultima_4x2",
                [] { return rle24Pequeno({0, 0}, {0, 2, 0, 1}); });
    figuras.poe("rgb64_escuro_13x7", [] { return bits64Escuro(13, 7); });
    // A channel wider than 16 bits, read by its top 16: within one of its value at full width.
    figuras.poe("campos_rgb20_6_6_32_13x7", [] {
        Bmp bmp = comMascaras(32, 13, 7, {0xFFFFF000, 0xFC0, 0x3F, 0});
        bmp.precisao = 1;
        return bmp;
    });
    // Every 2-bit pixel the last index, so that each byte is the highest one, 0xFF.
    figuras.poe("rgb2_ultimo_indice_8x2", [] {
        Bmp bmp = semCompressao(2, 8, 2);
        std::fill(bmp.pixels.begin(), bmp.pixels.end(), 0xFF);
        std::fill(bmp.figura.begin(), bmp.figura.end(), daPaleta(bmp, 3));
        return bmp;
    });
}

}  // namespace

std::vector<FiguraBmp> figurasReescritas()
{
    Figuras figuras;
    cabecalhosReescritos(figuras);
    dezesseisBits(figuras);
    deCimaParaBaixo(figuras);
    mascarasReescritas(figuras);
    intervalosEPaletas(figuras);
    tiposSemLeitor(figuras);
    rosas(figuras);
    bordas(figuras);
    return figuras.lista;
}

std::vector<ArquivoBmp> bmpsValidos()
{
    std::vector<ArquivoBmp> validos;
    const auto poe = [&](const std::string &nome, const std::function<Bmp()> &fazer) {
        // Captures the recipe by value, because the reference belongs to the caller and is gone
        // when the file is finally asked for. Making and serialising both wait until then.
        validos.push_back({nome, [fazer] { return serializar(fazer()); }});
    };
    for (const std::vector<FiguraBmp> &figuras : {figurasDoLeitor(), figurasReescritas()}) {
        for (const FiguraBmp &figura : figuras) {
            poe(figura.nome, figura.fazer);
        }
    }
    // The bounds exactly: a side of 16384, and 2^25 pixels in all.
    poe("rgb8_16384x1", [] { return semCompressao(8, 16384, 1); });
    poe("cima_rgb24_1x16384",
        [] { return mudado(semCompressao(24, 1, 16384), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    // 8192 * 4096 and 16384 * 2048 both come to 2^25; the second also has a side at its bound.
    poe("rgb1_8192x4096", [] { return semCompressao(1, 8192, 4096); });
    poe("rle8_16384x2048", [] { return rle(8, 16384, 2048); });
    poe("rgb8_1920x1080", [] { return semCompressao(8, 1920, 1080); });
    poe("rgb24_1920x1080", [] { return semCompressao(24, 1920, 1080); });
    poe("rle8_1920x1080", [] { return rle(8, 1920, 1080); });
    poe("rle4_1920x1080", [] { return rle(4, 1920, 1080); });
    poe("campos565_1920x1080", [] { return camposDeBits(16, 1920, 1080); });
    poe("os2_24_1920x1080", [] { return semCompressao(24, 1920, 1080, true); });
    // About 64 MiB of pixels, a good reason for the lists to hold recipes and not bytes.
    poe("rgb32_4096x4096", [] { return semCompressao(32, 4096, 4096); });
    poe("rle8_4096x4096", [] { return rle(8, 4096, 4096); });
    poe("v124_argb8888_cima_1920x1080", [] {
        Bmp bmp = comMascaras(32, 1920, 1080, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
        bmp.info = 124;
        bmp.deCimaParaBaixo = true;
        return bmp;
    });
    return validos;
}

namespace {

// The bad files, section by section, each made only when asked for.
class Ruins {
public:
    // The lambda owns a copy of the bytes, so the caller may go on changing its own.
    void poe(const std::string &nome, const Bytes &bytes)
    {
        lista.push_back({nome, [bytes] { return bytes; }});
    }
    void poe(const std::string &nome, const Bmp &bmp) { poe(nome, serializar(bmp)); }
    std::vector<ArquivoBmp> lista;
};

// Patches one header field in a copy and leaves everything else as it was, so the file has just
// that one disagreement.
Bytes com32(Bytes bytes, std::size_t p, std::uint32_t v)
{
    escrever32Em(bytes, p, v);
    return bytes;
}

Bytes com16(Bytes bytes, std::size_t p, std::uint32_t v)
{
    bytes.at(p) = static_cast<unsigned char>(v & 0xFFU);
    bytes.at(p + 1) = static_cast<unsigned char>(v >> 8U);
    return bytes;
}

// `tamanho` must not be larger than the file, since the end is found by plain iterator arithmetic.
Bytes cortado(const Bytes &bytes, std::size_t tamanho)
{
    return {bytes.begin(), bytes.begin() + static_cast<long>(tamanho)};
}

// The plain 8-bit file the header cases start from.
Bytes base()
{
    // 14 + 40 bytes of headers, 1024 of palette and 8 rows of 16 bytes: 1206 in all. The
    // truncation offsets used below rest on this layout.
    return serializar(semCompressao(8, 16, 8));
}

// Not a BMP at all, or another header; truncation at every header field, in the palette and in the pixels.
void cabecalhosRuins(Ruins &ruins)
{
    ruins.poe("vazio", Bytes{});
    ruins.poe("texto", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'});
    Bytes marca = base();
    marca[1] = 'A';
    ruins.poe("marca_BA", marca);
    marca[0] = 'M';
    marca[1] = 'M';
    ruins.poe("marca_MM", marca);
    for (const std::uint32_t info : {0U, 1U, 39U, 41U, 56U, 64U, 108U, 124U, 0xFFFFFFFFU}) {
        ruins.poe("info_" + std::to_string(info), com32(base(), BMP_TAMANHO_DA_INFO, info));
    }
    const std::vector<Truncamento> campos{{"marca", 1},
                                          {"tamanho", 2},
                                          {"reservado", 6},
                                          {"inicio", 10},
                                          {"info", 14},
                                          {"largura", 18},
                                          {"altura", 22},
                                          {"planos", 26},
                                          {"bits", 28},
                                          {"compressao", 30},
                                          {"bytes", 34},
                                          {"resolucao_x", 38},
                                          {"resolucao_y", 42},
                                          {"cores", 46},
                                          {"importantes", 50},
                                          {"paleta", 54},
                                          {"meio_da_paleta", 54 + 512},
                                          {"pixels", 54 + 1024},
                                          {"meio_dos_pixels", 54 + 1024 + 64},
                                          {"ultimo_byte", base().size() - 1}};
    for (const Truncamento &campo : campos) {
        ruins.poe("cortado_em_" + std::string(campo.campo), cortado(base(), campo.tamanho));
    }
    const Bytes os2 = serializar(semCompressao(8, 16, 8, true));
    for (const std::size_t tamanho : {16U, 18U, 20U, 22U, 24U, 26U, 26U + 384U}) {
        ruins.poe("os2_cortado_em_" + std::to_string(tamanho), cortado(os2, tamanho));
    }
}

// Sizes: not positive, one past the bounds, or wrapping 32-bit arithmetic; top-down, which is bad in RLE only.
void tamanhosRuins(Ruins &ruins)
{
    // 8193x4096 and 16384x2049 are just over 2^25 pixels. In 32 bits 65536 * 65536 wraps to 0 and
    // 0x40000001 * 4 to 4, so both would look small, and 46341 squared just passes the largest
    // int.
    const std::vector<std::pair<std::int32_t, std::int32_t>> tamanhos{
        {0, 8},        {16, 0},        {-16, 8},       {16, -8},        {INT_MIN, 8},
        {16, INT_MIN}, {16385, 1},     {1, 16385},     {8193, 4096},    {16384, 2049},
        {8192, 8192},  {65536, 65536}, {46341, 46341}, {0x40000001, 4}, {INT_MAX, INT_MAX}};
    for (const auto &[largura, altura] : tamanhos) {
        // The base picture is 16x8, so a height of -8 is the same picture stored top-down, which
        // is a good file. The RLE loop below keeps it.
        if (altura == -8) {
            continue;
        }
        const Bytes b = com32(base(), BMP_LARGURA, static_cast<std::uint32_t>(largura));
        ruins.poe("tamanho_" + std::to_string(largura) + "x" + std::to_string(altura),
                  com32(b, BMP_ALTURA, static_cast<std::uint32_t>(altura)));
    }
    // One past a side's bound, with nothing else wrong.
    ruins.poe("rgb8_16385x1", semCompressao(8, 16385, 1));
    ruins.poe("rgb8_1x16385", semCompressao(8, 1, 16385));
    for (const auto &[largura, altura] : tamanhos) {
        // Just the size in the header changes, not the stream. The top-down flag stays off, so
        // `serializar` does not negate the height and INT_MIN passes through unchanged.
        Bmp tiny = rle(8, 16, 6);
        tiny.largura = largura;
        tiny.altura = altura;
        ruins.poe("rle8_tamanho_" + std::to_string(largura) + "x" + std::to_string(altura), tiny);
    }
}

// Bit counts and compressions that are no BMP or are not read, or not together; masks that overlap, leave the
// pixel, are not one run of bits, or are cut short.
void tiposRuins(Ruins &ruins)
{
    for (const std::uint16_t bits : {0, 3, 7, 9, 12, 48, 0xFFFF}) {
        Bmp bmp = semCompressao(8, 16, 8);
        bmp.bits = bits;
        ruins.poe("bits_" + std::to_string(bits), bmp);
    }
    for (const std::uint32_t compressao : {4U, 5U, 6U, 7U, 11U, 99U, 0xFFFFFFFFU}) {
        Bmp bmp = semCompressao(8, 16, 8);
        bmp.compressao = compressao;
        ruins.poe("compressao_" + std::to_string(compressao), bmp);
    }
    const std::vector<std::pair<std::uint16_t, std::uint32_t>> misturas{{4, 1},  {24, 1}, {8, 2},  {1, 2}, {8, 3},
                                                                        {24, 3}, {1, 3},  {64, 3}, {8, 6}, {24, 6}};
    for (const auto &[bits, compressao] : misturas) {
        Bmp bmp = compressao == 1 ? rle(8, 16, 6) : compressao == 2 ? rle(4, 16, 6) : camposDeBits(16, 16, 8);
        bmp.bits = bits;
        bmp.compressao = compressao;
        ruins.poe("mistura_" + std::to_string(bits) + "_bits_compressao_" + std::to_string(compressao), bmp);
    }
    // The format allows one colour plane only.
    for (const std::uint32_t planos : {0U, 2U, 4U, 0xFFFFU}) {
        const std::string n = std::to_string(planos);
        ruins.poe("planos_" + n, com16(base(), BMP_PLANOS, planos));
        ruins.poe("os2_planos_" + n, com16(serializar(semCompressao(8, 16, 8, true)), BMP_OS2_PLANOS, planos));
        ruins.poe("v124_argb8888_planos_" + n,
                  com16(serializar(mudado(comMascaras(32, 16, 8, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
                                          [](Bmp &b) { b.info = 124; })),
                        BMP_PLANOS, planos));
    }
    // OS/2 knows no 2- or 64-bit pixels.
    for (const std::uint16_t bits : {2, 64}) {
        Bmp os2Alto = semCompressao(24, 16, 8, true);
        os2Alto.bits = bits;
        ruins.poe("os2_" + std::to_string(bits) + "_bits", os2Alto);
    }
    // OS/2 2.x's own compressions: Huffman 1D, never read; RLE24 at another bit count; bit fields with alpha.
    for (const auto &[bits, compressao] :
         std::vector<std::pair<std::uint16_t, std::uint32_t>>{{1, 3}, {8, 4}, {32, 6}}) {
        Bmp bmp = semCompressao(bits == 32 ? 24 : bits, 16, 8, true);
        bmp.bits = bits;
        bmp.info = 64;
        bmp.compressao = compressao;
        ruins.poe("os2v2_" + std::to_string(bits) + "_bits_compressao_" + std::to_string(compressao), bmp);
    }
    Bmp mascaras = camposDeBits(16, 16, 8);
    mascaras.mascaras = {0, 0, 0};
    ruins.poe("campos_zero", mascaras);
    const std::vector<std::pair<std::string, std::array<std::uint32_t, 4>>> mascarasRuins{
        {"sobrepostas", {0xF800, 0x0FE0, 0x001F, 0}},
        {"fora_do_pixel", {0x1F0000, 0x07E0, 0x001F, 0}},
        {"um_bit_fora_do_pixel", {0x1F800, 0x07E0, 0x001F, 0}},
        {"com_buraco", {0xF400, 0x07E0, 0x001F, 0}},
        {"alfa_sobre_o_vermelho", {0xF800, 0x07E0, 0x001F, 0x8000}}};
    for (const auto &[nome, m] : mascarasRuins) {
        for (const std::uint32_t compressao : {3U, 6U}) {
            Bmp bmp = camposDeBits(16, 16, 8);
            bmp.info = compressao == 3 ? 56 : 0;
            bmp.compressao = compressao;
            bmp.mascaras = {m[0], m[1], m[2]};
            bmp.alfa = m[3];
            ruins.poe((compressao == 3 ? "campos_" : "alfa6_") + nome, bmp);
        }
    }
    Bmp semMascaras = camposDeBits(32, 16, 8);
    semMascaras.mascaras.clear();
    ruins.poe("campos_cortados", cortado(serializar(semMascaras), 60));
    Bmp comAlfa = comMascaras(32, 16, 8, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    comAlfa.compressao = 6;
    ruins.poe("alfa6_mascara_de_alfa_cortada", cortado(serializar(comAlfa), BMP_MASCARAS + 14));
}

// Pixel offsets: before the headers end, past the end, near 2^31, or implying a palette over 256 entries; a
// declared palette that does not fit; pixels cut short, at 24 and 64 bits.
void posicoesRuins(Ruins &ruins)
{
    for (const std::uint32_t inicio :
         {0U, 53U, 0x7FFFFFF0U, 0xFFFFFFFFU, static_cast<std::uint32_t>(base().size() + 1)}) {
        ruins.poe("inicio_" + std::to_string(inicio), com32(base(), BMP_INICIO_DOS_PIXELS, inicio));
    }
    // One byte before the pixels would start where the headers end: in the file header, the info header, the
    // masks that follow it, or OS/2's shorter header.
    ruins.poe("inicio_nos_cabecalhos_de_24_bits",
              mudado(semCompressao(24, 16, 8), [](Bmp &b) { b.inicioForcado = 53; }));
    ruins.poe("inicio_no_cabecalho_do_arquivo", mudado(semCompressao(24, 16, 8), [](Bmp &b) { b.inicioForcado = 13; }));
    ruins.poe("inicio_nas_mascaras", mudado(camposDeBits(16, 16, 8), [](Bmp &b) { b.inicioForcado = 65; }));
    ruins.poe("inicio_na_mascara_de_alfa",
              mudado(comMascaras(32, 16, 8, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), [](Bmp &b) {
                  b.compressao = 6;
                  b.inicioForcado = 69;
              }));
    ruins.poe("inicio_no_cabecalho_v124",
              mudado(comMascaras(32, 16, 8, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), [](Bmp &b) {
                  b.info = 124;
                  b.inicioForcado = 137;
              }));
    ruins.poe("os2_inicio_no_cabecalho", mudado(semCompressao(24, 16, 8, true), [](Bmp &b) { b.inicioForcado = 25; }));
    // A stated palette whose last entry keeps only two of its colour bytes before the pixels.
    ruins.poe("paleta_declarada_com_entrada_de_dois_bytes",
              mudado(comEntradaCortada(semCompressao(4, 16, 8), 2),
                     [](Bmp &b) { b.coresForcadas = static_cast<std::uint32_t>(b.paleta.size()); }));
    ruins.poe("os2v2_64_paleta_de_20_com_16", mudado(semCompressao(8, 16, 8, true), [](Bmp &b) {
                  b.info = 64;
                  b.paleta.resize(16);
                  b.coresForcadas = 20;
              }));
    Bmp paletaDeclarada = semCompressao(8, 16, 8);
    paletaDeclarada.coresForcadas = 200;
    paletaDeclarada.paleta.resize(100);
    ruins.poe("paleta_de_200_com_100", paletaDeclarada);
    for (Bmp pixelsCurtos : {semCompressao(24, 16, 8), bits64(16, 8)}) {
        pixelsCurtos.pixels.pop_back();
        ruins.poe("pixels_curtos_" + std::to_string(pixelsCurtos.bits), pixelsCurtos);
    }
    // 13 pixels of 3 bytes take 39 of a row's 40: only the last row's padding is missing.
    Bmp semEnchimento = semCompressao(24, 13, 8);
    semEnchimento.pixels.pop_back();
    ruins.poe("pixels_sem_o_ultimo_enchimento", semEnchimento);
}

// RLE streams: runs and literals past the row, moves outside, rows past the last, no end, cut short; and on the
// row past the last, which an end of line or a move may reach but where nothing may be drawn.
void rleRuins(Ruins &ruins, int bits)
{
    const bool rgb = bits == 24;
    const std::string nome = (rgb ? "os2v2_rle" : "rle") + std::to_string(bits) + "_";
    const auto feito = [=] { return rgb ? rle24(16, 6) : rle(bits, 16, 6); };
    const auto fluxo = [&](Bytes s) {
        Bmp bmp = feito();
        bmp.pixels = std::move(s);
        return bmp;
    };
    // A run's colour: one byte, or three in RLE24.
    const Bytes cor = rgb ? Bytes{1, 2, 3} : Bytes{1};
    const auto corrida = [&](unsigned char n) {
        Bytes s{n};
        s.insert(s.end(), cor.begin(), cor.end());
        return s;
    };
    const auto juntos = [](std::initializer_list<Bytes> partes) {
        Bytes s;
        for (const Bytes &parte : partes) {
            s.insert(s.end(), parte.begin(), parte.end());
        }
        return s;
    };
    const Bytes fim{0, 1};
    ruins.poe(nome + "corrida_longa", fluxo(juntos({corrida(17), fim})));
    ruins.poe(nome + "corrida_255", fluxo(juntos({corrida(255), corrida(255), corrida(255), fim})));
    ruins.poe(nome + "corridas_somadas", fluxo(juntos({corrida(10), corrida(10), fim})));
    Bytes literal{0, 20};
    literal.resize(2 + (rgb ? 60 : 20), 7);
    ruins.poe(nome + "literal_longo", fluxo(juntos({literal, fim})));
    // Two literals of 10 in a row of 16: the second starts where the first ended.
    Bytes dez{0, 10};
    dez.resize(2 + (rgb ? 30 : bits == 4 ? 6 : 10), 7);
    ruins.poe(nome + "literais_somados", fluxo(juntos({dez, dez, fim})));
    ruins.poe(nome + "movimento_para_fora", fluxo(juntos({{0, 2, 200, 0}, corrida(1), fim})));
    ruins.poe(nome + "movimento_para_cima", fluxo(juntos({{0, 2, 0, 200}, corrida(1), fim})));
    ruins.poe(nome + "movimento_e_corrida", fluxo(juntos({{0, 2, 16, 0}, corrida(1), fim})));
    Bytes linhas;
    for (int i = 0; i < 10; ++i) {
        linhas = juntos({linhas, corrida(4), {0, 0}});
    }
    ruins.poe(nome + "linhas_demais", fluxo(juntos({linhas, fim})));
    ruins.poe(nome + "sem_fim", fluxo(juntos({corrida(4), {0, 0}, corrida(4)})));
    ruins.poe(nome + "literal_cortado", fluxo({0, 9, 1, 2, 3}));
    ruins.poe(nome + "movimento_cortado", fluxo({0, 2, 1}));
    ruins.poe(nome + "vazio", fluxo({}));
    if (rgb) {
        ruins.poe(nome + "corrida_cortada", fluxo({4, 1, 2}));
    }
    // Every row ended with an end of line, the last one too: then one step more.
    Bytes inteiro = rgb ? rle24(16, 6, true).pixels : rle(bits, 16, 6, true).pixels;
    inteiro.resize(inteiro.size() - fim.size());
    ruins.poe(nome + "corrida_na_linha_apos_a_ultima", fluxo(juntos({inteiro, corrida(1), fim})));
    Bytes literal3{0, 3};
    literal3.resize(2 + (rgb ? 10 : 2), 1);
    ruins.poe(nome + "literal_na_linha_apos_a_ultima", fluxo(juntos({inteiro, literal3, fim})));
    ruins.poe(nome + "fim_de_linha_apos_a_ultima", fluxo(juntos({inteiro, {0, 0}, fim})));
    ruins.poe(nome + "movimento_alem_da_linha_apos_a_ultima", fluxo(juntos({inteiro, {0, 2, 0, 1}, fim})));
    ruins.poe(nome + "movimento_a_linha_apos_a_ultima_e_corrida", fluxo(juntos({{0, 2, 0, 6}, corrida(1), fim})));
    ruins.poe(nome + "movimento_alem_da_linha_apos_a_ultima_de_uma_vez", fluxo(juntos({{0, 2, 0, 7}, fim})));
    Bmp deCima = feito();
    deCima.info = rgb ? 64 : 124;
    deCima.deCimaParaBaixo = true;
    ruins.poe(nome + "de_cima", deCima);
    const Bytes arquivo = serializar(feito());
    const std::size_t inicio = arquivo.size() - feito().pixels.size();
    for (std::size_t tamanho = inicio; tamanho < arquivo.size(); ++tamanho) {
        ruins.poe(nome + "cortado_" + std::to_string(tamanho - inicio), cortado(arquivo, tamanho));
    }
}

}  // namespace

std::vector<ArquivoBmp> bmpsRuins()
{
    Ruins ruins;
    cabecalhosRuins(ruins);
    tamanhosRuins(ruins);
    tiposRuins(ruins);
    posicoesRuins(ruins);
    // The same cases for the three kinds of RLE; the bit count chooses the generator and the
    // colour size, and it goes into the names, which keeps them apart.
    for (const int bits : {8, 4, 24}) {
        rleRuins(ruins, bits);
    }
    return ruins.lista;
}
