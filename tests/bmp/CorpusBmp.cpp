// Builds BMP files byte by byte from the format: file header, info header, masks, palette, pixels.
#include "CorpusBmp.h"

#include <algorithm>
#include <climits>

namespace {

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
        b.at(p + i) = static_cast<unsigned char>((v >> (8 * i)) & 0xFFU);
    }
}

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
    return static_cast<std::uint32_t>((x / 3 + y) % cores);
}

Bmp comPaleta(Bmp bmp, int cores)
{
    bmp.paleta = paletaDe(cores);
    return bmp;
}

constexpr std::array<std::uint32_t, 4> RGB555{0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> RGB565{0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> RGB888{0xFF0000, 0x00FF00, 0x0000FF, 0};

// The 16-bit word written for a pattern value: its low five bits in every 5-5-5 channel, and more above them.
std::uint32_t palavra16(std::uint32_t v)
{
    return (v * 0x0421U) & 0x7FFFU;
}

unsigned deslocamento(std::uint32_t mascara)
{
    unsigned d = 0;
    while (mascara != 0 && ((mascara >> d) & 1U) == 0) {
        ++d;
    }
    return d;
}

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
        return {0, 0, 0, indice == 0};
    }
    const std::uint32_t cor = bmp.paleta[indice];
    return {static_cast<std::uint8_t>(cor >> 16U), static_cast<std::uint8_t>(cor >> 8U), static_cast<std::uint8_t>(cor),
            indice == 0};
}

std::uint8_t oitoBits(std::uint32_t palavra, std::uint32_t mascara)
{
    if (mascara == 0) {
        return 0;
    }
    const std::uint64_t maximo = mascara >> deslocamento(mascara);
    const std::uint64_t valor = (palavra & mascara) >> deslocamento(mascara);
    return static_cast<std::uint8_t>((valor * 255 + maximo / 2) / maximo);
}

// A true-colour pixel: transparent when its alpha is under half, or when its colour is the mask colour.
CorBmp daPalavra(std::uint32_t palavra, const std::array<std::uint32_t, 4> &mascaras, bool comAlfa = false)
{
    const CorBmp cor{oitoBits(palavra, mascaras[0]), oitoBits(palavra, mascaras[1]), oitoBits(palavra, mascaras[2]),
                     false};
    const bool rosa = cor.r == 255 && cor.g == 0 && cor.b == 255;
    const bool semAlfa = comAlfa && mascaras[3] != 0 && oitoBits(palavra, mascaras[3]) < 128;
    return {cor.r, cor.g, cor.b, rosa || semAlfa};
}

Bmp mudado(Bmp bmp, const std::function<void(Bmp &)> &mudar)
{
    mudar(bmp);
    return bmp;
}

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
    const std::size_t mascarasDepois = tamanhoDaInfo == 40 ? bmp.mascaras.size() : 0;
    const auto inicio = static_cast<std::uint32_t>(14 + tamanhoDaInfo + 4 * mascarasDepois +
                                                   bytesPorCor * bmp.paleta.size() + bmp.intervalo);
    Bytes b{'B', 'M'};
    poe32(b, 0);
    poe32(b, 0);
    poe32(b, bmp.inicioForcado.value_or(inicio));
    poe32(b, bmp.infoForcada.value_or(tamanhoDaInfo));
    const std::int32_t altura = bmp.deCimaParaBaixo ? -bmp.altura : bmp.altura;
    if (os2Antigo) {
        poe16(b, static_cast<std::uint32_t>(bmp.largura));
        poe16(b, static_cast<std::uint32_t>(altura));
        poe16(b, 1);
        poe16(b, bmp.bits);
    } else {
        poe32(b, static_cast<std::uint32_t>(bmp.largura));
        poe32(b, static_cast<std::uint32_t>(altura));
        poe16(b, 1);
        poe16(b, bmp.bits);
        if (tamanhoDaInfo > 16) {
            poe32(b, bmp.compressao);
            poe32(b, static_cast<std::uint32_t>(bmp.pixels.size()));
            poe32(b, 2835);
            poe32(b, 2835);
            poe32(b, bmp.coresForcadas.value_or(static_cast<std::uint32_t>(bmp.paleta.size())));
            poe32(b, 0);
        }
        if (tamanhoDaInfo >= 52 && !bmp.os2) {
            for (std::size_t i = 0; i < 3; ++i) {
                poe32(b, i < bmp.mascaras.size() ? bmp.mascaras[i] : 0);
            }
        }
        if (tamanhoDaInfo >= 56 && !bmp.os2) {
            poe32(b, bmp.alfa);
        }
        b.resize(14 + tamanhoDaInfo, 0);
    }
    for (std::size_t i = 0; i < mascarasDepois; ++i) {
        poe32(b, bmp.mascaras[i]);
    }
    for (const std::uint32_t cor : bmp.paleta) {
        b.push_back(static_cast<unsigned char>(cor & 0xFFU));
        b.push_back(static_cast<unsigned char>((cor >> 8U) & 0xFFU));
        b.push_back(static_cast<unsigned char>((cor >> 16U) & 0xFFU));
        if (!os2Antigo) {
            b.push_back(0);
        }
    }
    // Filler that shows as wrong colours wherever a reader takes it for palette entries or pixels.
    b.insert(b.end(), bmp.intervalo, 0x5A);
    if (bmp.deCimaParaBaixo && bmp.compressao != 1 && bmp.compressao != 2 && bmp.altura > 0) {
        const std::size_t linha = bmp.pixels.size() / static_cast<std::size_t>(bmp.altura);
        for (std::size_t y = bmp.pixels.size(); y >= linha; y -= linha) {
            b.insert(b.end(), bmp.pixels.begin() + static_cast<long>(y - linha),
                     bmp.pixels.begin() + static_cast<long>(y));
        }
    } else {
        b.insert(b.end(), bmp.pixels.begin(), bmp.pixels.end());
    }
    escreve32(b, 2, static_cast<std::uint32_t>(b.size()));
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
    // The library reads 16-bit BI_RGB into a 5-6-5 bitmap, so its green goes from 5 bits to 8 through 6.
    bmp.precisao = bits <= 8 ? 3 : bits == 16 ? 2 : 0;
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

Bmp camposDeBits(int bits, int largura, int altura, bool rgb565)
{
    Bmp bmp = semCompressao(bits, largura, altura);
    bmp.compressao = 3;
    if (bits == 16 && rgb565) {
        // The same words as 5-5-5, seen through the 5-6-5 masks.
        bmp.mascaras = {RGB565[0], RGB565[1], RGB565[2]};
        for (int y = 0; y < altura; ++y) {
            for (int x = 0; x < largura; ++x) {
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
                    valor = static_cast<std::uint32_t>((x * (c + 3) + y * (2 * c + 1)) * 97) % (maximo + 1);
                } else if (!alfaZerado) {
                    valor = static_cast<std::uint32_t>((x + 2 * y) % 4) * maximo / 3;
                }
                palavra |= valor << deslocamento(mascaras[c]);
            }
            for (std::size_t k = 0; k < static_cast<std::size_t>(bits) / 8; ++k) {
                fila[static_cast<std::size_t>(x) * static_cast<std::size_t>(bits) / 8 + k] =
                    static_cast<unsigned char>((palavra >> (8 * k)) & 0xFFU);
            }
            bmp.figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(x)] =
                daPalavra(palavra, mascaras, !alfaZerado);
        }
        bmp.pixels.insert(bmp.pixels.end(), fila.begin(), fila.end());
    }
    return bmp;
}

Bmp rle(int bits, int largura, int altura)
{
    Bmp bmp = comPaleta(Bmp{}, 1 << bits);
    bmp.largura = largura;
    bmp.altura = altura;
    bmp.bits = static_cast<std::uint16_t>(bits);
    bmp.compressao = bits == 8 ? 1 : 2;
    bmp.precisao = 3;
    bmp.figura.resize(static_cast<std::size_t>(largura) * static_cast<std::size_t>(altura));
    const int cores = 1 << bits;
    Bytes &s = bmp.pixels;
    for (int y = altura - 1; y >= 0; --y) {
        const int linha = altura - 1 - y;  // rows are stored bottom-up
        const auto pinta = [&](int x, std::uint32_t v) {
            bmp.figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(x)] =
                daPaleta(bmp, v);
        };
        int x = 0;
        // The first half of each row as runs of one colour, the rest as literals of a few pixels.
        while (x < largura / 2) {
            const int n = std::min(largura / 2 - x, 200);
            s.push_back(static_cast<unsigned char>(n));
            const std::uint32_t v = indice(x, linha, cores);
            s.push_back(static_cast<unsigned char>(bits == 8 ? v : (v << 4U) | v));
            for (int i = 0; i < n; ++i) {
                pinta(x + i, v);
            }
            x += n;
        }
        while (x < largura) {
            const int n = std::min(largura - x, 9);
            if (n < 3) {
                s.push_back(static_cast<unsigned char>(n));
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
                        literal.push_back(static_cast<unsigned char>(v << 4U));
                    } else {
                        literal.back() = static_cast<unsigned char>(literal.back() | v);
                    }
                }
                if (literal.size() % 2 != 0) {
                    literal.push_back(0);
                }
                s.insert(s.end(), literal.begin(), literal.end());
            }
            x += n;
        }
        s.push_back(0);
        s.push_back(y == 0 ? 1 : 0);
    }
    return bmp;
}

std::vector<FiguraBmp> figurasDoLeitor()
{
    std::vector<FiguraBmp> figuras;
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        figuras.push_back({"rgb" + std::to_string(bits) + "_13x7", [=] { return semCompressao(bits, 13, 7); }});
        figuras.push_back({"rgb" + std::to_string(bits) + "_1x1", [=] { return semCompressao(bits, 1, 1); }});
    }
    for (const int bits : {1, 4, 8, 24}) {
        figuras.push_back({"os2_" + std::to_string(bits) + "_13x7", [=] { return semCompressao(bits, 13, 7, true); }});
    }
    figuras.push_back({"campos565_13x7", [] { return camposDeBits(16, 13, 7, true); }});
    figuras.push_back({"campos555_13x7", [] { return camposDeBits(16, 13, 7, false); }});
    figuras.push_back({"campos888_13x7", [] { return camposDeBits(32, 13, 7); }});
    figuras.push_back({"rle8_16x6", [] { return rle(8, 16, 6); }});
    figuras.push_back({"rle8_13x7", [] { return rle(8, 13, 7); }});
    figuras.push_back({"rle8_14x7", [] { return rle(8, 14, 7); }});
    figuras.push_back({"rle4_1x1", [] { return rle(4, 1, 1); }});
    figuras.push_back({"rle8_1x1", [] { return rle(8, 1, 1); }});
    figuras.push_back({"rle4_13x7", [] { return rle(4, 13, 7); }});
    figuras.push_back({"rle4_16x6", [] { return rle(4, 16, 6); }});
    figuras.push_back({"rgb24_tabela_de_cores_13x7", [] {
                           // A colour table is allowed before true-colour pixels; the reader skips it.
                           Bmp bmp = semCompressao(24, 13, 7);
                           bmp.paleta = paletaDe(16);
                           return bmp;
                       }});
    return figuras;
}

std::vector<FiguraBmp> figurasReescritas()
{
    std::vector<FiguraBmp> figuras;
    const auto poe = [&](const std::string &nome, const std::function<Bmp()> &fazer) {
        figuras.push_back({nome, fazer});
    };
    // Other header versions: the masks of 52 bytes on lie inside the header; OS/2 2.x has 4-byte colours.
    for (const std::uint32_t info : {52U, 56U, 108U, 124U}) {
        const std::string n = std::to_string(info);
        poe("v" + n + "_rgb8_13x7", [=] { return mudado(semCompressao(8, 13, 7), [=](Bmp &b) { b.info = info; }); });
        poe("v" + n + "_campos565_13x7",
            [=] { return mudado(camposDeBits(16, 13, 7), [=](Bmp &b) { b.info = info; }); });
    }
    poe("v124_rgb4_13x7", [=] { return mudado(semCompressao(4, 13, 7), [](Bmp &b) { b.info = 124; }); });
    poe("v124_rgb24_13x7", [=] { return mudado(semCompressao(24, 13, 7), [](Bmp &b) { b.info = 124; }); });
    poe("v108_rle8_13x7", [=] { return mudado(rle(8, 13, 7), [](Bmp &b) { b.info = 108; }); });
    poe("v124_rle4_13x7", [=] { return mudado(rle(4, 13, 7), [](Bmp &b) { b.info = 124; }); });
    for (const std::uint32_t info : {16U, 64U}) {
        for (const int bits : {1, 4, 8, 24}) {
            poe("os2v2_" + std::to_string(info) + "_rgb" + std::to_string(bits) + "_13x7",
                [=] { return mudado(semCompressao(bits, 13, 7, true), [=](Bmp &b) { b.info = info; }); });
        }
    }
    poe("os2v2_64_rle8_13x7", [] {
        return mudado(rle(8, 13, 7), [](Bmp &b) {
            b.os2 = true;
            b.info = 64;
        });
    });
    // Top-down rows.
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        poe("cima_rgb" + std::to_string(bits) + "_13x7",
            [=] { return mudado(semCompressao(bits, 13, 7), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    }
    poe("cima_campos565_13x7",
        [] { return mudado(camposDeBits(16, 13, 7), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    poe("cima_v124_alfa8888_13x7", [] {
        return mudado(comMascaras(32, 13, 7, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), [](Bmp &b) {
            b.info = 124;
            b.deCimaParaBaixo = true;
        });
    });
    // Masks the reader does not know, in a 40-byte header; and alpha, whose mask needs 56 bytes or more.
    const std::vector<std::pair<std::string, std::array<std::uint32_t, 4>>> mascaras{
        {"bgr888_32", {0xFF, 0xFF00, 0xFF0000, 0}},
        {"rgb101010_32", {0x3FF00000, 0xFFC00, 0x3FF, 0}},
        {"rgb444_16", {0xF00, 0xF0, 0xF, 0}},
        {"rgb332_16", {0xE0, 0x1C, 0x3, 0}},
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
            poe((info == 0 ? "campos" : "v" + std::to_string(info)) + "_" + nome + "_13x7",
                [=] { return mudado(comMascaras(bits, 13, 7, mascara), [=](Bmp &b) { b.info = info; }); });
        }
    }
    poe("v124_alfa_zerado_13x7", [] {
        return mudado(comMascaras(32, 13, 7, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true), [](Bmp &b) { b.info = 124; });
    });
    // 2 bits a pixel.
    poe("rgb2_13x7", [] { return semCompressao(2, 13, 7); });
    poe("cima_rgb2_13x7", [] { return mudado(semCompressao(2, 13, 7), [](Bmp &b) { b.deCimaParaBaixo = true; }); });
    // Bytes between the masks or palette and the pixels, and palettes larger than the bit count allows.
    poe("campos565_tabela_de_cores_13x7",
        [] { return mudado(camposDeBits(16, 13, 7), [](Bmp &b) { b.paleta = paletaDe(16); }); });
    poe("campos888_intervalo_13x7", [] { return mudado(camposDeBits(32, 13, 7), [](Bmp &b) { b.intervalo = 100; }); });
    poe("rgb8_intervalo_2000_13x7", [] { return mudado(semCompressao(8, 13, 7), [](Bmp &b) { b.intervalo = 2000; }); });
    poe("rgb8_paleta_300_13x7",
        [] { return mudado(semCompressao(8, 13, 7), [](Bmp &b) { b.paleta.resize(300, 0x5A5A5A); }); });
    poe("rgb4_paleta_256_13x7",
        [] { return mudado(semCompressao(4, 13, 7), [](Bmp &b) { b.paleta.resize(256, 0x5A5A5A); }); });
    poe("rle8_intervalo_13x7", [] { return mudado(rle(8, 13, 7), [](Bmp &b) { b.intervalo = 40; }); });
    poe("os2_rgb8_intervalo_13x7",
        [] { return mudado(semCompressao(8, 13, 7, true), [](Bmp &b) { b.intervalo = 30; }); });
    // Pixels whose index lies past a short palette: black.
    poe("rgb4_paleta_curta_13x7", [] {
        return mudado(semCompressao(4, 13, 7), [](Bmp &b) {
            b.paleta.resize(5);
            b.intervalo = 44;  // as much as the rest of the 16 colours would take
            for (std::size_t i = 0; i < b.figura.size(); ++i) {
                const std::size_t x = i % 13;
                const std::size_t y = i / 13;
                b.figura[i] = daPaleta(b, indice(static_cast<int>(x), static_cast<int>(y), 16));
            }
        });
    });
    return figuras;
}

std::vector<ArquivoBmp> bmpsValidos()
{
    std::vector<ArquivoBmp> validos;
    const auto poe = [&](const std::string &nome, const std::function<Bmp()> &fazer) {
        validos.push_back({nome, [fazer] { return serializar(fazer()); }});
    };
    for (const std::vector<FiguraBmp> &figuras : {figurasDoLeitor(), figurasReescritas()}) {
        for (const FiguraBmp &figura : figuras) {
            poe(figura.nome, figura.fazer);
        }
    }
    poe("rgb8_1920x1080", [] { return semCompressao(8, 1920, 1080); });
    poe("rgb24_1920x1080", [] { return semCompressao(24, 1920, 1080); });
    poe("rle8_1920x1080", [] { return rle(8, 1920, 1080); });
    poe("rle4_1920x1080", [] { return rle(4, 1920, 1080); });
    poe("campos565_1920x1080", [] { return camposDeBits(16, 1920, 1080); });
    poe("os2_24_1920x1080", [] { return semCompressao(24, 1920, 1080, true); });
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

std::vector<ArquivoBmp> bmpsRuins()
{
    std::vector<ArquivoBmp> ruins;
    const auto poe = [&](const std::string &nome, const Bytes &bytes) {
        ruins.push_back({nome, [bytes] { return bytes; }});
    };
    const auto poeBmp = [&](const std::string &nome, const Bmp &bmp) { poe(nome, serializar(bmp)); };
    const auto com32 = [](Bytes bytes, std::size_t p, std::uint32_t v) {
        escreve32(bytes, p, v);
        return bytes;
    };

    // Not a BMP at all, or another header.
    poe("vazio", {});
    poe("texto", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'});
    const Bytes base = serializar(semCompressao(8, 16, 8));
    Bytes marca = base;
    marca[1] = 'A';
    poe("marca_BA", marca);
    for (const std::uint32_t info : {0U, 1U, 39U, 41U, 56U, 64U, 108U, 124U, 0xFFFFFFFFU}) {
        poe("info_" + std::to_string(info), com32(base, 14, info));
    }

    // Truncation at every header field, in the palette and in the pixels.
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
                                          {"ultimo_byte", base.size() - 1}};
    for (const Truncamento &campo : campos) {
        poe("cortado_em_" + std::string(campo.campo),
            Bytes(base.begin(), base.begin() + static_cast<long>(campo.tamanho)));
    }
    const Bytes os2 = serializar(semCompressao(8, 16, 8, true));
    for (const std::size_t tamanho : {16U, 18U, 20U, 22U, 24U, 26U, 26U + 384U}) {
        poe("os2_cortado_em_" + std::to_string(tamanho), Bytes(os2.begin(), os2.begin() + static_cast<long>(tamanho)));
    }

    // Sizes: not positive, too large, or wrapping 32-bit arithmetic; top-down, which is bad in RLE only.
    const std::vector<std::pair<std::int32_t, std::int32_t>> tamanhos{
        {0, 8},     {16, 0},      {-16, 8},       {16, -8},       {INT_MIN, 8},       {16, INT_MIN},  {16385, 1},
        {1, 16385}, {8192, 8192}, {65536, 65536}, {46341, 46341}, {INT_MAX, INT_MAX}, {0x40000001, 4}};
    for (const auto &[largura, altura] : tamanhos) {
        if (altura == -8) {
            continue;
        }
        Bytes b = com32(base, 18, static_cast<std::uint32_t>(largura));
        poe("tamanho_" + std::to_string(largura) + "x" + std::to_string(altura),
            com32(b, 22, static_cast<std::uint32_t>(altura)));
    }
    for (const auto &[largura, altura] : tamanhos) {
        Bmp tiny = rle(8, 16, 6);
        tiny.largura = largura;
        tiny.altura = altura;
        poeBmp("rle8_tamanho_" + std::to_string(largura) + "x" + std::to_string(altura), tiny);
    }

    // Bit counts and compressions that are no BMP or are not read, or not together.
    for (const std::uint16_t bits : {0, 3, 7, 9, 12, 48, 64, 0xFFFF}) {
        Bmp bmp = semCompressao(8, 16, 8);
        bmp.bits = bits;
        poeBmp("bits_" + std::to_string(bits), bmp);
    }
    for (const std::uint32_t compressao : {4U, 5U, 6U, 11U, 99U, 0xFFFFFFFFU}) {
        Bmp bmp = semCompressao(8, 16, 8);
        bmp.compressao = compressao;
        poeBmp("compressao_" + std::to_string(compressao), bmp);
    }
    const std::vector<std::pair<std::uint16_t, std::uint32_t>> misturas{{4, 1}, {24, 1}, {8, 2}, {1, 2},
                                                                        {8, 3}, {24, 3}, {1, 3}};
    for (const auto &[bits, compressao] : misturas) {
        Bmp bmp = compressao == 1 ? rle(8, 16, 6) : compressao == 2 ? rle(4, 16, 6) : camposDeBits(16, 16, 8);
        bmp.bits = bits;
        poeBmp("mistura_" + std::to_string(bits) + "_bits_compressao_" + std::to_string(compressao), bmp);
    }
    for (const std::uint16_t bits : {16, 32}) {
        Bmp os2Alto = semCompressao(24, 16, 8, true);
        os2Alto.bits = bits;
        poeBmp("os2_" + std::to_string(bits) + "_bits", os2Alto);
    }
    // OS/2 2.x's own compressions: Huffman 1D at 1 bit, RLE24 at 24 bits.
    for (const auto &[bits, compressao] : std::vector<std::pair<std::uint16_t, std::uint32_t>>{{1, 3}, {24, 4}}) {
        Bmp bmp = semCompressao(bits, 16, 8, true);
        bmp.info = 64;
        bmp.compressao = compressao;
        poeBmp("os2v2_compressao_" + std::to_string(compressao), bmp);
    }
    Bmp rleDeCima = rle(4, 16, 6);
    rleDeCima.info = 124;
    rleDeCima.deCimaParaBaixo = true;
    poeBmp("v124_rle4_de_cima", rleDeCima);
    Bmp mascaras = camposDeBits(16, 16, 8);
    mascaras.mascaras = {0, 0, 0};
    poeBmp("campos_zero", mascaras);
    // Masks that overlap, leave the pixel, or are not one run of bits; alpha over a colour.
    const std::vector<std::pair<std::string, std::array<std::uint32_t, 4>>> mascarasRuins{
        {"sobrepostas", {0xF800, 0x0FE0, 0x001F, 0}},
        {"fora_do_pixel", {0x1F0000, 0x07E0, 0x001F, 0}},
        {"com_buraco", {0xF400, 0x07E0, 0x001F, 0}},
        {"alfa_sobre_o_vermelho", {0xF800, 0x07E0, 0x001F, 0x8000}}};
    for (const auto &[nome, m] : mascarasRuins) {
        Bmp bmp = camposDeBits(16, 16, 8);
        bmp.info = 56;
        bmp.mascaras = {m[0], m[1], m[2]};
        bmp.alfa = m[3];
        poeBmp("campos_" + nome, bmp);
    }
    Bmp semMascaras = camposDeBits(32, 16, 8);
    semMascaras.mascaras.clear();
    const Bytes semMascarasInteiro = serializar(semMascaras);
    poe("campos_cortados", Bytes(semMascarasInteiro.begin(), semMascarasInteiro.begin() + 60));

    // Pixel offsets: before the headers end, past the end, near 2^31, or implying a palette over 256 entries.
    for (const std::uint32_t inicio :
         {0U, 53U, 0x7FFFFFF0U, 0xFFFFFFFFU, static_cast<std::uint32_t>(base.size() + 1)}) {
        poe("inicio_" + std::to_string(inicio), com32(base, 10, inicio));
    }
    Bmp paletaDeclarada = semCompressao(8, 16, 8);
    paletaDeclarada.coresForcadas = 200;
    paletaDeclarada.paleta.resize(100);
    poeBmp("paleta_de_200_com_100", paletaDeclarada);
    Bmp pixelsCurtos = semCompressao(24, 16, 8);
    pixelsCurtos.pixels.pop_back();
    poeBmp("pixels_curtos", pixelsCurtos);

    // RLE streams: runs and literals past the row, moves outside, rows past the last, no end, cut short.
    for (const int bits : {8, 4}) {
        const std::string nome = "rle" + std::to_string(bits) + "_";
        const auto fluxo = [&](Bytes s) {
            Bmp bmp = rle(bits, 16, 6);
            bmp.pixels = std::move(s);
            return bmp;
        };
        poeBmp(nome + "corrida_longa", fluxo({17, 1, 0, 1}));
        poeBmp(nome + "corrida_255", fluxo({255, 1, 255, 1, 255, 1, 0, 1}));
        poeBmp(nome + "corridas_somadas", fluxo({10, 1, 10, 1, 0, 1}));
        poeBmp(nome + "literal_longo",
               fluxo({0, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 1}));
        poeBmp(nome + "movimento_para_fora", fluxo({0, 2, 200, 0, 1, 1, 0, 1}));
        poeBmp(nome + "movimento_para_cima", fluxo({0, 2, 0, 200, 1, 1, 0, 1}));
        poeBmp(nome + "movimento_e_corrida", fluxo({0, 2, 16, 0, 1, 1, 0, 1}));
        Bytes linhas;
        for (int i = 0; i < 10; ++i) {
            linhas.insert(linhas.end(), {4, 1, 0, 0});
        }
        linhas.insert(linhas.end(), {0, 1});
        poeBmp(nome + "linhas_demais", fluxo(linhas));
        poeBmp(nome + "sem_fim", fluxo({4, 1, 0, 0, 4, 1}));
        poeBmp(nome + "literal_cortado", fluxo({0, 9, 1, 2, 3}));
        poeBmp(nome + "movimento_cortado", fluxo({0, 2, 1}));
        poeBmp(nome + "vazio", fluxo({}));
        const Bytes inteiro = serializar(rle(bits, 16, 6));
        const std::size_t inicio = inteiro.size() - rle(bits, 16, 6).pixels.size();
        for (std::size_t tamanho = inicio; tamanho < inteiro.size(); ++tamanho) {
            poe(nome + "cortado_" + std::to_string(tamanho - inicio),
                Bytes(inteiro.begin(), inteiro.begin() + static_cast<long>(tamanho)));
        }
    }
    return ruins;
}
