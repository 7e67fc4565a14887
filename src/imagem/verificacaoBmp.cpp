// The check, field by field, then the pixels.
#include "imagem/verificacaoBmp.h"

#include <algorithm>
#include <initializer_list>

namespace {

// What to do with a file that breaks the format.
constexpr const char *DANIFICADO = "; the file is damaged: save it again as an uncompressed BMP";

bool estaEntre(std::uint32_t valor, std::initializer_list<std::uint32_t> aceitos)
{
    return std::find(aceitos.begin(), aceitos.end(), valor) != aceitos.end();
}

// The masks the compression code names lie from offset 54 on. There are three, or four with alpha, which headers
// of 56 bytes and more always hold. Those past the info header's end follow it, before the palette.
void lerMascaras(const BytesDoArquivo &bmp, FormatoBmp &f)
{
    if (f.bits == 64) {
        return;
    }
    if (!f.comCampos()) {
        f.mascaras = f.bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                  : std::array<std::uint32_t, 4>{0xFF0000, 0x00FF00, 0x0000FF, 0};
        return;
    }
    const std::size_t quantas = f.compressao == BMP_CAMPOS_COM_ALFA || f.info >= BMP_INFO_V3 ? 4 : 3;
    for (std::size_t i = 0; i < quantas; ++i) {
        f.mascaras.at(i) = bmp.u32(BMP_MASCARAS + 4 * i);
    }
}

std::size_t fimDasMascaras(const FormatoBmp &f)
{
    const std::size_t fimDaInfo = BMP_CABECALHO_ARQUIVO + f.info;
    if (!f.comCampos()) {
        return fimDaInfo;
    }
    const std::size_t quantas = f.compressao == BMP_CAMPOS_COM_ALFA ? 4 : 3;
    return std::max(fimDaInfo, BMP_MASCARAS + 4 * quantas);
}

// The palette rule. A palette picture (1 to 8 bits) has at most 2^bits colours. Where the header states a count
// (colours used: Windows headers of 40 bytes and more, and OS/2's of 64), the palette is the first of those entries,
// up to 2^bits; they must lie whole before the pixels, or the file is refused as damaged. Entries stated past 2^bits
// are never read, and need not be there. Where the header states none (a count of 0, or OS/2's headers of 12 and 16
// bytes, which have no such field), the palette is the entries that lie whole before the pixels, up to 2^bits, even
// none. An entry is whole when its three colour bytes lie before the pixels; its fourth carries nothing. A pixel
// whose index lies past the palette shows black. A true-colour picture's colour table, and the count it states,
// are not read.
long long coresDoCabecalho(const FormatoBmp &f)
{
    const long long maximo = 1LL << f.bits;
    return f.coresDeclaradas == 0 ? maximo : std::min(f.coresDeclaradas, maximo);
}

void contarCores(FormatoBmp &f)
{
    f.cores = std::min(coresDoCabecalho(f), f.entradasAntesDosPixels());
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

// A reason for each kind that is valid BMP but not read, saying what to save instead. JPEG and PNG would need a
// decoder of their own, and OS/2's Huffman 1D is a fax coding no tool of today writes.
std::string recusaConhecida(const FormatoBmp &f)
{
    const std::string salvar = "; save it as an uncompressed BMP";
    if (!f.os2 && f.compressao == BMP_JPEG) {
        return "it holds a JPEG picture inside a BMP, which is not read" + salvar;
    }
    if (!f.os2 && f.compressao == BMP_PNG) {
        return "it holds a PNG picture inside a BMP, which is not read" + salvar;
    }
    if (f.os2 && f.info != BMP_INFO_OS2 && f.compressao == BMP_OS2_HUFFMAN_1D) {
        return "it is compressed with OS/2's Huffman 1D coding, which is not read" + salvar;
    }
    return "";
}

bool bitsAceitos(const FormatoBmp &f)
{
    switch (f.compressao) {
    case BMP_SEM_COMPRESSAO:
        return f.os2 ? estaEntre(f.bits, {1, 4, 8, 16, 24, 32}) : estaEntre(f.bits, {1, 2, 4, 8, 16, 24, 32, 64});
    case BMP_RLE8:
        return f.bits == 8;
    case BMP_RLE4:
        return f.bits == 4;
    case BMP_OS2_RLE24:
        return f.rle24() && f.bits == 24;
    default:
        return f.comCampos() && estaEntre(f.bits, {16, 32});
    }
}

std::string verificarFormato(const FormatoBmp &f)
{
    if (f.planos != 1) {
        return "it has " + std::to_string(f.planos) + " colour planes, and the format allows only 1" + DANIFICADO;
    }
    std::string problema = recusaConhecida(f);
    if (!problema.empty()) {
        return problema;
    }
    if (!bitsAceitos(f)) {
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
    // Masks that are all 0 name no colour at all, alpha or not: the file does not say what its pixels are.
    if ((f.mascaras[0] | f.mascaras[1] | f.mascaras[2]) == 0) {
        return std::string("its bit field masks hold no colour") + DANIFICADO;
    }
    return "";
}

std::string verificarPaleta(const BytesDoArquivo &bmp, const FormatoBmp &f)
{
    const std::string inicio = "its pixel offset (" + std::to_string(f.inicioDosPixels) + ")";
    if (f.inicioDosPixels < f.inicioDaPaleta) {
        return inicio + " lies inside its headers" + DANIFICADO;
    }
    if (f.inicioDosPixels > bmp.tamanho()) {
        return inicio + " lies past the file's end" + DANIFICADO;
    }
    if (f.comPaleta() && f.coresDeclaradas != 0 && coresDoCabecalho(f) > f.cores) {
        return "its palette of " + std::to_string(coresDoCabecalho(f)) + " colours does not fit before its pixels" +
               DANIFICADO;
    }
    return "";
}

// Every row must be whole with its padding to 32 bits, the last one too: a file short of only that padding is cut
// short like any other, as the format lays its rows out.
std::string verificarPixels(const BytesDoArquivo &bmp, FormatoBmp &f)
{
    if (static_cast<long long>(f.inicioDosPixels) + f.bytesPorLinha() * f.altura >
        static_cast<long long>(bmp.tamanho())) {
        return std::string("its pixels are cut short") + DANIFICADO;
    }
    f.bytesDosPixels = static_cast<std::size_t>(f.bytesPorLinha() * f.altura);
    return "";
}

std::string verificarRle(const BytesDoArquivo &bmp, FormatoBmp &f)
{
    std::size_t fim = 0;
    std::string problema = percorrerRle(bmp, f, nullptr, fim);
    f.bytesDosPixels = fim - f.inicioDosPixels;
    return problema;
}

std::string verificar(const BytesDoArquivo &bmp, FormatoBmp &f)
{
    std::string problema = verificarTamanho(f);
    if (problema.empty()) {
        problema = verificarFormato(f);
    }
    if (problema.empty() && !f.comPaleta() && f.bits != 64) {
        problema = verificarMascaras(f);
    }
    if (problema.empty()) {
        problema = verificarPaleta(bmp, f);
    }
    if (problema.empty()) {
        problema = f.rle() ? verificarRle(bmp, f) : verificarPixels(bmp, f);
    }
    return problema;
}

const std::initializer_list<std::uint32_t> TAMANHOS_DA_INFO{BMP_INFO_OS2, BMP_INFO_OS2_CURTA, BMP_INFO_WINDOWS,
                                                            BMP_INFO_V2,  BMP_INFO_V3,        BMP_INFO_OS2_LONGA,
                                                            BMP_INFO_V4,  BMP_INFO_V5};

std::string tamanhosDaInfo()
{
    std::string lista;
    for (const std::uint32_t tamanho : TAMANHOS_DA_INFO) {
        lista += (lista.empty() ? "" : tamanho == BMP_INFO_V5 ? " or " : ", ") + std::to_string(tamanho);
    }
    return lista;
}

// Whether the info header reaches as far as the 32-bit field at `campo`.
bool temCampo(const FormatoBmp &f, std::size_t campo)
{
    return campo + 4 <= BMP_CABECALHO_ARQUIVO + f.info;
}

void lerCampos(const BytesDoArquivo &bmp, FormatoBmp &f)
{
    if (f.info == BMP_INFO_OS2) {
        f.largura = bmp.u16(BMP_OS2_LARGURA);
        f.altura = bmp.u16(BMP_OS2_ALTURA);
        f.planos = bmp.u16(BMP_OS2_PLANOS);
        f.bits = bmp.u16(BMP_OS2_BITS);
        f.bytesPorCor = 3;
    } else {
        f.largura = static_cast<std::int32_t>(bmp.u32(BMP_LARGURA));
        f.altura = static_cast<std::int32_t>(bmp.u32(BMP_ALTURA));
        f.planos = bmp.u16(BMP_PLANOS);
        f.bits = bmp.u16(BMP_BITS);
        f.compressao = temCampo(f, BMP_COMPRESSAO) ? bmp.u32(BMP_COMPRESSAO) : BMP_SEM_COMPRESSAO;
        f.coresDeclaradas = temCampo(f, BMP_CORES) ? bmp.u32(BMP_CORES) : 0;
    }
    f.deCimaParaBaixo = f.altura < 0;
    f.altura = f.deCimaParaBaixo ? -f.altura : f.altura;
}

// Reads the headers' fields into `f`. Returns what keeps them from being read, or an empty text.
std::string lerFormato(const BytesDoArquivo &bmp, FormatoBmp &f)
{
    if (!bmp.tem(0, BMP_LARGURA) || bmp.u8(0) != 'B' || bmp.u8(1) != 'M') {
        return "it is not a BMP file (no \"BM\" mark and headers); save it as an uncompressed BMP";
    }
    f.inicioDosPixels = bmp.u32(BMP_INICIO_DOS_PIXELS);
    f.info = bmp.u32(BMP_TAMANHO_DA_INFO);
    if (!estaEntre(f.info, TAMANHOS_DA_INFO)) {
        return "its info header is " + std::to_string(f.info) + " bytes long, which is no version of the format (" +
               tamanhosDaInfo() + " bytes)" + DANIFICADO;
    }
    if (!bmp.tem(0, BMP_CABECALHO_ARQUIVO + f.info)) {
        return std::string("its header is cut short") + DANIFICADO;
    }
    f.os2 = estaEntre(f.info, {BMP_INFO_OS2, BMP_INFO_OS2_CURTA, BMP_INFO_OS2_LONGA});
    lerCampos(bmp, f);
    f.inicioDaPaleta = fimDasMascaras(f);
    if (!bmp.tem(0, f.inicioDaPaleta)) {
        return std::string("its bit field masks are cut short") + DANIFICADO;
    }
    if (f.comPaleta()) {
        contarCores(f);
    } else {
        lerMascaras(bmp, f);
    }
    return "";
}

}  // namespace

std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &f)
{
    const BytesDoArquivo bmp(dados, tamanho);
    std::string problema = lerFormato(bmp, f);
    if (problema.empty()) {
        problema = verificar(bmp, f);
    }
    if (problema.empty()) {
        f.foraDoLeitor = problemaDeFormaParaABiblioteca(f);
    }
    return problema;
}
