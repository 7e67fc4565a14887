// The game screen: the back buffer every frame is composed on, and the frame loop that runs until Esc.
#ifndef JOGO_H
#define JOGO_H

struct BITMAP;
class Personagem;

class Jogo {
public:
    static constexpr int LARGURA = 800;
    static constexpr int ALTURA = 600;

    // Creates the back buffer at the current colour depth; a buffer that cannot be created ends the run.
    Jogo();
    ~Jogo();
    Jogo(const Jogo &) = delete;
    Jogo &operator=(const Jogo &) = delete;

    void setpersonagem(Personagem *novo);
    BITMAP *getbuffer() const;

    // Lends the back buffer to the character, then runs the frame loop until Esc or a termination request.
    void Iniciar();
    void Tela1();
    // One pass of the frame loop; false, with nothing drawn, when the loop must end.
    bool Quadro();

private:
    BITMAP *buffer;
    Personagem *personagem = nullptr;
};

#endif
