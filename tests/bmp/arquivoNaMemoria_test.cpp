// The in-memory packfile as the library's reader uses it: over the first bytes of a longer buffer, so that a byte
// read past the end shows as the next byte rather than as the end.
#include "imagem/arquivoNaMemoria.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

const std::vector<unsigned char> BYTES{10, 20, 30, 40, 50};
constexpr std::size_t TAMANHO = 3;

TEST(ArquivoNaMemoriaTest, EachByteThenTheEnd)
{
    const ArquivoNaMemoria memoria(BYTES.data(), TAMANHO);
    PACKFILE *f = memoria.arquivo();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pack_ungetc(99, f), EOF);
    EXPECT_EQ(pack_getc(f), 10);
    EXPECT_EQ(pack_ungetc(10, f), 10);
    EXPECT_EQ(pack_getc(f), 10);
    EXPECT_EQ(pack_getc(f), 20);
    EXPECT_FALSE(pack_feof(f));
    EXPECT_EQ(pack_getc(f), 30);
    EXPECT_TRUE(pack_feof(f));
    EXPECT_EQ(pack_getc(f), EOF);
    EXPECT_EQ(pack_getc(f), EOF);
}

TEST(ArquivoNaMemoriaTest, ReadsAndSkipsStopAtTheEnd)
{
    const ArquivoNaMemoria memoria(BYTES.data(), TAMANHO);
    PACKFILE *f = memoria.arquivo();
    ASSERT_NE(f, nullptr);
    std::array<unsigned char, 8> lidos{};
    EXPECT_EQ(pack_fread(lidos.data(), 2, f), 2);
    EXPECT_EQ(lidos[1], 20);
    EXPECT_EQ(pack_fread(lidos.data(), 8, f), 1);
    EXPECT_EQ(lidos[0], 30);
    EXPECT_EQ(pack_fread(lidos.data(), 8, f), 0);

    const ArquivoNaMemoria outra(BYTES.data(), TAMANHO);
    PACKFILE *g = outra.arquivo();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(pack_fseek(g, 2), 0);
    EXPECT_EQ(pack_getc(g), 30);
    EXPECT_EQ(pack_fseek(g, 1), -1);
    EXPECT_EQ(pack_getc(g), EOF);
}

TEST(ArquivoNaMemoriaTest, WritesNothing)
{
    std::vector<unsigned char> bytes = BYTES;
    const ArquivoNaMemoria memoria(bytes.data(), TAMANHO);
    PACKFILE *f = memoria.arquivo();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pack_putc(1, f), EOF);
    EXPECT_EQ(pack_fwrite(bytes.data(), 2, f), 0);
    EXPECT_EQ(bytes, BYTES);
}

}  // namespace
