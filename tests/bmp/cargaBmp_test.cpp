// The picture's reading: every valid kind shows, through the same path the game loads its picture by, the picture
// its file holds, computed by the generator rather than by the library; the kinds the library's reader takes pass
// through unchanged; each rewriting step does its part alone; and every bad file is refused with a reason before
// the reader sees it.
#include "imagem/cargaBmp.h"
#include "imagem/formatoBmp.h"
#include "imagem/leitura.h"
#include "imagem/reescritaBmp.h"
#include "imagem/verificacaoBmp.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "Arquivos.h"
#include "CorpusBmp.h"
#include "PastaTemporaria.h"

namespace fs = std::filesystem;

// Parameters show by their names.
void PrintTo(const FiguraBmp &figura, std::ostream *saida)
{
    *saida << figura.nome;
}
// Both overloads stand outside the unnamed namespace because GoogleTest finds a PrintTo through
// the namespace of its argument's type, which is the global one here. If one is not found, a
// failure shows the raw bytes of the struct instead of its name.
void PrintTo(const ArquivoBmp &arquivo, std::ostream *saida)
{
    *saida << arquivo.nome;
}

namespace {

// Base of the fixtures below. Allegro keeps its colour depth and conversion mode in global state,
// so a test may change the depth freely and the next one starts again from SetUp's values.
class LeituraBmpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This runs once for each suite built on the fixture, all in one process, so the guard
        // keeps Allegro from being installed a second time. SYSTEM_NONE lets memory bitmaps work
        // without a display.
        if (system_driver == nullptr) {
            install_allegro(SYSTEM_NONE, &errno, atexit);
        }
    }
    void SetUp() override
    {
        // diferenca() takes pixels apart with getr32() and its kin, which hold for 32-bit bitmaps
        // alone, so the depth an earlier test left behind must not remain.
        set_color_depth(32);
        // With the total conversion a loaded picture takes the current depth whatever the file's
        // own. KEEP_TRANS keeps pixels of the source's mask colour equal to the mask colour of the
        // new depth.
        set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    }

    // With the default name a second call in the same test overwrites the first file.
    std::string gravar(const Bytes &bytes, const std::string &nome = "Objeto1.bmp") const
    {
        std::string arquivo = (pasta / nome).string();
        gravarBytes(arquivo, bytes);
        return arquivo;
    }

    const PastaTemporaria temporaria{"jogo-bmp"};
    // Initialised from `temporaria`, so it must stay declared after it: members are built in the
    // order of their declaration.
    const fs::path pasta = temporaria.caminho();
};

// Exact equality, with no tolerance. Size and depth are compared first, so the row comparison
// below reads the same number of bytes from both bitmaps.
bool mesmosPixels(BITMAP *a, BITMAP *b)
{
    if (a->w != b->w || a->h != b->h || bitmap_color_depth(a) != bitmap_color_depth(b)) {
        return false;
    }
    // The depth is rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2 bytes a pixel, 24 give
    // 3 and 32 give 4.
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
    // A fatal assertion leaves this helper but not its caller, so the caller still goes on to
    // destroy `nosso`, which stays its own.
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

// Whether a pixel seen as `visto` shows `esperado`. An opaque pixel of the mask colour may show as the nearest
// colour apart from it, one step away in one channel.
bool mostra(const CorBmp &visto, const CorBmp &esperado, int precisao)
{
    // Colours are not compared when either pixel is transparent: the expected one may hold (0, 0,
    // 0) while the bitmap shows the mask colour, (255, 0, 255), and the two still agree.
    if (esperado.transparente || visto.transparente) {
        return esperado.transparente == visto.transparente;
    }
    const bool rosa = esperado.r == 255 && esperado.g == 0 && esperado.b == 255;
    // With a precision of 0, an opaque (255, 0, 255) may thus be seen as (255, 1, 255), while an
    // opaque (30, 20, 10) must match exactly. A larger precision is kept as it is.
    const int folga = rosa ? std::max(precisao, 1) : precisao;
    // The 8-bit channels are promoted to int before the subtraction, so a difference can be
    // negative and std::abs sees its true size.
    return std::abs(visto.r - esperado.r) <= folga && std::abs(visto.g - esperado.g) <= folga &&
           std::abs(visto.b - esperado.b) <= folga;
}

// The first pixel of a 32-bit bitmap that does not show `figura` within `precisao`, or an empty text.
std::string diferenca(BITMAP *imagem, const std::vector<CorBmp> &figura, int largura, int altura, int precisao)
{
    // Checked before the pixels, so that getpixel() is not asked for points outside the bitmap.
    // `figura` must hold largura * altura entries, since its own size is not checked.
    if (imagem->w != largura || imagem->h != altura) {
        return "the picture is " + std::to_string(imagem->w) + " x " + std::to_string(imagem->h);
    }
    for (int y = 0; y < altura; ++y) {
        for (int x = 0; x < largura; ++x) {
            const int c = getpixel(imagem, x, y);
            const CorBmp visto{static_cast<std::uint8_t>(getr32(c)), static_cast<std::uint8_t>(getg32(c)),
                               static_cast<std::uint8_t>(getb32(c)), c == bitmap_mask_color(imagem)};
            // Rows follow one another from the top: in a picture 13 wide, the pixel (2, 1) is
            // entry 1 * 13 + 2 = 15.
            const CorBmp &esperado =
                figura[static_cast<std::size_t>(y) * static_cast<std::size_t>(largura) + static_cast<std::size_t>(x)];
            if (!mostra(visto, esperado, precisao)) {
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

// Loads the bytes through the game's path and compares the bitmap with the picture the generator says they hold.
std::string comoAFiguraDiz(const Bytes &bytes, const Bmp &bmp)
{
    std::string problema;
    BITMAP *imagem = carregarBmpDaMemoria(bytes, problema);
    if (imagem == nullptr) {
        return "refused: " + problema;
    }
    // The text is complete before the bitmap is destroyed. It is empty when the picture matches,
    // so callers compare the result with "" and a failure prints the first wrong pixel or the
    // reason for refusal.
    std::string diferente = diferenca(imagem, bmp);
    destroy_bitmap(imagem);
    return diferente;
}

// Two files load through the game's path as the same pixels, at the current depth.
void mostramOMesmo(const Bmp &um, const Bmp &outro)
{
    std::string problema;
    BITMAP *a = carregarBmpDaMemoria(serializar(um), problema);
    ASSERT_NE(a, nullptr) << problema;
    BITMAP *b = carregarBmpDaMemoria(serializar(outro), problema);
    EXPECT_NE(b, nullptr) << problema;
    EXPECT_TRUE(b != nullptr && mesmosPixels(a, b));
    destroy_bitmap(a);
    if (b != nullptr) {
        destroy_bitmap(b);
    }
}

std::vector<FiguraBmp> todasAsFiguras()
{
    std::vector<FiguraBmp> todas = figurasDoLeitor();
    const std::vector<FiguraBmp> reescritas = figurasReescritas();
    todas.insert(todas.end(), reescritas.begin(), reescritas.end());
    return todas;
}

// Looks through both lists of the corpus by exact name. An unknown name marks the test as failed
// and gives an empty Bmp, so the caller runs on and may report further failures that follow from
// this one.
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

// The check alone, its layout set aside.
std::string problemaNosBytes(const Bytes &bytes)
{
    FormatoBmp f;
    return problemaNoBmp(bytes.data(), bytes.size(), f);
}

// The check, then the reader's form: what keeps the library's reader from decoding these bytes safely and exactly
// as they stand, or an empty text.
std::string problemaParaOLeitor(const Bytes &bytes, FormatoBmp &f)
{
    const std::string problema = problemaNoBmp(bytes.data(), bytes.size(), f);
    return problema.empty() ? f.foraDoLeitor : problema;
}

std::string problemaParaOLeitor(const Bytes &bytes)
{
    FormatoBmp f;
    return problemaParaOLeitor(bytes, f);
}

FormatoBmp formatoDe(const Bytes &bytes)
{
    FormatoBmp f;
    // The check also fills `f`, which is what the callers want. A refused file fails the test
    // without stopping it, and `f` is returned all the same.
    EXPECT_EQ(problemaNoBmp(bytes.data(), bytes.size(), f), "");
    return f;
}

// A test name from a corpus name: letters, digits and underscores only.
std::string nomeDeTeste(std::string nome)
{
    // GoogleTest accepts no other characters in a parameter's name and wants the names in one
    // suite to differ, so two corpus names must not differ just in characters replaced here. The
    // cast matters because isalnum() is undefined for negative values.
    std::replace_if(
        nome.begin(), nome.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return nome;
}

// Serves any parameter type with a `nome` member, which is how one function names the cases of
// FiguraBmp, ArquivoBmp and Reescrita.
template <typename T> std::string nomeDoCaso(const ::testing::TestParamInfo<T> &caso)
{
    return nomeDeTeste(caso.param.nome);
}

class FiguraBmpTest : public LeituraBmpTest, public ::testing::WithParamInterface<FiguraBmp> {};
// A suite of its own, since a TEST_P runs for the parameters given to its own suite: the tests on
// the reader's kinds must not run on the kinds that need rewriting. The tests of the base fixture
// are not inherited.
class FiguraDoLeitorTest : public FiguraBmpTest {};
class ArquivoValidoTest : public LeituraBmpTest, public ::testing::WithParamInterface<ArquivoBmp> {};
class ArquivoRuimTest : public ArquivoValidoTest {};

TEST_P(FiguraBmpTest, ShowsThePictureItsFileHolds)
{
    // Kept in a variable because it serves twice: its parts make the file, and its `figura` says
    // what that file must show.
    const Bmp bmp = GetParam().fazer();
    EXPECT_EQ(comoAFiguraDiz(serializar(bmp), bmp), "");
}

INSTANTIATE_TEST_SUITE_P(Todas, FiguraBmpTest, ::testing::ValuesIn(todasAsFiguras()), nomeDoCaso<FiguraBmp>);

TEST_P(FiguraDoLeitorTest, PassesThroughTheRewritingUnchanged)
{
    const Bytes bytes = serializar(GetParam().fazer());
    FormatoBmp f;
    EXPECT_EQ(problemaParaOLeitor(bytes, f), "");
    EXPECT_TRUE(reescreverBmp(bytes, f) == bytes);
}

// At 8 bits a true-colour picture must map to the screen's palette, as the library alone maps it, and a palette
// picture keep its indices; at 16 bits every colour goes through the library's own conversion.
TEST_P(FiguraDoLeitorTest, LoadsAtEveryDepthAsTheLibraryAloneLoadsIt)
{
    const std::string arquivo = gravar(serializar(GetParam().fazer()));
    for (const int profundidade : {32, 16, 8}) {
        SCOPED_TRACE(std::to_string(profundidade) + " bits");
        // Set before both loads, since the game's path and the library alone must convert to the
        // same depth for their pixels to be comparable byte by byte.
        set_color_depth(profundidade);
        std::string problema;
        BITMAP *nosso = carregarBmp(arquivo.c_str(), problema);
        ASSERT_NE(nosso, nullptr) << problema;
        comoABibliotecaSo(nosso, arquivo);
        destroy_bitmap(nosso);
    }
}

INSTANTIATE_TEST_SUITE_P(DoLeitor, FiguraDoLeitorTest, ::testing::ValuesIn(figurasDoLeitor()), nomeDoCaso<FiguraBmp>);

// Each rewritten kind comes out in the reader's form, with what made it need rewriting put right.
struct Reescrita {
    std::string nome;
    // Judges the format read back from the rewritten file, so it can tell whether the property
    // that called for rewriting has gone.
    bool (*feito)(const FormatoBmp &);
};

void PrintTo(const Reescrita &reescrita, std::ostream *saida)
{
    *saida << reescrita.nome;
}

class ReescritaTest : public LeituraBmpTest, public ::testing::WithParamInterface<Reescrita> {};

TEST_P(ReescritaTest, PutsTheFileInTheReadersFormShowingTheSamePicture)
{
    const Bmp bmp = figura(GetParam().nome);
    const Bytes bytes = serializar(bmp);
    FormatoBmp f;
    EXPECT_EQ(problemaNoBmp(bytes.data(), bytes.size(), f), "");
    EXPECT_NE(f.foraDoLeitor, "");
    const Bytes feito = reescreverBmp(bytes, f);
    EXPECT_EQ(problemaParaOLeitor(feito), "");
    EXPECT_TRUE(GetParam().feito(formatoDe(feito)));
    EXPECT_EQ(comoAFiguraDiz(feito, bmp), "");
}

bool rgb32(const FormatoBmp &f)
{
    return f.info == BMP_INFO_WINDOWS && f.bits == 32 && f.compressao == BMP_SEM_COMPRESSAO;
}
bool rgb24(const FormatoBmp &f)
{
    return f.info == BMP_INFO_WINDOWS && f.bits == 24 && f.compressao == BMP_SEM_COMPRESSAO;
}
// For 2-bit pictures, whose pixels are widened to 8-bit indices.
bool oitoBits(const FormatoBmp &f)
{
    return f.bits == 8;
}
bool deBaixo(const FormatoBmp &f)
{
    return !f.deCimaParaBaixo;
}
bool info40(const FormatoBmp &f)
{
    return f.info == BMP_INFO_WINDOWS;
}
// No gap and no overlap between palette and pixels: a palette of 256 colours of 4 bytes starting
// at 54 puts the pixels at 54 + 1024 = 1078. With no colours, the pixels must start at
// inicioDaPaleta itself.
bool juntos(const FormatoBmp &f)
{
    return f.inicioDosPixels == f.inicioDaPaleta + static_cast<std::size_t>(f.cores) * f.bytesPorCor;
}

INSTANTIATE_TEST_SUITE_P(
    Reescritas, ReescritaTest,
    ::testing::Values(
        Reescrita{"v124_argb8888_32_13x7", rgb32}, Reescrita{"campos_rgb444_16_13x7", rgb32},
        Reescrita{"rgb16_13x7", rgb32}, Reescrita{"campos565_13x7", rgb32}, Reescrita{"cima_v124_alfa8888_13x7", rgb32},
        Reescrita{"alfa6_argb8888_13x7", rgb32}, Reescrita{"alfa6_argb4444_16_13x7", rgb32},
        Reescrita{"rgb64_13x7", rgb32}, Reescrita{"cima_rgb64_13x7", rgb32}, Reescrita{"os2v2_rle24_13x7", rgb24},
        Reescrita{"rgb2_13x7", oitoBits}, Reescrita{"cima_rgb2_13x7", oitoBits}, Reescrita{"cima_rgb1_13x7", deBaixo},
        Reescrita{"cima_rgb24_13x7", deBaixo}, Reescrita{"cima_campos565_13x7", deBaixo},
        Reescrita{"v124_rgb8_13x7", info40}, Reescrita{"v52_campos565_13x7", info40},
        Reescrita{"v108_rle8_13x7", info40}, Reescrita{"os2v2_16_rgb4_13x7", info40},
        Reescrita{"os2v2_64_rgb24_13x7", info40}, Reescrita{"v124_rgb4_entrada_cortada_13x7", juntos},
        Reescrita{"campos565_tabela_de_cores_13x7", juntos}, Reescrita{"campos888_intervalo_13x7", juntos},
        Reescrita{"rgb8_intervalo_2000_13x7", juntos}, Reescrita{"rgb8_paleta_300_13x7", juntos},
        Reescrita{"rgb4_paleta_curta_13x7", juntos}, Reescrita{"rgb8_paleta_curta_intervalo_13x7", juntos},
        Reescrita{"os2_rgb8_intervalo_13x7", juntos}),
    nomeDoCaso<Reescrita>);

// Where no pixel grows, the rewriting is made over the file's own bytes, so that the picture is never held twice;
// where pixels grow, or the new header is longer than the old, into a buffer of its own.
TEST_F(LeituraBmpTest, RewritesOverTheFilesOwnBytesWhereTheNewFormFitsInThem)
{
    const std::vector<std::pair<std::string, bool>> casos{
        {"v124_argb8888_32_13x7", true}, {"cima_rgb64_13x7", true},    {"cima_rgb24_13x7", true},
        {"v108_rle8_13x7", true},        {"rgb2_13x7", false},         {"campos_rgb444_16_13x7", false},
        {"os2v2_rle24_13x7", false},     {"os2v2_16_rgb4_13x7", false}};
    for (const auto &[nome, sobreOArquivo] : casos) {
        SCOPED_TRACE(nome);
        Bytes bytes = serializar(figura(nome));
        FormatoBmp f;
        ASSERT_EQ(problemaNoBmp(bytes.data(), bytes.size(), f), "");
        const unsigned char *arquivo = bytes.data();
        const Bytes feito = reescreverBmp(std::move(bytes), f);
        EXPECT_EQ(feito.data() == arquivo, sobreOArquivo);
    }
}

TEST_F(LeituraBmpTest, AnAlphaUnderHalfIsTransparentAndTheRestOpaqueTheMaskColourToo)
{
    // Alpha and expected pixel, on both sides of the limit: 127 is transparent and 128 opaque. The
    // first six pixels are stored as (30, 20, 10) and the last three in the mask colour.
    const std::vector<std::pair<unsigned char, CorBmp>> pixels{
        {0, {0, 0, 0, true}},       {1, {0, 0, 0, true}},        {127, {0, 0, 0, true}},
        {128, {30, 20, 10, false}}, {254, {30, 20, 10, false}},  {255, {30, 20, 10, false}},
        {0, {0, 0, 0, true}},       {128, {255, 0, 255, false}}, {255, {255, 0, 255, false}}};
    Bmp bmp = comMascaras(32, static_cast<int>(pixels.size()), 1, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    // The alpha mask is written just in headers of 56 bytes or more, so with the usual 40 the file
    // would carry no alpha.
    bmp.info = 124;
    // The generator's pixels give way to the ones built below, so bmp.figura no longer describes
    // the file and `esperado` is used in its place. One row of 9 pixels of 4 bytes needs no
    // padding.
    bmp.pixels.clear();
    std::vector<CorBmp> esperado;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const bool rosa = i >= 6;
        // Little-endian order under these masks: blue, green, red, alpha. The bytes 10, 20, 30
        // therefore read as red 30, green 20, blue 10.
        bmp.pixels.insert(bmp.pixels.end(),
                          {static_cast<unsigned char>(rosa ? 255 : 10), static_cast<unsigned char>(rosa ? 0 : 20),
                           static_cast<unsigned char>(rosa ? 255 : 30), pixels[i].first});
        esperado.push_back(pixels[i].second);
    }
    std::string problema;
    BITMAP *imagem = carregarBmpDaMemoria(serializar(bmp), problema);
    ASSERT_NE(imagem, nullptr) << problema;
    EXPECT_EQ(diferenca(imagem, esperado, static_cast<int>(pixels.size()), 1, 0), "");
    destroy_bitmap(imagem);
}

// At every true-colour depth an opaque pixel of the mask colour in a picture with alpha stays apart from the mask
// colour: (255, 1, 255) at 24 and 32 bits, one step of the depth away from it at 15 and 16. One of a picture
// without alpha is the mask colour.
TEST_F(LeituraBmpTest, AnOpaqueMaskColourPixelStaysOpaqueAtEveryDepth)
{
    for (const int profundidade : {15, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(profundidade) + " bits");
        set_color_depth(profundidade);
        for (const char *nome :
             {"v124_argb8888_rosa_13x7", "campos_rgb444_rosa_13x7", "rgb64_13x7", "rgb64_alfa_negativo_13x7"}) {
            SCOPED_TRACE(nome);
            const Bmp bmp = figura(nome);
            std::string problema;
            BITMAP *imagem = carregarBmpDaMemoria(serializar(bmp), problema);
            ASSERT_NE(imagem, nullptr) << problema;
            const int mascara = bitmap_mask_color(imagem);
            const int passo = profundidade == 15 ? 8 : profundidade == 16 ? 4 : 1;
            for (std::size_t i = 0; i < bmp.figura.size(); ++i) {
                const CorBmp &esperado = bmp.figura[i];
                const int x = static_cast<int>(i) % bmp.largura;
                const int y = static_cast<int>(i) / bmp.largura;
                const int c = getpixel(imagem, x, y);
                const bool rosa = esperado.r == 255 && esperado.g == 0 && esperado.b == 255;
                if (!rosa) {
                    continue;
                }
                EXPECT_EQ(c == mascara, esperado.transparente) << x << ", " << y;
                if (!esperado.transparente) {
                    const int r = getr_depth(profundidade, c);
                    const int g = getg_depth(profundidade, c);
                    const int b = getb_depth(profundidade, c);
                    EXPECT_LE(255 - r + g + 255 - b, passo) << x << ", " << y << ": " << r << " " << g << " " << b;
                    EXPECT_TRUE(profundidade < 24 || (r == 255 && g == 1 && b == 255)) << r << " " << g << " " << b;
                }
            }
            destroy_bitmap(imagem);
        }
    }
}

// One pixel value, one colour: 16-bit words in the layouts the reader has code for show at every depth as the same
// words in bit fields with alpha (compression 6), whose alpha mask is empty.
TEST_F(LeituraBmpTest, SixteenBitPixelsShowTheSameWhateverTheLayout)
{
    for (const int profundidade : {15, 16, 24, 32}) {
        for (const char *nome : {"rgb16_13x7", "campos555_13x7", "campos565_13x7"}) {
            SCOPED_TRACE(std::string(nome) + " at " + std::to_string(profundidade) + " bits");
            set_color_depth(profundidade);
            const Bmp padrao = figura(nome);
            Bmp outro = padrao;
            outro.compressao = BMP_CAMPOS_COM_ALFA;
            if (outro.mascaras.empty()) {
                outro.mascaras = {0x7C00, 0x03E0, 0x001F};
            }
            mostramOMesmo(padrao, outro);
        }
    }
}

// One layout, one picture: a palette entry cut by the pixels' start shows the same in a 40-byte header, which the
// reader takes as it stands, and in a 124-byte one, which is rewritten.
TEST_F(LeituraBmpTest, AnEntryCutByThePixelsStartShowsTheSameWhateverTheHeader)
{
    const Bmp curto = figura("rgb4_entrada_cortada_13x7");
    mostramOMesmo(curto, figura("v124_rgb4_entrada_cortada_13x7"));
    EXPECT_EQ(comoAFiguraDiz(serializar(curto), curto), "");
}

// The palette rule where the header states no palette: an entry that keeps its three colour bytes before the
// pixels counts, one that loses a colour byte to them does not, and its pixels are black. So in every header, taken
// as it stands or rewritten.
TEST_F(LeituraBmpTest, AnEntryThatLosesAColourByteToThePixelsIsNoEntry)
{
    const auto v124 = [](Bmp bmp) {
        bmp.info = 124;
        return bmp;
    };
    const auto os2v2 = [](Bmp bmp) {
        bmp.info = 64;
        return bmp;
    };
    const std::vector<std::pair<std::string, Bmp>> casos{
        {"40 bytes, two left", comEntradaCortada(semCompressao(4, 13, 7), 2)},
        {"40 bytes, one left", comEntradaCortada(semCompressao(8, 13, 7), 3)},
        {"124 bytes, two left", comEntradaCortada(v124(semCompressao(4, 13, 7)), 2)},
        {"124 bytes, one left", comEntradaCortada(v124(semCompressao(8, 13, 7)), 3)},
        {"OS/2 1.x, two left", comEntradaCortada(semCompressao(4, 13, 7, true), 1)},
        {"OS/2 1.x, one left", comEntradaCortada(semCompressao(8, 13, 7, true), 2)},
        {"OS/2 2.x, two left", comEntradaCortada(os2v2(semCompressao(8, 13, 7, true)), 2)}};
    for (const auto &[nome, bmp] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(comoAFiguraDiz(serializar(bmp), bmp), "");
    }
}

// An 8-bit picture whose pixels index past its 5 colours, with nothing between the palette and the pixels (taken
// as it stands) or with a gap (rewritten): black, at each depth.
TEST_F(LeituraBmpTest, PixelsPastAShortEightBitPaletteAreBlack)
{
    // The second gap fills the room of the missing entries: 5 colours and 251 more make the 256 of
    // a full palette, so the pixels start 1024 bytes after the palette does.
    for (const std::uint32_t intervalo : {0U, 251U * 4}) {
        const Bmp bmp = comPaletaCurta(semCompressao(8, 13, 7), intervalo);
        for (const int profundidade : {32, 16}) {
            SCOPED_TRACE(std::to_string(intervalo) + " bytes between, at " + std::to_string(profundidade));
            set_color_depth(profundidade);
            std::string problema;
            BITMAP *imagem = carregarBmpDaMemoria(serializar(bmp), problema);
            ASSERT_NE(imagem, nullptr) << problema;
            for (std::size_t i = 0; i < bmp.figura.size(); ++i) {
                const int c = getpixel(imagem, static_cast<int>(i) % bmp.largura, static_cast<int>(i) / bmp.largura);
                const bool preto = getr_depth(profundidade, c) == 0 && getg_depth(profundidade, c) == 0 &&
                                   getb_depth(profundidade, c) == 0;
                // Taken from the colour alone, so a black entry inside the palette counts as well
                // as an index past its end. Testing for black and nothing else keeps the rounding
                // of colours at 16 bits out of the comparison.
                const bool esperadoPreto =
                    !bmp.figura[i].transparente && bmp.figura[i].r == 0 && bmp.figura[i].g == 0 && bmp.figura[i].b == 0;
                EXPECT_EQ(preto, esperadoPreto) << i;
            }
            destroy_bitmap(imagem);
        }
    }
}

TEST_P(ArquivoValidoTest, LoadsAndAsTheLibraryAloneWhereTheReaderTakesIt)
{
    const Bytes bytes = GetParam().gerar();
    const std::string arquivo = gravar(bytes);
    std::string problema;
    BITMAP *nosso = carregarBmp(arquivo.c_str(), problema);
    ASSERT_NE(nosso, nullptr) << "refused: " << problema;
    if (problemaParaOLeitor(bytes).empty()) {
        comoABibliotecaSo(nosso, arquivo);
    }
    destroy_bitmap(nosso);
}

INSTANTIATE_TEST_SUITE_P(Validos, ArquivoValidoTest, ::testing::ValuesIn(bmpsValidos()), nomeDoCaso<ArquivoBmp>);

TEST_P(ArquivoRuimTest, IsRefusedWithAReasonBeforeTheReaderSeesIt)
{
    const Bytes bytes = GetParam().gerar();
    EXPECT_FALSE(problemaNosBytes(bytes).empty());
    std::string problema;
    const auto inicio = std::chrono::steady_clock::now();
    BITMAP *imagem = carregarBmp(gravar(bytes).c_str(), problema);
    EXPECT_EQ(imagem, nullptr);
    // What is wrong, then what to do instead.
    EXPECT_TRUE(problema.find("save it") != std::string::npos || problema.find("scale it down") != std::string::npos)
        << problema;
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(1));
    if (imagem != nullptr) {
        destroy_bitmap(imagem);
    }
}

INSTANTIATE_TEST_SUITE_P(Ruins, ArquivoRuimTest, ::testing::ValuesIn(bmpsRuins()), nomeDoCaso<ArquivoBmp>);

// A picture whose file fits in the memory left but whose pixels do not, under a limit on address space: the
// reader's failure is named as memory, in these words. The file holds 16384 x 2048 pixels of 8 bits, 32 MiB, which
// take 128 MiB at the 32 bits the test converts to; the limit leaves 80 MiB.
TEST_F(LeituraBmpTest, APictureWhosePixelsDoNotFitInTheMemoryLeftSaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit can be set here";
#endif
    const std::string arquivo = gravar(serializar(semCompressao(8, 16384, 2048)));
    const auto carregarSemMemoria = [&arquivo] {
        unsigned long long paginas = 0;
        std::ifstream("/proc/self/statm") >> paginas;
        const rlim_t emUso = paginas * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limite{emUso + (80U << 20U), RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limite);
        std::string problema;
        BITMAP *imagem = carregarBmp(arquivo.c_str(), problema);
        std::fputs(problema.c_str(), stderr);
        std::_Exit(imagem == nullptr ? 0 : 1);
    };
    EXPECT_EXIT(carregarSemMemoria(), ::testing::ExitedWithCode(0), "^there is not enough memory to decode it$");
}

// The file-size bound: a valid picture padded to exactly the bound loads, one byte more is not read.
TEST_F(LeituraBmpTest, AFileOfTheSizeBoundLoadsAndOneByteMoreIsRefused)
{
    const std::string arquivo = gravar(serializar(semCompressao(24, 4, 4)));
    // Growing a file this way fills it with zeros after the pixels, so the picture's own bytes
    // stay as they were and just the file's length is put to the test.
    fs::resize_file(arquivo, static_cast<std::uintmax_t>(BYTES_MAXIMOS));
    std::string problema;
    BITMAP *imagem = carregarBmp(arquivo.c_str(), problema);
    EXPECT_NE(imagem, nullptr) << problema;
    if (imagem != nullptr) {
        destroy_bitmap(imagem);
    }
    fs::resize_file(arquivo, static_cast<std::uintmax_t>(BYTES_MAXIMOS) + 1);
    EXPECT_EQ(carregarBmp(arquivo.c_str(), problema), nullptr);
    EXPECT_NE(problema.find("larger than 256 MiB"), std::string::npos) << problema;
}

TEST_F(LeituraBmpTest, OnlyARegularFileIsRead)
{
    const fs::path fifo = pasta / "fifo.bmp";
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here: a loader that opened it that way would hang this test rather than fail it.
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
    Bmp rle24DeCima = rle24(16, 6);
    rle24DeCima.deCimaParaBaixo = true;
    Bmp camposEm64 = bits64(4, 4);
    camposEm64.compressao = BMP_CAMPOS_DE_BITS;
    Bmp alfaEm24 = semCompressao(24, 4, 4);
    alfaEm24.compressao = BMP_CAMPOS_COM_ALFA;
    Bmp info41 = semCompressao(24, 4, 4);
    info41.infoForcada = 41;
    Bmp sobrepostas = camposDeBits(16, 4, 4);
    sobrepostas.mascaras = {0xF800, 0x0FE0, 0x001F};
    Bytes planos = serializar(semCompressao(24, 4, 4));
    planos.at(BMP_PLANOS) = 3;
    Bmp grande = rle(8, 16, 6);
    grande.largura = 16384;
    grande.altura = 16384;
    const std::vector<std::pair<Bmp, std::vector<std::string>>> casos{
        {comCompressao(semCompressao(24, 4, 4), 4), {"JPEG picture inside a BMP", "save it as an uncompressed BMP"}},
        {comCompressao(semCompressao(24, 4, 4), 5), {"PNG picture inside a BMP", "save it as an uncompressed BMP"}},
        {os2v2(1, 3), {"Huffman 1D", "save it as an uncompressed BMP"}},
        {rleDeCima, {"compressed (RLE8) and stored top-down", "save it uncompressed"}},
        {rle24DeCima, {"compressed (RLE24) and stored top-down", "save it uncompressed"}},
        {os2v2(8, 4), {"8 bits per pixel with compression RLE24 is not a kind of BMP that is read"}},
        {camposEm64, {"64 bits per pixel with compression bit fields is not a kind"}},
        {alfaEm24, {"24 bits per pixel with compression bit fields with alpha is not a kind"}},
        {info41, {"info header is 41 bytes long"}},
        {sobrepostas, {"bit field masks are not each one run of bits"}},
        {grande, {"16384 x 16384"}},
    };
    std::vector<std::pair<Bytes, std::vector<std::string>>> arquivos{
        {planos, {"it has 3 colour planes, and the format allows only 1", "save it again"}}};
    for (const auto &[bmp, trechos] : casos) {
        arquivos.emplace_back(serializar(bmp), trechos);
    }
    for (const auto &[bytes, trechos] : arquivos) {
        const std::string problema = problemaNosBytes(bytes);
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
// row padding: transparent, under-half and over-half alpha, opaque areas and an opaque pixel of the mask colour,
// shown as ImageMagick itself decodes the source picture.
TEST_F(LeituraBmpTest, TheReadmesImageMagickCommandLoadsForAnyWidth)
{
    // At 3 bytes a pixel, the rows take 111, 114, 117 and 120 bytes, which need 1, 2, 3 and 0
    // bytes of padding to reach a multiple of 4.
    for (int largura = 37; largura <= 40; ++largura) {
        SCOPED_TRACE(largura);
        // Splits the width into three bands: for 37 they are columns 0 to 11, 12 to 23 and 24 to
        // 36. The last is opaque in rows 0 to 4 and left transparent below, apart from the
        // mask-coloured point in the corner.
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
        // Four bytes for each pixel of the 9 rows, 1332 for a width of 37. The loop below reads
        // four at a time and relies on this.
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(largura) * 9 * 4);
        std::vector<CorBmp> esperado;
        for (std::size_t p = 0; p < rgba.size(); p += 4) {
            // The same limit as for the loaded picture: an alpha of 0.3 is about 77 of 255 and
            // counts as transparent, 0.7 is about 179 and counts as opaque.
            esperado.push_back({rgba[p], rgba[p + 1], rgba[p + 2], rgba[p + 3] < 128});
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
