// Starting the game on a server, and the moves a player makes on it.
#include "Partida.h"

#include <X11/keysym.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

const std::string RAIZ = RAIZ_DO_PROJETO;
const std::string JOGO = CAMINHO_DO_JOGO;

// DISPLAY sends the game to the given server, the same one the constructor's ClienteX connects to.
Execucao execucaoDoJogo(const ServidorX &servidor, std::vector<std::string> argumentos, const std::string &pasta)
{
    return Execucao{JOGO, std::move(argumentos), pasta, {{"DISPLAY", servidor.nome()}}};
}

// The file is read on the first call only; later calls return the same picture.
const Imagem &imagemDoJogo()
{
    static const Imagem imagem = lerBmp(RAIZ + "/Arquivos/Imagens/Objeto1.bmp");
    return imagem;
}

// If no window appears within 30 seconds, janelaDoJogo is left unassigned here and the rest is
// skipped. Otherwise it waits up to another 30 seconds for a frame with something lit.
Partida::Partida(const ServidorX &servidor, std::vector<std::string> argumentos)
    : x(std::make_unique<ClienteX>(servidor.nome())),
      jogo(std::make_unique<Processo>(execucaoDoJogo(servidor, std::move(argumentos))))
{
    const std::optional<Window> achada = x->esperarJanela("jogo", 30s);
    if (!achada) {
        return;
    }
    janelaDoJogo = *achada;
    x->apontarPara(janelaDoJogo);
    x->esperarQuadro(
        janelaDoJogo, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 30s);
}

// Compares the lit box of the frame with that of the drawing. A box touching the left or top
// border may be cut there, so the opposite edge is used. With a drawing lit from 3 to 28, a left
// edge at 103 gives 100; a left edge at 0 and right at 20 give -8.
std::pair<int, int> Partida::posicao(const Imagem &quadro)
{
    static const Caixa desenho = semMascara(imagemDoJogo()).acesa();
    const Caixa vista = quadro.acesa();
    const int px = vista.esquerda > 0 ? vista.esquerda - desenho.esquerda : vista.direita - desenho.direita;
    const int py = vista.topo > 0 ? vista.topo - desenho.topo : vista.baixo - desenho.baixo;
    return {px, py};
}

// The keys are released even when the condition is not met in 20 seconds. The frame returned is
// taken after the release, so it may differ from the one that met the condition.
Imagem Partida::segurarAte(const std::vector<unsigned long> &teclas,
                           const std::function<bool(const Imagem &)> &condicao)
{
    x->teclas(teclas, true);
    x->esperarQuadro(janelaDoJogo, condicao, 20s);
    x->teclas(teclas, false);
    return x->esperarParado(janelaDoJogo);
}

// Taps nothing if the condition already holds. On timeout the last frame comes back anyway, so the
// caller must check it.
Imagem Partida::tocarAte(const std::vector<unsigned long> &teclas,
                         const std::function<bool(const Imagem &)> &condicao)
{
    const auto limite = std::chrono::steady_clock::now() + 20s;
    Imagem quadro = x->esperarParado(janelaDoJogo);
    while (!condicao(quadro) && std::chrono::steady_clock::now() < limite) {
        x->teclas(teclas, true);
        std::this_thread::sleep_for(1ms);
        x->teclas(teclas, false);
        quadro = x->esperarParado(janelaDoJogo);
    }
    return quadro;
}

// Escape stays down until the game ends or 20 seconds pass; -1 stands for a game still running.
int Partida::sairComEsc()
{
    x->tecla(XK_Escape, true);
    const bool terminou = jogo->terminou(20s);
    x->tecla(XK_Escape, false);
    return terminou ? jogo->status() : -1;
}
