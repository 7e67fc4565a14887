// Runs a child with its own environment and working directory; its output goes to a file read afterwards.
#include "Processo.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Starts a program in a forked child whose output goes to a temporary file, and lets the parent
// poll, signal and read it. The constructor builds the argument and environment arrays before the
// fork, so the child has just its settings to apply before execve. terminou collects the child and
// records that in acabou, which sinal and the destructor check so as not to signal a pid already
// collected.
std::vector<std::string> ambienteCom(const std::map<std::string, std::optional<std::string>> &mudancas)
{
    std::map<std::string, std::string> variaveis;
    for (char **entrada = environ; *entrada != nullptr; ++entrada) {
        const std::string texto(*entrada);
        const auto igual = texto.find('=');
        // Splits at the first '=', so A=b=c gives the name A and the value b=c.
        variaveis[texto.substr(0, igual)] = texto.substr(igual + 1);
    }
    for (const auto &[nome, valor] : mudancas) {
        // A change without a value removes the variable; an empty string keeps it, set to nothing.
        if (valor) {
            variaveis[nome] = *valor;
        } else {
            variaveis.erase(nome);
        }
    }
    std::vector<std::string> resultado;
    resultado.reserve(variaveis.size());
    for (const auto &[nome, valor] : variaveis) {
        resultado.push_back(nome + "=" + valor);
    }
    return resultado;
}

}  // namespace

void precarregar(Execucao &execucao, const std::string &biblioteca)
{
    // The loader splits LD_PRELOAD at spaces, which the tree's path may hold, so the library is named alone and found
    // through LD_LIBRARY_PATH, which splits at colons only. A library preloaded already stays.
    const std::filesystem::path caminho(biblioteca);
    const auto juntar = [&execucao](const std::string &nome, const std::string &valor, const char *separador) {
        const std::optional<std::string> &antes = execucao.ambiente[nome];
        execucao.ambiente[nome] = antes && !antes->empty() ? *antes + separador + valor : valor;
    };
    juntar("LD_PRELOAD", caminho.filename().string(), " ");
    juntar("LD_LIBRARY_PATH", caminho.parent_path().string(), ":");
    // The sanitizers' runtime refuses to start behind a library loaded before it; what the tests preload needs none
    // of its checks. Options the test runs with are kept.
    std::optional<std::string> &asan = execucao.ambiente["ASAN_OPTIONS"];
    if (!asan) {
        const char *herdado = std::getenv("ASAN_OPTIONS");
        asan = herdado != nullptr ? herdado : "";
    }
    if (asan->find("verify_asan_link_order") == std::string::npos) {
        asan = *asan + (asan->empty() ? "" : ":") + "verify_asan_link_order=0";
    }
}

Processo::Processo(const Execucao &execucao)
{
    std::string modelo = (std::filesystem::temp_directory_path() / "jogo-saida-XXXXXX").string();
    const int saida = mkstemp(modelo.data());
    if (saida < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    arquivoDeSaida = modelo;
    std::vector<std::string> argumentos{execucao.programa};
    argumentos.insert(argumentos.end(), execucao.argumentos.begin(), execucao.argumentos.end());
    const std::vector<std::string> ambiente = ambienteCom(execucao.ambiente);
    std::vector<char *> argv;
    argv.reserve(argumentos.size() + 1);
    for (const std::string &argumento : argumentos) {
        argv.push_back(const_cast<char *>(argumento.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    envp.reserve(ambiente.size() + 1);
    for (const std::string &variavel : ambiente) {
        envp.push_back(const_cast<char *>(variavel.c_str()));
    }
    envp.push_back(nullptr);

    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program starts as from an interactive shell, whatever this process blocks or ignores: a test run
        // in the background must not hand it SIGINT and SIGQUIT ignored.
        sigset_t nenhum;
        sigemptyset(&nenhum);
        sigprocmask(SIG_SETMASK, &nenhum, nullptr);
        for (int sinal = 1; sinal < NSIG; ++sinal) {
            signal(sinal, SIG_DFL);
        }
        for (const int sinal : execucao.ignorados) {
            signal(sinal, SIG_IGN);
        }
        dup2(saida, STDOUT_FILENO);
        dup2(saida, STDERR_FILENO);
        // The program gets standard input, output and error only, as from a shell: a limit on descriptors then
        // counts the same as under ulimit. They are set up before the limits, since under a limit of fewer than 3
        // descriptors they could not be.
        close(saida);
        for (const int fechado : execucao.fechados) {
            close(fechado);
        }
        for (const auto &[recurso, limite] : execucao.limites) {
            const rlimit novo{limite, limite};
            setrlimit(static_cast<__rlimit_resource_t>(recurso), &novo);
        }
        if (execucao.usuario &&
            (setgroups(0, nullptr) != 0 || setgid(*execucao.usuario) != 0 || setuid(*execucao.usuario) != 0)) {
            _exit(126);
        }
        if (execucao.rastreado) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        }
        if (chdir(execucao.pasta.c_str()) != 0) {
            _exit(126);
        }
        execve(execucao.programa.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(saida);
}

Processo::~Processo()
{
    // The wait after the kill collects the child, which would otherwise remain a zombie.
    if (!acabou) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    unlink(arquivoDeSaida.c_str());
}

bool Processo::terminou(std::chrono::milliseconds espera)
{
    const auto limite = std::chrono::steady_clock::now() + espera;
    while (!acabou) {
        // Polled before the deadline is checked, so a zero wait still notices a child that has
        // ended. Once acabou is set, later calls return at once.
        if (waitpid(pid, &estado, WNOHANG) == pid) {
            acabou = true;
        } else if (std::chrono::steady_clock::now() >= limite) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return acabou;
}

std::string Processo::saida() const
{
    std::ifstream arquivo(arquivoDeSaida);
    std::stringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

void Processo::sinal(int numero) const
{
    if (!acabou) {
        kill(pid, numero);
    }
}

unsigned int usuarioProprio()
{
    std::random_device sorteio;
    const unsigned int usuario = 0x40000000U + (sorteio() & 0x3FFFFFFFU);
    for (const std::filesystem::directory_entry &entrada : std::filesystem::directory_iterator("/proc")) {
        std::ifstream estado(entrada.path() / "status");
        for (std::string linha; std::getline(estado, linha);) {
            if (linha.rfind("Uid:", 0) == 0) {
                std::istringstream ids(linha.substr(4));
                unsigned int real = 0;
                ids >> real;
                if (real == usuario) {
                    throw std::runtime_error("process " + entrada.path().filename().string() + " already runs as " +
                                             std::to_string(usuario));
                }
            }
        }
    }
    return usuario;
}

std::string comoTerminou(int status)
{
    // The raw wait status packs both cases: on Linux 256 reads as "exit 1" and 9 as "signal 9".
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}
