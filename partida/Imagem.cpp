// Reading the game's BMP, composing the frames the game should show, comparing and saving pictures.
#include "Imagem.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Turns a BMP file into an Imagem, composes expected frames from it, counts the pixels where a
// capture departs from them and writes pictures as PNG. lerBmp decodes its header numbers through
// le32, and its result can feed semMascara and quadroCom, which both treat MASCARA as transparent.
// diferencas judges each pair of pixels through parecidas. gravarPng builds the whole file in
// memory with pedaco and acrescentar32 before writing it. The functions share no state: pictures
// come in by const reference and go out as new values.
uint32_t le32(const std::vector<unsigned char> &dados, size_t posicao)
{
    return dados.at(posicao) | (dados.at(posicao + 1) << 8U) | (dados.at(posicao + 2) << 16U) |
           (static_cast<uint32_t>(dados.at(posicao + 3)) << 24U);
}

// At depth 16 a channel may be off by up to 8, so 255 against 248 passes and 255 against 246 does
// not. Depths other than 8 and 16 demand equal colours.
bool parecidas(const Cor &esperada, const Cor &obtida, int profundidade)
{
    if (profundidade == 8) {
        return esperada.preta() == obtida.preta();
    }
    const int tolerancia = profundidade == 16 ? 8 : 0;
    return std::abs(esperada.r - obtida.r) <= tolerancia && std::abs(esperada.g - obtida.g) <= tolerancia &&
           std::abs(esperada.b - obtida.b) <= tolerancia;
}

// Most significant byte first, as PNG wants and unlike BMP: 800 becomes the bytes 00 00 03 20.
void acrescentar32(std::string &saida, uint32_t valor)
{
    for (int deslocamento = 24; deslocamento >= 0; deslocamento -= 8) {
        saida += static_cast<char>((valor >> static_cast<unsigned>(deslocamento)) & 0xFFU);
    }
}

// The length counts the data alone while the CRC covers type and data, hence the joined corpo.
void pedaco(std::string &saida, const char *tipo, const std::string &dados)
{
    acrescentar32(saida, static_cast<uint32_t>(dados.size()));
    const std::string corpo = std::string(tipo) + dados;
    saida += corpo;
    acrescentar32(saida, static_cast<uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef *>(corpo.data()), static_cast<uInt>(corpo.size()))));
}

}  // namespace

bool Imagem::operator==(const Imagem &outra) const
{
    return l == outra.l && a == outra.a && pixels == outra.pixels;
}

Caixa Imagem::acesa() const
{
    // The box starts inside out, so the first lit pixel sets all four sides. With no lit pixel,
    // direita stays -1 and vazia() holds.
    Caixa caixa{l, a, -1, -1};
    for (int y = 0; y < a; ++y) {
        for (int x = 0; x < l; ++x) {
            if (!em(x, y).preta()) {
                caixa.esquerda = std::min(caixa.esquerda, x);
                caixa.topo = std::min(caixa.topo, y);
                caixa.direita = std::max(caixa.direita, x);
                caixa.baixo = std::max(caixa.baixo, y);
            }
        }
    }
    return caixa;
}

Imagem lerBmp(const std::string &arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    const std::vector<unsigned char> dados{std::istreambuf_iterator<char>(entrada), {}};
    // The size test must come first, since it makes the indexes after it valid. A file that cannot
    // be opened yields no bytes and is refused here too.
    if (dados.size() < 54 || dados[0] != 'B' || dados[1] != 'M' || dados.at(28) != 24) {
        throw std::runtime_error("not a 24-bit BMP: " + arquivo);
    }
    const uint32_t inicio = le32(dados, 10);
    const int largura = static_cast<int>(le32(dados, 18));
    const int altura = static_cast<int>(le32(dados, 22));
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
    const size_t linha = (static_cast<size_t>(largura) * 3 + 3) & ~size_t{3};
    Imagem imagem(largura, altura);
    for (int y = 0; y < altura; ++y) {
        // Rows are stored bottom first, so y = 0 reads the last one.
        const size_t base = inicio + static_cast<size_t>(altura - 1 - y) * linha;
        for (int x = 0; x < largura; ++x) {
            const size_t p = base + static_cast<size_t>(x) * 3;
            // The file keeps blue, green, red. A file cut short makes at() throw.
            imagem.em(x, y) = Cor{dados.at(p + 2), dados.at(p + 1), dados.at(p)};
        }
    }
    return imagem;
}

Imagem semMascara(const Imagem &imagem)
{
    Imagem resultado = imagem;
    for (int y = 0; y < imagem.altura(); ++y) {
        for (int x = 0; x < imagem.largura(); ++x) {
            if (imagem.em(x, y) == MASCARA) {
                resultado.em(x, y) = Cor{};
            }
        }
    }
    return resultado;
}

Imagem quadroCom(const Imagem &imagem, int x, int y, int largura, int altura, Cor fundo)
{
    Imagem quadro(largura, altura);
    for (int qy = 0; qy < altura; ++qy) {
        for (int qx = 0; qx < largura; ++qx) {
            quadro.em(qx, qy) = fundo;
        }
    }
    for (int py = 0; py < imagem.altura(); ++py) {
        for (int px = 0; px < imagem.largura(); ++px) {
            // Added as long long, because x close to the int limit plus px would overflow before
            // the bounds test.
            const long long qx = static_cast<long long>(x) + px;
            const long long qy = static_cast<long long>(y) + py;
            if (qx >= 0 && qy >= 0 && qx < largura && qy < altura && !(imagem.em(px, py) == MASCARA)) {
                quadro.em(static_cast<int>(qx), static_cast<int>(qy)) = imagem.em(px, py);
            }
        }
    }
    return quadro;
}

int diferencas(const Imagem &esperado, const Imagem &obtido, int profundidade)
{
    // Pixels of different-sized pictures cannot be paired, so the whole expected area counts as
    // different.
    if (esperado.largura() != obtido.largura() || esperado.altura() != obtido.altura()) {
        return esperado.largura() * esperado.altura();
    }
    int contagem = 0;
    for (int y = 0; y < esperado.altura(); ++y) {
        for (int x = 0; x < esperado.largura(); ++x) {
            contagem += parecidas(esperado.em(x, y), obtido.em(x, y), profundidade) ? 0 : 1;
        }
    }
    return contagem;
}

void gravarPng(const Imagem &imagem, const std::string &arquivo)
{
    std::string linhas;
    for (int y = 0; y < imagem.altura(); ++y) {
        // Each PNG row opens with its filter type; zero leaves the bytes unfiltered.
        linhas += '\0';
        for (int x = 0; x < imagem.largura(); ++x) {
            const Cor &cor = imagem.em(x, y);
            linhas += static_cast<char>(cor.r);
            linhas += static_cast<char>(cor.g);
            linhas += static_cast<char>(cor.b);
        }
    }
    // compressBound gives the worst case; compress then puts the real size in tamanho, and the
    // resize drops the unused tail.
    uLongf tamanho = compressBound(static_cast<uLong>(linhas.size()));
    std::string comprimido(tamanho, '\0');
    compress(reinterpret_cast<Bytef *>(comprimido.data()), &tamanho, reinterpret_cast<const Bytef *>(linhas.data()),
             static_cast<uLong>(linhas.size()));
    comprimido.resize(tamanho);

    std::string cabecalho;
    acrescentar32(cabecalho, static_cast<uint32_t>(imagem.largura()));
    acrescentar32(cabecalho, static_cast<uint32_t>(imagem.altura()));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    cabecalho += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits a channel, RGB
    std::string png("\x89PNG\r\n\x1a\n", 8);
    pedaco(png, "IHDR", cabecalho);
    pedaco(png, "IDAT", comprimido);
    pedaco(png, "IEND", "");
    std::ofstream(arquivo, std::ios::binary) << png;
}
