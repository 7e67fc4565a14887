// The packaged game as a player gets it: the package's files unpacked into a throwaway root, and its command typed
// in an empty folder elsewhere, on a private X server.
// GoogleTest comes before Xlib, whose macros (None, Bool) would otherwise rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Partida.h"
#include "PastaTemporaria.h"

namespace fs = std::filesystem;

namespace {

// Stands in for xmessage, so that a game that cannot start prints why and ends at once, instead of waiting in a
// message box whose window the test would take for the game's.
void instalarXmessage(const fs::path &pasta)
{
    fs::create_directory(pasta);
    const fs::path programa = pasta / "xmessage";
    std::ofstream(programa) << "#!/bin/sh\nfor last; do :; done\nprintf '%s\\n' \"$last\"\nexit 101\n";
    fs::permissions(programa, fs::perms::owner_all);
}

TEST(PacoteTest, ItsCommandTypedInAnotherFolderPlaysThePackagedPictureAndEscEndsWithStatusZero)
{
    const PastaTemporaria temporaria("jogo-pacote");
    const fs::path raiz = temporaria.caminho() / "raiz";
    const fs::path vazia = temporaria.caminho() / "vazia";
    fs::create_directory(vazia);
    Processo desempacotar(Execucao{"/usr/bin/dpkg-deb", {"-x", PACOTE, raiz.string()}, vazia.string(), {}});
    ASSERT_TRUE(desempacotar.terminou(std::chrono::seconds(30)));
    ASSERT_EQ(comoTerminou(desempacotar.status()), "exit 0") << desempacotar.saida();
    instalarXmessage(temporaria.caminho() / "bin");

    const ServidorX servidor(24);
    // As a shell runs a command typed at its prompt: found on PATH, in a folder that has no Arquivos.
    const char *sistema = std::getenv("PATH");
    const std::string caminho = (raiz / "usr/games").string() + ":" + (temporaria.caminho() / "bin").string() + ":" +
                                (sistema != nullptr ? sistema : "/usr/bin:/bin");
    Partida partida(
        servidor,
        Execucao{"/bin/sh", {"-c", "jogo"}, vazia.string(), {{"DISPLAY", servidor.nome()}, {"PATH", caminho}}}, "jogo",
        Ritmo::Compassado);
    ASSERT_TRUE(partida.aberta()) << partida.processo().saida();
    EXPECT_EQ(diferencas(quadroDoJogo(350, 250), partida.quadro(), 24), 0);
    EXPECT_EQ(comoTerminou(partida.sairComEsc()), "exit 0") << partida.processo().saida();
}

}  // namespace
