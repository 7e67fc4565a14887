// The real game at the edges a player or a launcher can put it on: started with standard descriptors closed and
// its picture present, it mends them and plays; a dangling link at the picture's path is named by what it is, in
// the whole message its box shows, however long the player keeps the box open; a server that stops once the box is
// closed does not keep the game from ending.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Partida.h"
#include "PastaTemporaria.h"
#include "Personagem.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A game that has not ended this long after it should have never will; a healthy one ends in milliseconds.
constexpr auto PRAZO = 20s;

// What a descriptor of the game holds: "/dev/null", "output" (the file the test captures the game's output in),
// "socket" or "closed", then its access mode.
std::string descrever(pid_t jogo, int descritor)
{
    const std::string fd = "/proc/" + std::to_string(jogo) + "/fd/" + std::to_string(descritor);
    std::error_code erro;
    const fs::path alvo = fs::read_symlink(fd, erro);
    if (erro) {
        return "closed";
    }
    std::string nome = alvo.string();
    if (nome.rfind("socket:", 0) == 0) {
        nome = "socket";
    } else if (nome != "/dev/null" && alvo.filename().string().rfind("jogo-saida-", 0) == 0) {
        nome = "output";
    }
    std::ifstream info("/proc/" + std::to_string(jogo) + "/fdinfo/" + std::to_string(descritor));
    std::string campo;
    std::string bandeiras;
    while (info >> campo >> bandeiras && campo != "flags:") {
    }
    const unsigned long modo = std::stoul(bandeiras, nullptr, 8) & 3UL;
    return nome + (modo == 0 ? " r" : modo == 1 ? " w" : " rw");
}

struct CasoDeDescritores {
    const char *nome;
    std::vector<int> fechados;
    // Standard input, output and error once the game plays; an input left open is the test's own.
    const char *esperado;
};

void PrintTo(const CasoDeDescritores &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class DescritoresAoJogarTest : public ::testing::TestWithParam<CasoDeDescritores> {};

TEST_P(DescritoresAoJogarTest, AreMendedAndTheGamePlaysAndEndsByEsc)
{
    const ServidorX servidor(24);
    Execucao execucao = execucaoDoJogo(servidor);
    execucao.fechados = GetParam().fechados;
    Partida partida(servidor, execucao);
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    const pid_t jogo = partida.processo().id();
    const std::string entrada =
        std::find(execucao.fechados.begin(), execucao.fechados.end(), STDIN_FILENO) != execucao.fechados.end()
            ? descrever(jogo, STDIN_FILENO)
            : "inherited";
    EXPECT_EQ(entrada + ", " + descrever(jogo, STDOUT_FILENO) + ", " + descrever(jogo, STDERR_FILENO),
              GetParam().esperado);
    const int status = partida.sairComEsc();
    EXPECT_EQ(comoTerminou(status), "exit 0") << partida.processo().saida();
    EXPECT_EQ(partida.processo().saida(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fechados, DescritoresAoJogarTest,
    ::testing::Values(CasoDeDescritores{"entrada", {STDIN_FILENO}, "/dev/null r, output rw, output rw"},
                      // A closed output takes the error's file.
                      CasoDeDescritores{"saida", {STDOUT_FILENO}, "inherited, output rw, output rw"},
                      CasoDeDescritores{"erro", {STDERR_FILENO}, "inherited, output rw, /dev/null w"},
                      CasoDeDescritores{"todos",
                                        {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
                                        "/dev/null r, /dev/null w, /dev/null w"}),
    [](const ::testing::TestParamInfo<CasoDeDescritores> &caso) { return std::string(caso.param.nome); });

// Standard input and error closed under a limit of one descriptor: input takes number 0, and error cannot be
// given a number. The game says so where its output is still open, and ends before it starts anything.
TEST(DescritoresSemNumeroTest, TheGameSaysWhyAndEnds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's runtime needs descriptors of its own, which this limit takes from it first";
#endif
    const ServidorX servidor(24);
    Execucao execucao = execucaoDoJogo(servidor);
    execucao.fechados = {STDIN_FILENO, STDERR_FILENO};
    execucao.limites[RLIMIT_NOFILE] = 1;
    Processo jogo(execucao);
    ASSERT_TRUE(jogo.terminou(PRAZO)) << jogo.saida();
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255") << jogo.saida();
    EXPECT_EQ(jogo.saida(), "Too many open files to open the null device for a closed standard descriptor.\n");
}

// One process allowed to its user, the game itself: its signal thread cannot be made, and it says so whole, with
// the limit that binds. Run as a user id of this test's own, so that nothing else on the machine counts against
// the limit.
TEST(SemThreadTest, TheGameNamesTheLimitOnProcessesAndEnds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's runtime starts threads of its own, which this limit refuses first";
#endif
    if (geteuid() != 0) {
        GTEST_SKIP() << "A limit on processes binds the user's own, which this test can only choose as root";
    }
    const ServidorX servidor(24);
    Execucao execucao = execucaoDoJogo(servidor);
    execucao.usuario = usuarioProprio();
    execucao.limites[RLIMIT_NPROC] = 1;
    Processo jogo(execucao);
    ASSERT_TRUE(jogo.terminou(PRAZO)) << jogo.saida();
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255") << jogo.saida();
    EXPECT_EQ(jogo.saida(), "Too many processes to start the game's signal thread: the user's limit of processes and "
                            "threads (ulimit -u), 1, is reached.\n");
}

// A working folder whose picture's path is a link to a file that is not there, and whose `xmessage`, the library's
// message program, is a stand-in script that writes the text it is given to `caixa.txt`, then runs `depois`.
class PastaComCaixa {
public:
    explicit PastaComCaixa(const std::string &depois)
    {
        fs::create_directories(raiz() / "Arquivos" / "Imagens");
        fs::create_directories(raiz() / "bin");
        fs::create_symlink("Nenhum.bmp", raiz() / Personagem::ARQUIVO);
        const fs::path caixa = raiz() / "bin" / "xmessage";
        std::ofstream(caixa) << "#!/bin/sh\n"
                             << "for texto; do :; done\n"
                             << "printf '%s' \"$texto\" > '" << texto().string() << "'\n"
                             << depois << "\n";
        fs::permissions(caixa, fs::perms::owner_all);
    }

    const fs::path &raiz() const { return pasta.caminho(); }
    fs::path texto() const { return raiz() / "caixa.txt"; }
    fs::path arquivo(const std::string &nome) const { return raiz() / nome; }

    Execucao execucao(const ServidorX &servidor) const
    {
        Execucao execucao = execucaoDoJogo(servidor, {}, raiz().string());
        execucao.ambiente["PATH"] = (raiz() / "bin").string() + ":/usr/bin:/bin";
        return execucao;
    }

    std::string lido() const
    {
        std::ifstream arquivo(texto());
        std::stringstream lido;
        lido << arquivo.rdbuf();
        return lido.str();
    }

private:
    PastaTemporaria pasta{"jogo-bordas"};
};

const std::string MENSAGEM = std::string("Cannot load the picture \"") + Personagem::ARQUIVO +
                             "\": No such file or directory. The game reads it from the folder it is started in, "
                             "which must hold Arquivos.\n";

// The box kept open for a second, twice the time the game gives a teardown: the game waits for the player.
TEST(CaixaTest, AFailureWaitsForThePlayerToCloseItsBoxAndNamesADanglingLinkAsAbsent)
{
    const ServidorX servidor(24);
    const PastaComCaixa pasta("sleep 1");
    Processo jogo(pasta.execucao(servidor));
    ASSERT_TRUE(jogo.terminou(PRAZO)) << jogo.saida();
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255") << jogo.saida();
    // The library writes the text to standard output too.
    EXPECT_EQ(pasta.lido(), MENSAGEM);
    EXPECT_EQ(jogo.saida(), MENSAGEM);
}

// The server stops once the box is closed, before the game ends: the library's shutdown then waits for it in vain,
// and the game ends anyway with its failure status, saying why on one line of standard error (none where that is
// closed). The stand-in waits until the test has stopped the server before it closes, so that the stop is always
// in time.
struct CasoDeParada {
    const char *nome;
    std::vector<int> fechados;
    std::string saida;
};

void PrintTo(const CasoDeParada &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

class ServidorParadoAposACaixaTest : public ::testing::TestWithParam<CasoDeParada> {};

TEST_P(ServidorParadoAposACaixaTest, DoesNotKeepTheGame)
{
    const ServidorX servidor(24);
    const PastaComCaixa pasta("touch pronta; while [ ! -e parado ]; do sleep 0.01; done");
    Execucao execucao = pasta.execucao(servidor);
    execucao.fechados = GetParam().fechados;
    Processo jogo(execucao);
    const auto limite = std::chrono::steady_clock::now() + PRAZO;
    while (!fs::exists(pasta.arquivo("pronta")) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(fs::exists(pasta.arquivo("pronta"))) << "no box: " << jogo.saida();
    servidor.parar();
    std::ofstream(pasta.arquivo("parado")).put('\n');
    const bool terminou = jogo.terminou(PRAZO);
    servidor.continuar();
    ASSERT_TRUE(terminou) << "still running with the server stopped: " << jogo.saida();
    EXPECT_EQ(comoTerminou(jogo.status()), "exit 255") << jogo.saida();
    EXPECT_EQ(pasta.lido(), MENSAGEM);
    EXPECT_EQ(jogo.saida(), GetParam().saida);
}

INSTANTIATE_TEST_SUITE_P(
    Saidas, ServidorParadoAposACaixaTest,
    ::testing::Values(
        CasoDeParada{
            "abertas", {}, MENSAGEM + "The window system did not answer: the game ended without waiting for it.\n"},
        // The library's own copy of the message goes to standard output; the notice is standard error's alone.
        CasoDeParada{"sem_erro", {STDERR_FILENO}, MENSAGEM}),
    [](const ::testing::TestParamInfo<CasoDeParada> &caso) { return std::string(caso.param.nome); });

}  // namespace
