// The picture's safe reading: every valid kind loads exactly as the library alone loads it, and every bad file is
// refused, through the same path the game loads its picture by, before the library's reader sees it.
#include "cargaBmp.h"
#include "verificacaoBmp.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CorpusBmp.h"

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
        std::string modelo = (fs::temp_directory_path() / "jogo-bmp-XXXXXX").string();
        pasta = mkdtemp(modelo.data());
    }
    void TearDown() override { fs::remove_all(pasta); }

    std::string gravar(const Bytes &bytes) const
    {
        std::string arquivo = (pasta / "Objeto1.bmp").string();
        std::ofstream(arquivo, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return arquivo;
    }

    fs::path pasta;
};

bool mesmosPixels(BITMAP *a, BITMAP *b)
{
    if (a->w != b->w || a->h != b->h || bitmap_color_depth(a) != bitmap_color_depth(b)) {
        return false;
    }
    const auto bytesPorLinha = static_cast<std::size_t>(a->w) * 4;
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(a->line[y], b->line[y], bytesPorLinha) != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(LeituraBmpTest, EveryValidKindLoadsAsTheLibraryAloneLoadsIt)
{
    for (const ArquivoBmp &valido : bmpsValidos()) {
        SCOPED_TRACE(valido.nome);
        const Bytes bytes = valido.gerar();
        const std::string arquivo = gravar(bytes);
        std::string problema;
        BITMAP *nosso = carregarBmp(arquivo.c_str(), problema);
        ASSERT_NE(nosso, nullptr) << "refused: " << problema;
        BITMAP *daBiblioteca = load_bitmap(arquivo.c_str(), nullptr);
        ASSERT_NE(daBiblioteca, nullptr);
        EXPECT_TRUE(mesmosPixels(nosso, daBiblioteca));
        destroy_bitmap(daBiblioteca);
        destroy_bitmap(nosso);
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
        EXPECT_FALSE(problema.empty());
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

TEST_F(LeituraBmpTest, TheReasonSaysWhatIsWrong)
{
    const Bytes v5 = [] {
        Bmp bmp = semCompressao(24, 4, 4);
        bmp.infoForcada = 124;
        return serializar(bmp);
    }();
    EXPECT_NE(problemaNoBmp(v5.data(), v5.size()).find("info header is 124 bytes"), std::string::npos);
    const Bytes grande = [] {
        Bmp bmp = rle(8, 16, 6);
        bmp.largura = 16384;
        bmp.altura = 16384;
        return serializar(bmp);
    }();
    EXPECT_NE(problemaNoBmp(grande.data(), grande.size()).find("16384 x 16384"), std::string::npos);
}

}  // namespace
