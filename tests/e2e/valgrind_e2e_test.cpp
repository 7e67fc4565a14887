// The real game under valgrind's memcheck in Xvfb: start, move, Esc, with its own picture and with pictures of
// the kinds that once made the library read memory nobody had set. A report counts as ours when one of its stack
// frames lies in the game's own sources; the rest come from Allegro, Xlib and the C library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Arquivos.h"
#include "CorpusBmp.h"
#include "Partida.h"
#include "PastaTemporaria.h"

using namespace std::chrono_literals;

namespace {

struct Relato {
    std::string texto;
    bool nosso;
};

// Valgrind's log as reports: blocks of lines between blank "==pid==" lines.
std::vector<Relato> relatos(const std::string &log)
{
    static const std::regex nossoCodigo(
        R"(\((main|Principal|Jogo|Personagem|falha|leitura_posix|arquivoNaMemoria|formatoBmp|verificacaoBmp|reescritaBmp|cargaBmp|inicializacao|icone_x11)\.cpp:\d+\))");
    std::vector<Relato> lista;
    std::istringstream linhas(log);
    std::string linha;
    std::string bloco;
    while (std::getline(linhas, linha)) {
        const auto fim = linha.find("== ");
        const std::string conteudo = fim == std::string::npos ? linha : linha.substr(fim + 3);
        if (conteudo.empty() || fim == std::string::npos) {
            if (!bloco.empty()) {
                lista.push_back({bloco, std::regex_search(bloco, nossoCodigo)});
            }
            bloco.clear();
        } else {
            bloco += conteudo + "\n";
        }
    }
    return lista;
}

bool comeca(const std::string &texto, const std::string &prefixo)
{
    return texto.rfind(prefixo, 0) == 0;
}

// A picture to play with: none for the game's own, or one the game reads from a folder of its own.
struct Figura {
    std::string nome;
    std::function<Bmp()> fazer;
};

void PrintTo(const Figura &figura, std::ostream *saida)
{
    *saida << figura.nome;
}

// Each run has a folder of its own, for valgrind's log and, when the case has one, the picture the game reads from
// there: runs side by side share nothing, and nothing is left behind.
class ValgrindTest : public ::testing::TestWithParam<Figura> {
protected:
    void SetUp() override
    {
        if (!GetParam().fazer) {
            return;
        }
        const std::filesystem::path imagens = pasta.caminho() / "Arquivos" / "Imagens";
        std::filesystem::create_directories(imagens);
        gravarBytes(imagens / "Objeto1.bmp", serializar(GetParam().fazer()));
    }

    std::string pastaDoJogo() const { return GetParam().fazer ? pasta.caminho().string() : RAIZ; }

    const PastaTemporaria pasta{"jogo-valgrind"};
};

TEST_P(ValgrindTest, StartMoveAndEscLeaveNoInvalidAccessAndNoLeakOfOurs)
{
    const ServidorX servidor(24);
    const std::string log = (pasta.caminho() / "valgrind.log").string();
    Execucao execucao = execucaoDoJogo(servidor, {}, pastaDoJogo());
    execucao.programa = VALGRIND;
    // Fair scheduling lets the library's input thread run beside the unpaced frame loop.
    execucao.argumentos = {"--fair-sched=yes", "--leak-check=full", "--show-leak-kinds=definite",
                           "--num-callers=40", "--log-file=" + log, JOGO};
    Partida partida(servidor, execucao, "jogo", Ritmo::Compassado);
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    const Caixa antes = partida.quadro().acesa();
    ASSERT_TRUE(partida.pressionar({XK_Right}));
    const std::optional<Imagem> quadro = partida.passos(10);
    ASSERT_TRUE(quadro);
    const Caixa depois = quadro->acesa();
    EXPECT_EQ(depois.esquerda - antes.esquerda, 10);
    EXPECT_EQ(depois.direita - antes.direita, 10);
    EXPECT_EQ(depois.topo, antes.topo);
    ASSERT_TRUE(partida.soltarTeclas({XK_Right}));
    EXPECT_EQ(comoTerminou(partida.sairComEsc(120s)), "exit 0");

    std::ifstream arquivo(log);
    const std::string texto{std::istreambuf_iterator<char>(arquivo), {}};
    ASSERT_NE(texto.find("ERROR SUMMARY"), std::string::npos) << texto;
    int daBiblioteca = 0;
    for (const Relato &relato : relatos(texto)) {
        const bool acessoInvalido = comeca(relato.texto, "Invalid read") || comeca(relato.texto, "Invalid write") ||
                                    comeca(relato.texto, "Invalid free");
        const bool perdido = relato.texto.find("definitely lost") != std::string::npos &&
                             relato.texto.find("LEAK SUMMARY") == std::string::npos;
        EXPECT_FALSE(acessoInvalido) << relato.texto;
        // Any use of memory nobody set, in the library too: the picture's decoding once caused hundreds.
        EXPECT_FALSE(relato.texto.find("uninitialised") != std::string::npos && relato.nosso) << relato.texto;
        EXPECT_FALSE(perdido && relato.nosso) << relato.texto;
        daBiblioteca += (acessoInvalido || perdido) && !relato.nosso ? 1 : 0;
    }
    RecordProperty("reports_from_libraries", daBiblioteca);
}

// 1-bit and RLE4 pictures go through the library's palette conversion, which read a palette it never filled.
INSTANTIATE_TEST_SUITE_P(Figuras, ValgrindTest,
                         ::testing::Values(Figura{"jogo", {}},
                                           Figura{"rgb1", [] { return semCompressao(1, 100, 100); }},
                                           Figura{"rle4", [] { return rle(4, 100, 100); }}),
                         [](const ::testing::TestParamInfo<Figura> &caso) { return caso.param.nome; });

}  // namespace
