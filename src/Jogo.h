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

    // Lends the back buffer to the character, then runs the frame loop until Esc.
    void Iniciar();
    void Tela1();
    // One pass of the frame loop; false, with nothing drawn, when the loop must end.
    bool Quadro();

    // Asks the frame loop to end before its next pass, as Esc does; all a signal handler may safely do.
    static void Encerrar(int sinal);
    // The signal that ended the loop, or 0.
    static int getsinal();

private:
    BITMAP *buffer;
    Personagem *personagem = nullptr;
};

#endif
