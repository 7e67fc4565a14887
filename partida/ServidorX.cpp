// Starts Xvfb with -displayfd, so the server itself picks a free display and says which, with no race.
#include "ServidorX.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <vector>

namespace {

// Bounds the wait for each byte, not for the whole number, since lerNumero polls afresh before
// every read.
constexpr int ESPERA_MS = 20000;

// Reads a byte at a time up to the newline; a timeout or a closed pipe before any digit gives an
// empty string, which the constructor takes as a failed start.
std::string lerNumero(int fd)
{
    std::string numero;
    pollfd pronto{fd, POLLIN, 0};
    while (poll(&pronto, 1, ESPERA_MS) == 1) {
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') {
            break;
        }
        numero += c;
    }
    return numero;
}

}  // namespace

ServidorX::ServidorX(int profundidade, int largura, int altura)
{
    int canal[2];
    if (pipe(canal) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string tela =
        std::to_string(largura) + "x" + std::to_string(altura) + "x" + std::to_string(profundidade);
    const std::string fd = std::to_string(canal[1]);
    pid = fork();
    if (pid == 0) {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(canal[0]);
        // Quiet: looking for a free display, the server complains of every one that another server holds.
        const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nulo >= 0) {
            dup2(nulo, STDERR_FILENO);
        }
        std::vector<const char *> argv{"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                                       tela.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
        execvp("Xvfb", const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    close(canal[1]);
    const std::string numero = lerNumero(canal[0]);
    close(canal[0]);
    if (numero.empty()) {
        throw std::runtime_error("Xvfb did not start");
    }
    display = ":" + numero;
}

ServidorX::~ServidorX()
{
    kill(pid, SIGTERM);
    continuar();
    waitpid(pid, nullptr, 0);
}

void ServidorX::parar() const
{
    kill(pid, SIGSTOP);
    // Stopped only once the system says so: a client's request sent sooner might still be answered.
    int estado = 0;
    waitpid(pid, &estado, WUNTRACED);
}

void ServidorX::continuar() const
{
    kill(pid, SIGCONT);
}
