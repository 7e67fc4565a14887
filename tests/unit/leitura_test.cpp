// Reading a file's bytes: what stands in the file's place is named, only a regular file of sane size is read, and
// no descriptor is left open whatever happens.
#include "imagem/leitura.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "PastaTemporaria.h"
#include "envoltorios.h"

namespace fs = std::filesystem;

namespace {

// The process's open descriptors, the one that lists them included.
long descritoresAbertos()
{
    // The listing's own descriptor adds one to every count alike, so two counts can be compared as
    // they are.
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// A Unix socket's node at the path; it stays there once the socket is closed.
fs::path tomadaEm(const fs::path &arquivo)
{
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    arquivo.string().copy(endereco.sun_path, sizeof endereco.sun_path - 1);
    const int tomada = socket(AF_UNIX, SOCK_STREAM, 0);
    const auto *generico = reinterpret_cast<const sockaddr *>(&endereco);  // NOLINT(*-reinterpret-cast)
    const bool feita = bind(tomada, generico, sizeof endereco) == 0;
    close(tomada);
    if (!feita) {
        throw std::runtime_error("cannot make a socket at " + arquivo.string());
    }
    return arquivo;
}

struct CasoDeLeitura {
    const char *nome;
    // Makes what stands at the path, or returns another path to read instead.
    std::function<fs::path(const fs::path &)> preparar;
    // The whole reason, or empty when the file must be read.
    const char *motivo;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const CasoDeLeitura &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class LeituraTest : public ::testing::TestWithParam<CasoDeLeitura> {};

TEST_P(LeituraTest, SaysWhatStandsInTheFilesPlaceAndLeavesNoDescriptorOpen)
{
    const PastaTemporaria pasta("jogo-leitura");
    const fs::path arquivo = GetParam().preparar(pasta.caminho() / "arquivo.bmp");
    const long antes = descritoresAbertos();
    std::vector<unsigned char> dados;
    std::string problema;
    const bool lido = lerArquivo(arquivo.c_str(), dados, problema);
    EXPECT_EQ(descritoresAbertos(), antes) << "a descriptor was left open";
    const std::string motivo = GetParam().motivo;
    if (motivo.empty()) {
        EXPECT_TRUE(lido) << problema;
        EXPECT_EQ(std::string(dados.begin(), dados.end()), "BM\r\n\x1a");
    } else {
        EXPECT_FALSE(lido);
        EXPECT_EQ(problema, motivo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, LeituraTest,
    ::testing::Values(CasoDeLeitura{"regular",
                                    [](const fs::path &arquivo) {
                                        std::ofstream(arquivo, std::ios::binary) << "BM\r\n\x1a";
                                        return arquivo;
                                    },
                                    ""},
                      CasoDeLeitura{"ausente", [](const fs::path &arquivo) { return arquivo; },
                                    "No such file or directory"},
                      CasoDeLeitura{"pasta",
                                    [](const fs::path &arquivo) {
                                        fs::create_directory(arquivo);
                                        return arquivo;
                                    },
                                    "it is a folder, not a regular file"},
                      CasoDeLeitura{"dispositivo", [](const fs::path &) { return fs::path("/dev/zero"); },
                                    "it is a device, not a regular file"},
                      CasoDeLeitura{"fifo",
                                    [](const fs::path &arquivo) {
                                        mkfifo(arquivo.c_str(), 0600);
                                        return arquivo;
                                    },
                                    "it is not a regular file"},
                      // A socket cannot be opened at all: the reason is what stands there, not the system's.
                      CasoDeLeitura{"socket", tomadaEm, "it is not a regular file"},
                      CasoDeLeitura{"grande_demais",
                                    [](const fs::path &arquivo) {
                                        std::ofstream{arquivo};
                                        fs::resize_file(arquivo, BYTES_MAXIMOS + 1);
                                        return arquivo;
                                    },
                                    "it is larger than 256 MiB"}),
    [](const ::testing::TestParamInfo<CasoDeLeitura> &caso) { return std::string(caso.param.nome); });

// Reads that return fewer bytes than asked, a few thousand over a file of several read pieces or a single byte
// each, still give the whole file.
TEST(LeituraAosPoucosTest, ShortReadsStillGiveTheWholeFile)
{
    const PastaTemporaria pasta("jogo-leitura");
    const fs::path arquivo = pasta.caminho() / "arquivo.bmp";
    for (const auto &[porLeitura, tamanho] : {std::pair<std::size_t, std::size_t>{4093, 3U << 20U}, {1, 10000}}) {
        SCOPED_TRACE(std::to_string(porLeitura) + " bytes a read");
        std::string escritos(tamanho, '\0');
        for (std::size_t i = 0; i < escritos.size(); ++i) {
            escritos[i] = static_cast<char>(i * 7 % 251);
        }
        std::ofstream(arquivo, std::ios::binary) << escritos;
        std::vector<unsigned char> dados;
        std::string problema;
        lerAosPoucos(porLeitura);
        const bool lido = lerArquivo(arquivo.c_str(), dados, problema);
        lerAosPoucos(0);
        ASSERT_TRUE(lido) << problema;
        EXPECT_TRUE(std::string(dados.begin(), dados.end()) == escritos);
    }
}

// A block device is named as a character device is, without being opened: the node is made here, so that no
// disk of the machine is touched.
TEST(LeituraDeBlocoTest, ABlockDeviceIsNamedADeviceAndNotRead)
{
    const PastaTemporaria pasta("jogo-leitura");
    const fs::path no = pasta.caminho() / "disco.bmp";
    if (mknod(no.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0) {
        GTEST_SKIP() << "cannot make a block device node here (not root?): the block device's case is not checked";
    }
    std::vector<unsigned char> dados;
    std::string problema;
    EXPECT_FALSE(lerArquivo(no.c_str(), dados, problema));
    EXPECT_NE(problema.find("it is a device, not a regular file"), std::string::npos) << problema;
}

}  // namespace
