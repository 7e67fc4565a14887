// A short scripted tour of the game for a machine with no display: plays it on a private Xvfb (each arrow, a
// diagonal, then Esc, each for a number of frames the tour sets), saves the first frame and a strip of frames as PNG,
// and ends with the game's exit status.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "Partida.h"
#include "Personagem.h"

namespace {

struct Etapa {
    const char *nome;
    std::vector<unsigned long> teclas;
    int dx;
    int dy;
};

// Each step holds its keys for PASSO passes of the game, which the tour grants: the picture moves exactly PASSO
// pixels along each axis the step moves on, however fast or busy the machine.
const std::vector<Etapa> ETAPAS{{"right", {XK_Right}, 1, 0},
                                {"down", {XK_Down}, 0, 1},
                                {"left", {XK_Left}, -1, 0},
                                {"up", {XK_Up}, 0, -1},
                                {"up and right", {XK_Up, XK_Right}, 1, -1}};
constexpr int PASSO = 100;
constexpr int REDUCAO = 4;

// Where the frame shows the picture, in words: only a position read off a part of the picture seen whole.
std::string lugar(const Imagem &quadro)
{
    const auto posicao = Partida::posicaoExata(quadro);
    if (!posicao) {
        return "nowhere whole on the screen";
    }
    std::ostringstream texto;
    texto << "at (" << posicao->first << ", " << posicao->second << ")";
    return texto.str();
}

// Holds the step's keys for PASSO passes and lets them go; the frame the last pass showed, if the game showed it.
std::optional<Imagem> andar(Partida &partida, const Etapa &etapa)
{
    if (!partida.pressionar(etapa.teclas)) {
        return std::nullopt;
    }
    std::optional<Imagem> quadro = partida.passos(PASSO);
    if (!partida.soltarTeclas(etapa.teclas)) {
        return std::nullopt;
    }
    return quadro;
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
    Imagem quadro = partida.quadro();
    gravarPng(quadro, (pasta / "first-frame.png").string());
    std::vector<Imagem> quadros{reduzida(quadro)};
    int x = Personagem::X_INICIAL;
    int y = Personagem::Y_INICIAL;
    std::cout << "The game started; the picture is " << lugar(quadro) << ".\n";
    bool completo = true;
    for (const Etapa &etapa : ETAPAS) {
        const std::optional<Imagem> visto = andar(partida, etapa);
        if (!visto) {
            std::cout << "Pressed " << etapa.nome << ": the game did not show the " << PASSO << " frames asked for:\n"
                      << partida.processo().saida();
            completo = false;
            break;
        }
        x += etapa.dx * PASSO;
        y += etapa.dy * PASSO;
        quadro = *visto;
        std::cout << "Pressed " << etapa.nome << " for " << PASSO << " frames: the picture is " << lugar(quadro)
                  << ".\n";
        if (diferencas(quadroDoJogo(x, y), quadro, 24) != 0) {
            std::cout << "That is not the frame with the picture at (" << x << ", " << y << ").\n";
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
