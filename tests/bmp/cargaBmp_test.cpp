// The picture's reading: every valid kind shows, through the same path the game loads its picture by, the picture
// its file holds, computed by the generator rather than by the library; the kinds the library's reader takes pass
// through unchanged; each rewriting step does its part alone; and every bad file is refused with a reason before
// the reader sees it.
#include "cargaBmp.h"
#include "reescritaBmp.h"
#include "verificacaoBmp.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Arquivos.h"
#include "CorpusBmp.h"
#include "PastaTemporaria.h"

namespace fs = std::filesystem;

namespace {

class LeituraBmpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (system_driver == nullptr) {
            install_allegro(SYSTEM_NONE, &errno, atexit);
        }
    }
    void SetUp() override
    {
        set_color_depth(32);
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    }

    std::string gravar(const Bytes &bytes, const std::string &nome = "Objeto1.bmp") const
    {
        std::string arquivo = (pasta / nome).string();
        gravarBytes(arquivo, bytes);
        return arquivo;
    }

    const PastaTemporaria temporaria{"jogo-bmp"};
    const fs::path pasta = temporaria.caminho();
};

bool mesmosPixels(BITMAP *a, BITMAP *b)
{
    if (a->w != b->w || a->h != b->h || bitmap_color_depth(a) != bitmap_color_depth(b)) {
        return false;
    }
    const auto bytesPorLinha =
        static_cast<std::size_t>(a->w) * static_cast<std::size_t>((bitmap_color_depth(a) + 7) / 8);
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(a->line[y], b->line[y], bytesPorLinha) != 0) {
            return false;
        }
    }
    return true;
}

// The library alone loads the file as `nosso` shows it.
void comoABibliotecaSo(BITMAP *nosso, const std::string &arquivo)
{
    BITMAP *daBiblioteca = load_bitmap(arquivo.c_str(), nullptr);
    ASSERT_NE(daBiblioteca, nullptr);
    EXPECT_TRUE(mesmosPixels(nosso, daBiblioteca));
    destroy_bitmap(daBiblioteca);
}

std::string texto(const CorBmp &cor)
{
    return cor.transparente
               ? "transparent"
               : "(" + std::to_string(cor.r) + ", " + std::to_string(cor.g) + ", " + std::to_string(cor.b) + ")";
}

// The first pixel of a 32-bit bitmap that does not show `figura` within `precisao`, or an empty text.
std::string diferenca(BITMAP *imagem, const std::vector<CorBmp> &figura, int largura, int altura, int precisao)
{
    if (imagem->w != largura || imagem->h != altura) {
        return "the picture is " + std::to_string(imagem->w) + " x " + std::to_string(imagem->h);
    }
    for (int y = 0; y < altura; ++y) {
        for (int x = 0; x < largura; ++x) {
            const int c = getpixel(imagem, x, y);
            const CorBmp visto{static_cast<std::uint8_t>(getr32(c)), static_cast<std::uint8_t>(getg32(c)),
                               static_cast<std::uint8_t>(getb32(c)), c == bitmap_mask_color(imagem)};
            const CorBmp &esperado =
                figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(x)];
            const bool igual = esperado.transparente
                                   ? visto.transparente
                                   : !visto.transparente && std::abs(visto.r - esperado.r) <= precisao &&
                                         std::abs(visto.g - esperado.g) <= precisao &&
                                         std::abs(visto.b - esperado.b) <= precisao;
            if (!igual) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + texto(visto) + ", not " +
                       texto(esperado);
            }
        }
    }
    return "";
}

std::string diferenca(BITMAP *imagem, const Bmp &bmp)
{
    return diferenca(imagem, bmp.figura, bmp.largura, bmp.altura, bmp.precisao);
}

std::vector<FiguraBmp> todasAsFiguras()
{
    std::vector<FiguraBmp> todas = figurasDoLeitor();
    const std::vector<FiguraBmp> reescritas = figurasReescritas();
    todas.insert(todas.end(), reescritas.begin(), reescritas.end());
    return todas;
}

Bmp figura(const std::string &nome)
{
    for (const FiguraBmp &f : todasAsFiguras()) {
        if (f.nome == nome) {
            return f.fazer();
        }
    }
    ADD_FAILURE() << "no picture " << nome;
    return {};
}

FormatoBmp formatoDe(const Bytes &bytes)
{
    FormatoBmp f;
    EXPECT_EQ(lerFormatoBmp(bytes.data(), bytes.size(), f), "");
    return f;
}

TEST_F(LeituraBmpTest, EveryValidKindShowsThePictureItsFileHolds)
{
    for (const FiguraBmp &caso : todasAsFiguras()) {
        SCOPED_TRACE(caso.nome);
        const Bmp bmp = caso.fazer();
        std::string problema;
        BITMAP *imagem = carregarBmpDaMemoria(serializar(bmp), problema);
        ASSERT_NE(imagem, nullptr) << "refused: " << problema;
        EXPECT_EQ(diferenca(imagem, bmp), "");
        destroy_bitmap(imagem);
    }
}

TEST_F(LeituraBmpTest, KindsTheReaderTakesPassThroughEveryStepUnchanged)
{
    using Passo = Bytes (*)(Bytes);
    const std::vector<std::pair<const char *, Passo>> passos{{"camposEmRgb32", camposEmRgb32},
                                                             {"doisBitsEmOito", doisBitsEmOito},
                                                             {"deBaixoParaCima", deBaixoParaCima},
                                                             {"cabecalhoDoLeitor", cabecalhoDoLeitor},
                                                             {"reescreverBmp", reescreverBmp}};
    for (const FiguraBmp &caso : figurasDoLeitor()) {
        SCOPED_TRACE(caso.nome);
        const Bytes bytes = serializar(caso.fazer());
        EXPECT_EQ(problemaParaOLeitor(bytes.data(), bytes.size()), "");
        for (const auto &[nome, passo] : passos) {
            EXPECT_TRUE(passo(bytes) == bytes) << nome;
        }
    }
}

TEST_F(LeituraBmpTest, EachRewritingStepAlonePutsWhatItConcernsInTheReadersForm)
{
    struct Caso {
        const char *figura;
        Bytes (*passo)(Bytes);
        bool (*feito)(const FormatoBmp &);
    };
    const auto rgb32 = [](const FormatoBmp &f) { return f.info == 40 && f.bits == 32 && f.compressao == 0; };
    const auto oitoBits = [](const FormatoBmp &f) { return f.bits == 8; };
    const auto deBaixo = [](const FormatoBmp &f) { return !f.deCimaParaBaixo; };
    const auto info40 = [](const FormatoBmp &f) { return f.info == 40; };
    const auto juntos = [](const FormatoBmp &f) {
        return f.inicioDosPixels == f.inicioDaPaleta + static_cast<std::size_t>(f.cores) * f.bytesPorCor;
    };
    const std::vector<Caso> casos{
        {"v124_argb8888_32_13x7", camposEmRgb32, rgb32},
        {"campos_rgb444_16_13x7", camposEmRgb32, rgb32},
        {"cima_v124_alfa8888_13x7", camposEmRgb32, rgb32},
        {"rgb2_13x7", doisBitsEmOito, oitoBits},
        {"cima_rgb2_13x7", doisBitsEmOito, oitoBits},
        {"cima_rgb1_13x7", deBaixoParaCima, deBaixo},
        {"cima_rgb24_13x7", deBaixoParaCima, deBaixo},
        {"cima_campos565_13x7", deBaixoParaCima, deBaixo},
        {"v124_rgb8_13x7", cabecalhoDoLeitor, info40},
        {"v52_campos565_13x7", cabecalhoDoLeitor, info40},
        {"v108_rle8_13x7", cabecalhoDoLeitor, info40},
        {"os2v2_16_rgb4_13x7", cabecalhoDoLeitor, info40},
        {"os2v2_64_rgb24_13x7", cabecalhoDoLeitor, info40},
        {"campos565_tabela_de_cores_13x7", cabecalhoDoLeitor, juntos},
        {"campos888_intervalo_13x7", cabecalhoDoLeitor, juntos},
        {"rgb8_intervalo_2000_13x7", cabecalhoDoLeitor, juntos},
        {"rgb8_paleta_300_13x7", cabecalhoDoLeitor, juntos},
        {"rgb4_paleta_curta_13x7", cabecalhoDoLeitor, juntos},
        {"os2_rgb8_intervalo_13x7", cabecalhoDoLeitor, juntos},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.figura);
        const Bmp bmp = figura(caso.figura);
        const Bytes bytes = serializar(bmp);
        EXPECT_NE(problemaParaOLeitor(bytes.data(), bytes.size()), "");
        const Bytes feito = caso.passo(bytes);
        EXPECT_EQ(problemaNoBmp(feito.data(), feito.size()), "");
        EXPECT_EQ(problemaParaOLeitor(feito.data(), feito.size()), "");
        EXPECT_TRUE(caso.feito(formatoDe(feito)));
        std::string problema;
        BITMAP *imagem = carregarBmpDaMemoria(feito, problema);
        ASSERT_NE(imagem, nullptr) << problema;
        EXPECT_EQ(diferenca(imagem, bmp), "");
        destroy_bitmap(imagem);
    }
}

TEST_F(LeituraBmpTest, AnAlphaUnderHalfIsTransparentAndTheRestOpaque)
{
    const std::vector<unsigned char> alfas{0, 1, 127, 128, 254, 255};
    Bmp bmp = comMascaras(32, static_cast<int>(alfas.size()), 1, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    bmp.info = 124;
    bmp.pixels.clear();
    for (const unsigned char alfa : alfas) {
        bmp.pixels.insert(bmp.pixels.end(), {10, 20, 30, alfa});
    }
    const CorBmp opaco{30, 20, 10, false};
    const CorBmp transparente{0, 0, 0, true};
    const std::vector<CorBmp> esperado{transparente, transparente, transparente, opaco, opaco, opaco};
    std::string problema;
    BITMAP *imagem = carregarBmpDaMemoria(serializar(bmp), problema);
    ASSERT_NE(imagem, nullptr) << problema;
    EXPECT_EQ(diferenca(imagem, esperado, static_cast<int>(alfas.size()), 1, 0), "");
    destroy_bitmap(imagem);
}

TEST_F(LeituraBmpTest, EveryValidFileLoadsAndThoseTheReaderTakesAsTheLibraryAloneLoadsThem)
{
    for (const ArquivoBmp &valido : bmpsValidos()) {
        SCOPED_TRACE(valido.nome);
        const Bytes bytes = valido.gerar();
        const std::string arquivo = gravar(bytes);
        std::string problema;
        BITMAP *nosso = carregarBmp(arquivo.c_str(), problema);
        ASSERT_NE(nosso, nullptr) << "refused: " << problema;
        if (problemaParaOLeitor(bytes.data(), bytes.size()).empty()) {
            comoABibliotecaSo(nosso, arquivo);
        }
        destroy_bitmap(nosso);
    }
}

// At 8 bits a true-colour picture must map to the screen's palette, as the library alone maps it, and a palette
// picture keep its indices; at 16 bits every colour goes through the library's own conversion.
TEST_F(LeituraBmpTest, AtOtherDepthsKindsTheReaderTakesLoadAsTheLibraryAloneLoadsThem)
{
    for (const int profundidade : {8, 16}) {
        set_color_depth(profundidade);
        for (const FiguraBmp &caso : figurasDoLeitor()) {
            SCOPED_TRACE(caso.nome + " at " + std::to_string(profundidade) + " bits");
            const std::string arquivo = gravar(serializar(caso.fazer()));
            std::string problema;
            BITMAP *nosso = carregarBmp(arquivo.c_str(), problema);
            ASSERT_NE(nosso, nullptr) << problema;
            comoABibliotecaSo(nosso, arquivo);
            destroy_bitmap(nosso);
        }
    }
}

TEST_F(LeituraBmpTest, EveryBadFileIsRefusedWithAReasonBeforeTheReaderSeesIt)
{
    for (const ArquivoBmp &ruim : bmpsRuins()) {
        SCOPED_TRACE(ruim.nome);
        const Bytes bytes = ruim.gerar();
        EXPECT_FALSE(problemaNoBmp(bytes.data(), bytes.size()).empty());
        std::string problema;
        const auto inicio = std::chrono::steady_clock::now();
        BITMAP *imagem = carregarBmp(gravar(bytes).c_str(), problema);
        EXPECT_EQ(imagem, nullptr);
        // What is wrong, then what to do instead.
        EXPECT_TRUE(problema.find("save it") != std::string::npos ||
                    problema.find("scale it down") != std::string::npos)
            << problema;
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
        if (imagem != nullptr) {
            destroy_bitmap(imagem);
        }
    }
}

TEST_F(LeituraBmpTest, OnlyARegularFileIsRead)
{
    const fs::path fifo = pasta / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(pasta / "pasta.bmp");
    const std::vector<std::pair<fs::path, std::string>> casos{{fifo, "not a regular file"},
                                                              {pasta / "pasta.bmp", "not a regular file"},
                                                              {pasta / "ausente.bmp", "No such file"}};
    for (const auto &[arquivo, motivo] : casos) {
        std::string problema;
        EXPECT_EQ(carregarBmp(arquivo.c_str(), problema), nullptr);
        EXPECT_NE(problema.find(motivo), std::string::npos) << problema;
    }
}

TEST_F(LeituraBmpTest, TheReasonSaysWhatTheFileIsAndWhatToDo)
{
    const auto comCompressao = [](Bmp bmp, std::uint32_t compressao) {
        bmp.compressao = compressao;
        return bmp;
    };
    const auto os2v2 = [](int bits, std::uint32_t compressao) {
        Bmp bmp = semCompressao(bits, 16, 8, true);
        bmp.info = 64;
        bmp.compressao = compressao;
        return bmp;
    };
    Bmp rleDeCima = rle(8, 16, 6);
    rleDeCima.deCimaParaBaixo = true;
    Bmp bits64 = semCompressao(32, 4, 4);
    bits64.bits = 64;
    Bmp info41 = semCompressao(24, 4, 4);
    info41.infoForcada = 41;
    Bmp sobrepostas = camposDeBits(16, 4, 4);
    sobrepostas.mascaras = {0xF800, 0x0FE0, 0x001F};
    Bmp grande = rle(8, 16, 6);
    grande.largura = 16384;
    grande.altura = 16384;
    const std::vector<std::pair<Bmp, std::vector<std::string>>> casos{
        {comCompressao(semCompressao(24, 4, 4), 4), {"JPEG picture inside a BMP", "save it as an uncompressed BMP"}},
        {comCompressao(semCompressao(24, 4, 4), 5), {"PNG picture inside a BMP", "save it as an uncompressed BMP"}},
        {os2v2(1, 3), {"Huffman 1D", "save it as an uncompressed BMP"}},
        {os2v2(24, 4), {"RLE24", "save it as an uncompressed BMP"}},
        {rleDeCima, {"compressed (RLE8) and stored top-down", "save it uncompressed"}},
        {bits64, {"64 bits per pixel", "save it at 32 bits per pixel"}},
        {info41, {"info header is 41 bytes long"}},
        {sobrepostas, {"bit field masks are not each one run of bits"}},
        {grande, {"16384 x 16384"}},
    };
    for (const auto &[bmp, trechos] : casos) {
        const Bytes bytes = serializar(bmp);
        const std::string problema = problemaNoBmp(bytes.data(), bytes.size());
        for (const std::string &trecho : trechos) {
            EXPECT_NE(problema.find(trecho), std::string::npos) << problema;
        }
    }
}

#ifdef CONVERT
// Runs ImageMagick's convert with these arguments, without a shell; true when it succeeds.
bool converter(std::vector<std::string> argumentos)
{
    argumentos.insert(argumentos.begin(), CONVERT);
    std::vector<char *> argv;
    argv.reserve(argumentos.size() + 1);
    for (std::string &argumento : argumentos) {
        argv.push_back(argumento.data());
    }
    argv.push_back(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        execv(CONVERT, argv.data());
        _exit(127);
    }
    int estado = 0;
    return filho > 0 && waitpid(filho, &estado, 0) == filho && WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// The README's command, `convert PICTURE -type TrueColorAlpha Objeto1.bmp`, for widths that leave each amount of
// row padding: transparent, under-half and over-half alpha, opaque areas and the mask colour, shown as ImageMagick
// itself decodes the source picture.
TEST_F(LeituraBmpTest, TheReadmesImageMagickCommandLoadsForAnyWidth)
{
    for (int largura = 37; largura <= 40; ++largura) {
        SCOPED_TRACE(largura);
        const int terco = largura / 3;
        const std::string ultima = std::to_string(largura - 1);
        const std::string fonte = (pasta / "fonte.png").string();
        const std::string bruto = (pasta / "fonte.rgba").string();
        const std::string bmp = (pasta / "Objeto1.bmp").string();
        ASSERT_TRUE(converter({"-size",
                               std::to_string(largura) + "x9",
                               "xc:none",
                               "-fill",
                               "rgba(10,200,30,0.3)",
                               "-draw",
                               "rectangle 0,0 " + std::to_string(terco - 1) + ",8",
                               "-fill",
                               "rgba(200,10,30,0.7)",
                               "-draw",
                               "rectangle " + std::to_string(terco) + ",0 " + std::to_string(2 * terco - 1) + ",8",
                               "-fill",
                               "#3366CC",
                               "-draw",
                               "rectangle " + std::to_string(2 * terco) + ",0 " + ultima + ",4",
                               "-fill",
                               "#FF00FF",
                               "-draw",
                               "point " + ultima + ",8",
                               fonte}));
        ASSERT_TRUE(converter({fonte, "-depth", "8", "rgba:" + bruto}));
        ASSERT_TRUE(converter({fonte, "-type", "TrueColorAlpha", bmp}));

        std::ifstream arquivo(bruto, std::ios::binary);
        const Bytes rgba{std::istreambuf_iterator<char>(arquivo), {}};
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(largura) * 9 * 4);
        std::vector<CorBmp> esperado;
        for (std::size_t p = 0; p < rgba.size(); p += 4) {
            const bool rosa = rgba[p] == 255 && rgba[p + 1] == 0 && rgba[p + 2] == 255;
            esperado.push_back({rgba[p], rgba[p + 1], rgba[p + 2], rgba[p + 3] < 128 || rosa});
        }
        std::string problema;
        BITMAP *imagem = carregarBmp(bmp.c_str(), problema);
        ASSERT_NE(imagem, nullptr) << problema;
        EXPECT_EQ(diferenca(imagem, esperado, largura, 9, 0), "");
        destroy_bitmap(imagem);
    }
}
#endif

}  // namespace
