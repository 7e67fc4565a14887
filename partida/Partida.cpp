// Starting the game on a server, and the moves a player makes on it.
#include "Partida.h"

#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "Jogo.h"
#include "Personagem.h"

using namespace std::chrono_literals;

const std::string RAIZ = RAIZ_DO_PROJETO;
const std::string JOGO = CAMINHO_DO_JOGO;

Execucao execucaoDoJogo(const ServidorX &servidor, std::vector<std::string> argumentos, const std::string &pasta)
{
    return Execucao{JOGO, std::move(argumentos), pasta, {{"DISPLAY", servidor.nome()}}};
}

const Imagem &imagemDoJogo()
{
    static const Imagem imagem = lerBmp(RAIZ + "/" + Personagem::ARQUIVO);
    return imagem;
}

Imagem quadroDoJogo(int x, int y)
{
    return quadroCom(imagemDoJogo(), x, y, Jogo::LARGURA, Jogo::ALTURA);
}

Partida::Partida(const ServidorX &servidor, std::vector<std::string> argumentos)
    : Partida(servidor, execucaoDoJogo(servidor, std::move(argumentos)))
{
}

Partida::Partida(const ServidorX &servidor, const Execucao &execucao, const std::string &janela)
    : x(std::make_unique<ClienteX>(servidor.nome())), jogo(std::make_unique<Processo>(execucao))
{
    const std::optional<Window> achada = x->esperarJanela(janela, 30s);
    if (!achada) {
        return;
    }
    janelaDoJogo = *achada;
    x->apontarPara(janelaDoJogo);
    x->esperarQuadro(janelaDoJogo, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 30s);
}

namespace {

// Where each colour of the picture lies in it, as a box.
std::map<int, Caixa> caixasPorCor(const Imagem &imagem)
{
    std::map<int, Caixa> caixas;
    for (int y = 0; y < imagem.altura(); ++y) {
        for (int x = 0; x < imagem.largura(); ++x) {
            const Cor &cor = imagem.em(x, y);
            if (cor == MASCARA || cor.preta()) {
                continue;
            }
            auto [entrada, nova] = caixas.try_emplace((cor.r << 16) | (cor.g << 8) | cor.b, Caixa{x, y, x, y});
            Caixa &caixa = entrada->second;
            caixa = Caixa{std::min(caixa.esquerda, x), std::min(caixa.topo, y), std::max(caixa.direita, x),
                          std::max(caixa.baixo, y)};
        }
    }
    return caixas;
}

bool dentroDaTela(const Caixa &caixa, const Imagem &quadro)
{
    return !caixa.vazia() && caixa.esquerda > 0 && caixa.topo > 0 && caixa.direita < quadro.largura() - 1 &&
           caixa.baixo < quadro.altura() - 1;
}

}  // namespace

std::optional<std::pair<int, int>> Partida::posicaoExata(const Imagem &quadro)
{
    // A colour of the picture whose every pixel is on the screen, in a box of its size in the picture, gives the
    // position exactly, even when another part of the picture is cut off by an edge or the capture caught two
    // frames at once.
    static const std::map<int, Caixa> naImagem = caixasPorCor(imagemDoJogo());
    const std::map<int, Caixa> noQuadro = caixasPorCor(quadro);
    for (const auto &[cor, caixa] : naImagem) {
        const auto vista = noQuadro.find(cor);
        if (vista != noQuadro.end() && dentroDaTela(vista->second, quadro) &&
            vista->second.direita - vista->second.esquerda == caixa.direita - caixa.esquerda &&
            vista->second.baixo - vista->second.topo == caixa.baixo - caixa.topo) {
            return std::pair{vista->second.esquerda - caixa.esquerda, vista->second.topo - caixa.topo};
        }
    }
    return std::nullopt;
}

std::pair<int, int> Partida::posicao(const Imagem &quadro)
{
    // The lit area as a whole is the fallback, for a picture mostly off the screen.
    if (const auto exata = posicaoExata(quadro)) {
        return *exata;
    }
    static const Caixa desenho = semMascara(imagemDoJogo()).acesa();
    const Caixa vista = quadro.acesa();
    const int px = vista.esquerda > 0 ? vista.esquerda - desenho.esquerda : vista.direita - desenho.direita;
    const int py = vista.topo > 0 ? vista.topo - desenho.topo : vista.baixo - desenho.baixo;
    return {px, py};
}

Imagem Partida::segurarAte(const std::vector<unsigned long> &teclas,
                           const std::function<bool(const Imagem &)> &condicao)
{
    x->teclas(teclas, true);
    x->esperarQuadro(janelaDoJogo, condicao, 20s);
    x->teclas(teclas, false);
    return x->esperarParado(janelaDoJogo);
}

namespace {

// How far the lit part of the frame moved from one frame to the next: the most any of its edges moved, or -1 where
// either frame shows nothing, which cannot tell.
int deslocamento(const Caixa &antes, const Caixa &depois)
{
    if (antes.vazia() || depois.vazia()) {
        return -1;
    }
    return std::max({std::abs(depois.esquerda - antes.esquerda), std::abs(depois.topo - antes.topo),
                     std::abs(depois.direita - antes.direita), std::abs(depois.baixo - antes.baixo)});
}

}  // namespace

Imagem Partida::tocarAte(const std::vector<unsigned long> &teclas, const std::function<bool(const Imagem &)> &condicao)
{
    constexpr std::chrono::milliseconds TOQUE_MAIS_CURTO{1};
    constexpr std::chrono::milliseconds TOQUE_MAIS_LONGO{512};
    constexpr int PASSO_CURTO = 4;
    constexpr int PASSO_LONGO = 64;
    const auto limite = std::chrono::steady_clock::now() + 45s;
    std::chrono::milliseconds toque = TOQUE_MAIS_CURTO;
    Imagem quadro = x->esperarParado(janelaDoJogo);
    while (!condicao(quadro) && std::chrono::steady_clock::now() < limite) {
        x->teclas(teclas, true);
        std::this_thread::sleep_for(toque);
        x->teclas(teclas, false);
        Imagem seguinte = x->capturar(janelaDoJogo);
        const int passo = deslocamento(quadro.acesa(), seguinte.acesa());
        if (seguinte == quadro || (passo >= 0 && passo < PASSO_CURTO)) {
            toque = std::min(toque * 2, TOQUE_MAIS_LONGO);
        } else if (passo >= PASSO_LONGO) {
            toque = std::max(toque / 2, TOQUE_MAIS_CURTO);
        }
        quadro = std::move(seguinte);
    }
    return x->esperarParado(janelaDoJogo);
}

int Partida::sairComEsc(std::chrono::milliseconds espera)
{
    x->tecla(XK_Escape, true);
    const bool terminou = jogo->terminou(espera);
    x->tecla(XK_Escape, false);
    return terminou ? jogo->status() : -1;
}
