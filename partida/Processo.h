// A program run as a child of the test: its arguments, working directory and environment, its captured output
// and how it ended.
#ifndef PROCESSO_H
#define PROCESSO_H

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct Execucao {
    std::string programa;
    std::vector<std::string> argumentos;
    std::string pasta;
    // Variables to set; an empty optional removes the variable.
    std::map<std::string, std::optional<std::string>> ambiente;
    // Signals the program starts with ignored, as under nohup or as a background job of a script; every other one
    // starts with its default action. The braces here and below let a run leave them out without GCC's
    // missing-initializer warning.
    std::vector<int> ignorados{};  // NOLINT(readability-redundant-member-init)
    // Resource limits (RLIMIT_AS, RLIMIT_NOFILE...) the program starts with, as under ulimit.
    std::map<int, unsigned long> limites{};  // NOLINT(readability-redundant-member-init)
    // Standard descriptors (0, 1, 2) it starts with closed, as `>&-` starts it; its output is captured only on those
    // left open.
    std::vector<int> fechados{};  // NOLINT(readability-redundant-member-init)
    // A user (and group) id to run it as, in place of the test's own, which must then be root's: a limit on
    // processes counts the user's own, and binds no root.
    std::optional<unsigned int> usuario{};  // NOLINT(readability-redundant-member-init)
    // Traced from its first instruction (PTRACE_TRACEME): it stops right after exec, for the test to follow.
    bool rastreado = false;
};

// Has `biblioteca` loaded into the program before its own libraries (LD_PRELOAD), wherever it lies.
void precarregar(Execucao &execucao, const std::string &biblioteca);

// A user id for Execucao::usuario that no account has and no process on the machine runs as, so that a limit on
// processes counts the program's alone. It is drawn from 2^30 ids rather than taken from this process's id, which
// repeats in runs side by side in PID namespaces of their own. Throws if a process already runs as it.
unsigned int usuarioProprio();

class Processo {
public:
    explicit Processo(const Execucao &execucao);
    ~Processo();
    Processo(const Processo &) = delete;
    Processo &operator=(const Processo &) = delete;

    // Waits up to `espera` for the process to end; true if it has.
    bool terminou(std::chrono::milliseconds espera);
    // The wait status once it has ended.
    int status() const { return estado; }
    // What it wrote to standard output and standard error.
    std::string saida() const;
    void sinal(int numero) const;
    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    int estado = 0;
    bool acabou = false;
    std::string arquivoDeSaida;
};

// "exit 0", "exit 255" or "signal 11", for messages.
std::string comoTerminou(int status);

#endif
