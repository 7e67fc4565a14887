// A short scripted tour of the game for a machine with no display: plays it on a private Xvfb (each arrow, a
// diagonal, then Esc), saves the first frame and a strip of frames as PNG, and ends with the game's exit status.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "Partida.h"

namespace {

struct Etapa {
    const char *nome;
    std::vector<unsigned long> teclas;
    int dx;
    int dy;
};

// Each step moves the picture at least PASSO pixels along each of its axes. The diagonal's two keys reach the game
// one after the other, so on a busy machine one axis may run ahead of the other, and the picture partly off the
// top.
const std::vector<Etapa> ETAPAS{{"right", {XK_Right}, 1, 0},
                                {"down", {XK_Down}, 0, 1},
                                {"left", {XK_Left}, -1, 0},
                                {"up", {XK_Up}, 0, -1},
                                {"up and right", {XK_Up, XK_Right}, 1, -1}};
constexpr int PASSO = 100;
constexpr int REDUCAO = 4;

// Whether a move went PASSO pixels the step's way along each axis the step moves on.
bool chegou(const Etapa &etapa, std::pair<int, int> movimento)
{
    const auto [dx, dy] = movimento;
    return (etapa.dx == 0 || dx * etapa.dx >= PASSO) && (etapa.dy == 0 || dy * etapa.dy >= PASSO);
}

// How far a move went, axis by axis, in words.
std::string percurso(std::pair<int, int> movimento)
{
    const auto [dx, dy] = movimento;
    std::ostringstream texto;
    texto << std::abs(dx) << " px " << (dx < 0 ? "left" : "right") << " and " << std::abs(dy) << " px "
          << (dy < 0 ? "up" : "down");
    return texto.str();
}

Imagem reduzida(const Imagem &quadro)
{
    Imagem menor(quadro.largura() / REDUCAO, quadro.altura() / REDUCAO);
    for (int y = 0; y < menor.altura(); ++y) {
        for (int x = 0; x < menor.largura(); ++x) {
            menor.em(x, y) = quadro.em(x * REDUCAO, y * REDUCAO);
        }
    }
    return menor;
}

// Frames side by side, with a grey line between them.
Imagem tira(const std::vector<Imagem> &quadros)
{
    const int largura = quadros.front().largura();
    const int altura = quadros.front().altura();
    Imagem resultado(static_cast<int>(quadros.size()) * (largura + 2) - 2, altura);
    for (int x = 0; x < resultado.largura(); ++x) {
        for (int y = 0; y < altura; ++y) {
            resultado.em(x, y) = Cor{96, 96, 96};
        }
    }
    for (size_t i = 0; i < quadros.size(); ++i) {
        for (int y = 0; y < altura; ++y) {
            for (int x = 0; x < largura; ++x) {
                resultado.em(static_cast<int>(i) * (largura + 2) + x, y) = quadros[i].em(x, y);
            }
        }
    }
    return resultado;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::filesystem::path pasta = argc > 1 ? argv[1] : "passeio";
    std::filesystem::create_directories(pasta);
    const ServidorX servidor(24);
    Partida partida(servidor);
    if (!partida.aberta()) {
        std::cerr << "The game's window did not appear:\n" << partida.processo().saida();
        return EXIT_FAILURE;
    }
    Imagem quadro = partida.cliente().esperarParado(partida.janela());
    gravarPng(quadro, (pasta / "first-frame.png").string());
    std::vector<Imagem> quadros{reduzida(quadro)};
    const auto [xInicial, yInicial] = Partida::posicao(quadro);
    std::cout << "The game started; the picture is at (" << xInicial << ", " << yInicial << ").\n";
    bool completo = true;
    for (const Etapa &etapa : ETAPAS) {
        const std::pair<int, int> inicio = Partida::posicao(quadro);
        const auto movimento = [&inicio](const Imagem &visto) {
            const auto [x, y] = Partida::posicao(visto);
            return std::pair{x - inicio.first, y - inicio.second};
        };
        quadro = partida.tocarAte(etapa.teclas, [&](const Imagem &visto) { return chegou(etapa, movimento(visto)); });
        const auto [x, y] = Partida::posicao(quadro);
        std::cout << "Pressed " << etapa.nome << ": the picture moved to (" << x << ", " << y << "), "
                  << percurso(movimento(quadro)) << ".\n";
        if (!chegou(etapa, movimento(quadro))) {
            std::cout << "That falls short of " << PASSO << " pixels " << etapa.nome << ".\n";
            completo = false;
        }
        quadros.push_back(reduzida(quadro));
    }
    gravarPng(tira(quadros), (pasta / "tour.png").string());
    const int status = partida.sairComEsc();
    std::cout << "Pressed Esc: the game ended with " << comoTerminou(status) << ".\n"
              << "First frame: " << std::filesystem::absolute(pasta / "first-frame.png").string() << "\n"
              << "The tour, frame by frame: " << std::filesystem::absolute(pasta / "tour.png").string() << "\n";
    if (!completo) {
        return EXIT_FAILURE;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_FAILURE;
}
