// A private Xvfb server for one test suite: started on a display number it picks itself, stopped on destruction.
#ifndef SERVIDOR_X_H
#define SERVIDOR_X_H

#include <sys/types.h>

#include <string>

class ServidorX {
public:
    // A screen of largura x altura pixels at the given depth (8, 16, 24); with `autorizacao`, the file of cookies
    // (as xauth writes it) that a client must show one of, else every local client is let in.
    explicit ServidorX(int profundidade, int largura = 1024, int altura = 768, const std::string &autorizacao = "");
    ~ServidorX();
    ServidorX(const ServidorX &) = delete;
    ServidorX &operator=(const ServidorX &) = delete;

    // The value for DISPLAY, such as ":3".
    const std::string &nome() const { return display; }

    // Stops the server (SIGSTOP), as a hung server or compositor stops answering, and lets it go on again; a
    // stopped server is let go on before it is stopped for good.
    void parar() const;
    void continuar() const;

private:
    pid_t pid = -1;
    std::string display;
};

#endif
