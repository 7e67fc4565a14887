// The keyboard map changed over and over on an X server, as `xmodmap` run in a loop changes it: every change
// sends every client a MappingNotify, and each client reads the whole map again.
#ifndef TECLAS_MUDANDO_H
#define TECLAS_MUDANDO_H

#include <atomic>
#include <string>
#include <thread>

class TeclasMudando {
public:
    // Starts changing the map of the server `display`, on a connection and a thread of its own, until destroyed.
    explicit TeclasMudando(const std::string &display);
    ~TeclasMudando();
    TeclasMudando(const TeclasMudando &) = delete;
    TeclasMudando &operator=(const TeclasMudando &) = delete;

    // How many changes the server has taken so far.
    unsigned long mudancas() const { return feitas.load(); }

private:
    void mudar(const std::string &display);

    std::atomic<bool> parar{false};
    std::atomic<unsigned long> feitas{0};
    std::thread linha;
};

#endif
