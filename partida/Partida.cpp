// Starting the game on a server, and the moves a player makes on it.
#include "Partida.h"

#include <X11/keysym.h>
#include <allegro/base.h>
#include <allegro/keyboard.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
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

namespace {

// The library's scancodes of the keys the tests press, as the game's key array numbers them.
const std::map<unsigned long, int> &escancodigos()
{
    static const std::map<unsigned long, int> tabela{
        {XK_Escape, KEY_ESC}, {XK_Left, KEY_LEFT}, {XK_Right, KEY_RIGHT}, {XK_Up, KEY_UP}, {XK_Down, KEY_DOWN}};
    return tabela;
}

// A paced run has the pace's shim preloaded and is told where the harness listens. The sanitizers' runtime would
// refuse to start behind a library loaded before it; the shim needs none of its checks.
Execucao comRitmo(Execucao execucao, Ritmo ritmo, const Compasso &compasso)
{
    if (ritmo == Ritmo::Compassado) {
        execucao.ambiente["JOGO_COMPASSO"] = compasso.porta();
        precarregar(execucao, COMPASSO);
        const auto &asan = execucao.ambiente["ASAN_OPTIONS"];
        const char *herdado = std::getenv("ASAN_OPTIONS");
        const std::string antes = asan ? *asan : (herdado != nullptr ? herdado : "");
        execucao.ambiente["ASAN_OPTIONS"] = antes + (antes.empty() ? "" : ":") + "verify_asan_link_order=0";
    }
    return execucao;
}

}  // namespace

Partida::Partida(const ServidorX &servidor, std::vector<std::string> argumentos)
    : Partida(servidor, execucaoDoJogo(servidor, std::move(argumentos)), "jogo", Ritmo::Compassado)
{
}

Partida::Partida(const ServidorX &servidor, Execucao execucao, const std::string &janela, Ritmo ritmo)
    : x(std::make_unique<ClienteX>(servidor.nome())),
      jogo(std::make_unique<Processo>(comRitmo(std::move(execucao), ritmo, compasso)))
{
    const std::optional<Window> achada = x->esperarJanela(janela, 30s);
    if (!achada) {
        return;
    }
    x->apontarPara(*achada);
    if (ritmo == Ritmo::Compassado) {
        if (!compasso.esperarJogo(30s)) {
            return;
        }
    } else {
        x->esperarQuadro(*achada, [](const Imagem &quadro) { return !quadro.acesa().vazia(); }, 30s);
    }
    janelaDoJogo = *achada;
}

std::optional<Imagem> Partida::passos(unsigned long quantos)
{
    if (!compasso.passos(quantos, 30s)) {
        return std::nullopt;
    }
    return quadro();
}

Imagem Partida::quadro()
{
    return x->capturar(janelaDoJogo);
}

bool Partida::esperarTeclas(const std::vector<unsigned long> &teclas, bool seguradas)
{
    const auto limite = std::chrono::steady_clock::now() + 20s;
    while (compasso.conectado()) {
        const std::set<int> vistas = compasso.teclas(20s);
        const bool todas = std::all_of(teclas.begin(), teclas.end(), [&](unsigned long tecla) {
            return vistas.count(escancodigos().at(tecla)) == (seguradas ? 1U : 0U);
        });
        if (todas) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= limite) {
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

bool Partida::pressionar(const std::vector<unsigned long> &teclas)
{
    x->teclas(teclas, true);
    return esperarTeclas(teclas, true);
}

bool Partida::soltarTeclas(const std::vector<unsigned long> &teclas)
{
    x->teclas(teclas, false);
    return esperarTeclas(teclas, false);
}

std::vector<unsigned long> Partida::teclasVistas()
{
    const std::set<int> vistas = compasso.teclas(20s);
    std::vector<unsigned long> teclas;
    for (const auto &[tecla, escancodigo] : escancodigos()) {
        if (vistas.count(escancodigo) != 0) {
            teclas.push_back(tecla);
        }
    }
    return teclas;
}

void Partida::soltar()
{
    compasso.soltar();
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

int Partida::sairComEsc(std::chrono::milliseconds espera)
{
    if (compasso.conectado() && pressionar({XK_Escape})) {
        // The pass that sees Esc ends the loop: the game shows no frame more.
        compasso.passos(1, espera);
    } else {
        x->tecla(XK_Escape, true);
    }
    const bool terminou = jogo->terminou(espera);
    x->tecla(XK_Escape, false);
    return terminou ? jogo->status() : -1;
}
