// The real game under valgrind's memcheck in Xvfb: start, move, Esc. A report counts as ours when one of its
// stack frames lies in the game's own sources; the rest come from Allegro, Xlib and the C library.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fstream>
#include <regex>
#include <sstream>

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
        R"(\((main|Principal|Jogo|Personagem|falha|leitura_posix|verificacaoBmp|cargaBmp|inicializacao|icone_x11)\.cpp:\d+\))");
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

TEST(ValgrindTest, StartMoveAndEscLeaveNoInvalidAccessAndNoLeakOfOurs)
{
    const ServidorX servidor(24);
    // This run's own folder: runs side by side do not share a log, and nothing is left behind.
    const PastaTemporaria pasta("jogo-valgrind");
    const std::string log = (pasta.caminho() / "valgrind.log").string();
    Execucao execucao = execucaoDoJogo(servidor);
    execucao.programa = VALGRIND;
    // Fair scheduling lets the library's input thread run beside the unpaced frame loop.
    execucao.argumentos = {"--fair-sched=yes", "--leak-check=full", "--show-leak-kinds=definite",
                           "--num-callers=40", "--log-file=" + log, JOGO};
    Partida partida(servidor, execucao);
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    const int x0 = Partida::posicao(partida.cliente().esperarParado(partida.janela())).first;
    const Imagem quadro =
        partida.segurarAte({XK_Right}, [&](const Imagem &visto) { return Partida::posicao(visto).first >= x0 + 10; });
    EXPECT_GE(Partida::posicao(quadro).first, x0 + 10);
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
        EXPECT_FALSE(perdido && relato.nosso) << relato.texto;
        daBiblioteca += (acessoInvalido || perdido) && !relato.nosso ? 1 : 0;
    }
    RecordProperty("reports_from_libraries", daBiblioteca);
}

}  // namespace
