// Builds BMP files byte by byte from the format: file header, info header, masks, palette, pixels.
#include "CorpusBmp.h"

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

struct Truncamento {
    const char *campo;
    std::size_t tamanho;
};

}  // namespace

Bytes serializar(const Bmp &bmp)
{
    const std::uint32_t info = bmp.infoForcada.value_or(bmp.os2 ? 12 : 40);
    const std::uint32_t bytesPorCor = bmp.os2 ? 3 : 4;
    const auto inicio = static_cast<std::uint32_t>(14 + (bmp.os2 ? 12 : 40) + 4 * bmp.mascaras.size() +
                                                   bytesPorCor * bmp.paleta.size());
    Bytes b{'B', 'M'};
    poe32(b, 0);
    poe32(b, 0);
    poe32(b, bmp.inicioForcado.value_or(inicio));
    poe32(b, info);
    if (bmp.os2) {
        poe16(b, static_cast<std::uint32_t>(bmp.largura));
        poe16(b, static_cast<std::uint32_t>(bmp.altura));
        poe16(b, 1);
        poe16(b, bmp.bits);
    } else {
        poe32(b, static_cast<std::uint32_t>(bmp.largura));
        poe32(b, static_cast<std::uint32_t>(bmp.altura));
        poe16(b, 1);
        poe16(b, bmp.bits);
        poe32(b, bmp.compressao);
        poe32(b, static_cast<std::uint32_t>(bmp.pixels.size()));
        poe32(b, 2835);
        poe32(b, 2835);
        poe32(b, static_cast<std::uint32_t>(bmp.paleta.size()));
        poe32(b, 0);
    }
    for (const std::uint32_t mascara : bmp.mascaras) {
        poe32(b, mascara);
    }
    for (const std::uint32_t cor : bmp.paleta) {
        b.push_back(static_cast<unsigned char>(cor & 0xFFU));
        b.push_back(static_cast<unsigned char>((cor >> 8U) & 0xFFU));
        b.push_back(static_cast<unsigned char>((cor >> 16U) & 0xFFU));
        if (!bmp.os2) {
            b.push_back(0);
        }
    }
    b.insert(b.end(), bmp.pixels.begin(), bmp.pixels.end());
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
    const std::size_t linha = (static_cast<std::size_t>(largura) * bits + 31) / 32 * 4;
    for (int y = altura - 1; y >= 0; --y) {
        Bytes fila(linha, 0);
        for (int x = 0; x < largura; ++x) {
            const std::uint32_t v = indice(x, y, cores > 0 ? cores : 251);
            const auto ux = static_cast<std::size_t>(x);
            if (bits < 8) {
                const unsigned porByte = 8U / static_cast<unsigned>(bits);
                const unsigned deslocamento = 8U - static_cast<unsigned>(bits) * (1U + ux % porByte);
                fila[ux / porByte] = static_cast<unsigned char>(fila[ux / porByte] | (v << deslocamento));
            } else if (bits == 8) {
                fila[ux] = static_cast<unsigned char>(v);
            } else if (bits == 16) {
                fila[ux * 2] = static_cast<unsigned char>((v * 0x0421U) & 0xFFU);
                fila[ux * 2 + 1] = static_cast<unsigned char>(((v * 0x0421U) >> 8U) & 0x7FU);
            } else {
                const std::size_t passo = static_cast<std::size_t>(bits) / 8;
                fila[ux * passo] = static_cast<unsigned char>(v);
                fila[ux * passo + 1] = static_cast<unsigned char>(255 - v);
                fila[ux * passo + 2] = static_cast<unsigned char>((v * 7U) & 0xFFU);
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
    if (bits == 16) {
        bmp.mascaras = rgb565 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}
                              : std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F};
    } else {
        bmp.mascaras = {0xFF0000, 0x00FF00, 0x0000FF};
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
    const int cores = 1 << bits;
    Bytes &s = bmp.pixels;
    for (int y = altura - 1; y >= 0; --y) {
        const int linha = altura - 1 - y;  // rows are stored bottom-up
        int x = 0;
        // The first half of each row as runs of one colour, the rest as literals of a few pixels.
        while (x < largura / 2) {
            const int n = std::min(largura / 2 - x, 200);
            s.push_back(static_cast<unsigned char>(n));
            const std::uint32_t v = indice(x, linha, cores);
            s.push_back(static_cast<unsigned char>(bits == 8 ? v : (v << 4U) | v));
            x += n;
        }
        while (x < largura) {
            const int n = std::min(largura - x, 9);
            if (n < 3) {
                s.push_back(static_cast<unsigned char>(n));
                s.push_back(static_cast<unsigned char>(bits == 8 ? 1 : 0x12));
            } else {
                s.push_back(0);
                s.push_back(static_cast<unsigned char>(n));
                Bytes literal;
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t v = indice(x + i, linha, cores);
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

std::vector<ArquivoBmp> bmpsValidos()
{
    std::vector<ArquivoBmp> validos;
    const auto poe = [&](const std::string &nome, const std::function<Bmp()> &fazer) {
        validos.push_back({nome, [fazer] { return serializar(fazer()); }});
    };
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        poe("rgb" + std::to_string(bits) + "_13x7", [=] { return semCompressao(bits, 13, 7); });
        poe("rgb" + std::to_string(bits) + "_1x1", [=] { return semCompressao(bits, 1, 1); });
    }
    for (const int bits : {1, 4, 8, 24}) {
        poe("os2_" + std::to_string(bits) + "_13x7", [=] { return semCompressao(bits, 13, 7, true); });
    }
    poe("campos565_13x7", [] { return camposDeBits(16, 13, 7, true); });
    poe("campos555_13x7", [] { return camposDeBits(16, 13, 7, false); });
    poe("campos888_13x7", [] { return camposDeBits(32, 13, 7); });
    poe("rle8_16x6", [] { return rle(8, 16, 6); });
    poe("rle8_13x7", [] { return rle(8, 13, 7); });
    poe("rle8_14x7", [] { return rle(8, 14, 7); });
    poe("rle4_1x1", [] { return rle(4, 1, 1); });
    poe("rle8_1x1", [] { return rle(8, 1, 1); });
    poe("rle4_13x7", [] { return rle(4, 13, 7); });
    poe("rle4_16x6", [] { return rle(4, 16, 6); });
    poe("rgb8_1920x1080", [] { return semCompressao(8, 1920, 1080); });
    poe("rgb24_1920x1080", [] { return semCompressao(24, 1920, 1080); });
    poe("rle8_1920x1080", [] { return rle(8, 1920, 1080); });
    poe("rle4_1920x1080", [] { return rle(4, 1920, 1080); });
    poe("campos565_1920x1080", [] { return camposDeBits(16, 1920, 1080); });
    poe("os2_24_1920x1080", [] { return semCompressao(24, 1920, 1080, true); });
    poe("rgb32_4096x4096", [] { return semCompressao(32, 4096, 4096); });
    poe("rle8_4096x4096", [] { return rle(8, 4096, 4096); });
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

    // Sizes: not positive, top-down, too large, or wrapping 32-bit arithmetic.
    const std::vector<std::pair<std::int32_t, std::int32_t>> tamanhos{
        {0, 8},     {16, 0},      {-16, 8},       {16, -8},       {INT_MIN, 8},       {16, INT_MIN},  {16385, 1},
        {1, 16385}, {8192, 8192}, {65536, 65536}, {46341, 46341}, {INT_MAX, INT_MAX}, {0x40000001, 4}};
    for (const auto &[largura, altura] : tamanhos) {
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

    // Bit counts and compressions the reader does not decode, or not together.
    for (const std::uint16_t bits : {0, 2, 3, 7, 9, 12, 48, 64, 0xFFFF}) {
        Bmp bmp = semCompressao(8, 16, 8);
        bmp.bits = bits;
        poeBmp("bits_" + std::to_string(bits), bmp);
    }
    for (const std::uint32_t compressao : {4U, 5U, 6U, 99U, 0xFFFFFFFFU}) {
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
    Bmp mascaras = camposDeBits(16, 16, 8);
    mascaras.mascaras = {0xF000, 0x0F00, 0x00F0};
    poeBmp("campos_4444", mascaras);
    mascaras.mascaras = {0, 0, 0};
    poeBmp("campos_zero", mascaras);
    Bmp semMascaras = camposDeBits(32, 16, 8);
    semMascaras.mascaras.clear();
    const Bytes semMascarasInteiro = serializar(semMascaras);
    poe("campos_cortados", Bytes(semMascarasInteiro.begin(), semMascarasInteiro.begin() + 60));

    // Pixel offsets: before the headers end, past the end, near 2^31, or implying a palette over 256 entries.
    for (const std::uint32_t inicio :
         {0U, 53U, 0x7FFFFFF0U, 0xFFFFFFFFU, static_cast<std::uint32_t>(base.size() + 1)}) {
        poe("inicio_" + std::to_string(inicio), com32(base, 10, inicio));
    }
    Bmp paletaGrande = semCompressao(8, 16, 8);
    paletaGrande.paleta.resize(300, 0x123456);
    poeBmp("paleta_300", paletaGrande);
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
