// The character: a picture at a position, moved by the arrow keys and drawn into the game's back buffer.
#ifndef PERSONAGEM_H
#define PERSONAGEM_H

struct BITMAP;

class Personagem {
public:
    static constexpr const char *ARQUIVO = "Arquivos/Imagens/Objeto1.bmp";
    static constexpr int X_INICIAL = 350;
    static constexpr int Y_INICIAL = 250;
    static constexpr int LADO = 100;
    static constexpr int PASSO = 1;

    // Loads the picture at the current colour depth; a picture that cannot be loaded ends the run.
    Personagem();
    ~Personagem();
    Personagem(const Personagem &) = delete;
    Personagem &operator=(const Personagem &) = delete;

    void Movimento();
    void Desenha();

    // Plain store: the character owns the new picture from now on, and the caller keeps the old one.
    void setimg(BITMAP *novo);
    BITMAP *getimg() const;
    void setbuffer(BITMAP *novo);
    void setx(int valor);
    int getx() const;
    void sety(int valor);
    int gety() const;
    void seth(int valor);
    int geth() const;
    void setl(int valor);
    int getl() const;
    void setvx(int valor);
    int getvx() const;
    void setvy(int valor);
    int getvy() const;

private:
    BITMAP *img;
    BITMAP *buffer = nullptr;
    int x = X_INICIAL;
    int y = Y_INICIAL;
    int h = LADO;
    int l = LADO;
    int vx = PASSO;
    int vy = PASSO;
};

#endif
