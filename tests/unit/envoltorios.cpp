// The replacements that the linker puts in front of the library's and the system's own calls (-Wl,--wrap=NAME sends
// every call of NAME to __wrap_NAME, and __real_NAME to the library).
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
#include "envoltorios.h"

#include <allegro.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

bool simulando = false;             // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
RoteiroDeInicio roteiroAtual;       // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::vector<std::string> chamadas;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::size_t limiteDeLeitura = 0;    // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
bool linhasRecusadas = false;       // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
bool prazosAnotados = false;        // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
long long ultimoPrazo = -1;         // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void escreverChamadas()
{
    // The library's message went to standard output, buffered: it comes first.
    static_cast<void>(std::fflush(stdout));
    std::string linha = "calls:";
    for (const std::string &chamada : chamadas) {
        linha += (linha.back() == ':' ? " " : ", ") + chamada;
    }
    std::fprintf(stderr, "%s\n", linha.c_str());
}

// Records the call; true when the script makes it fail, with the library's error text set as the library does.
// Limits the address space to what the process has mapped and `kib` KiB more.
void deixarSobra(std::size_t kib)
{
    long paginas = 0;
    std::ifstream("/proc/self/statm") >> paginas;
    const rlim_t limite = (static_cast<rlim_t>(paginas) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE))) + (kib << 10U);
    const rlimit curto{limite, limite};
    setrlimit(RLIMIT_AS, &curto);
}

bool registrar(const std::string &chamada, RoteiroDeInicio::Falha falha)
{
    chamadas.push_back(chamada);
    if (roteiroAtual.falha != falha) {
        return false;
    }
    if (roteiroAtual.semMemoria) {
        deixarSobra(roteiroAtual.sobraEmKib);
    }
    linhasRecusadas = roteiroAtual.semLinhas;
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, roteiroAtual.erro);
    errno = roteiroAtual.erroDoSistema;
    return true;
}

// The library's desktop_color_depth() is inline and asks the system driver, so the driver's method is replaced.
int profundidadeDaArea()
{
    chamadas.emplace_back("desktop_color_depth");
    return roteiroAtual.profundidadeDaArea;
}

}  // namespace

void simularInicio(const RoteiroDeInicio &roteiro)
{
    static SYSTEM_DRIVER sistema = *system_driver;
    sistema.desktop_color_depth = profundidadeDaArea;
    system_driver = &sistema;
    roteiroAtual = roteiro;
    simulando = true;
    allegro_error[0] = '\0';
    static_cast<void>(std::atexit(escreverChamadas));
}

void lerAosPoucos(std::size_t bytes)
{
    limiteDeLeitura = bytes;
}

std::vector<std::pair<int, int>> &bitmapsLiberados()
{
    static std::vector<std::pair<int, int>> registro;
    return registro;
}

extern "C" {

void __real_destroy_bitmap(BITMAP *bitmap);
BITMAP *__real_create_bitmap(int largura, int altura);
int __real__install_allegro_version_check(int sistema, int *erro, int (*aoSair)(void (*)()), int versao);
void __real_set_color_depth(int profundidade);
int __real_set_gfx_mode(int placa, int largura, int altura, int larguraVirtual, int alturaVirtual);
int __real_install_timer();
int __real_install_keyboard();
int __real_install_mouse();
ssize_t __real_read(int descritor, void *destino, std::size_t quantos);

ssize_t __wrap_read(int descritor, void *destino, std::size_t quantos)
{
    return __real_read(descritor, destino, limiteDeLeitura == 0 ? quantos : std::min(quantos, limiteDeLeitura));
}

void __wrap_destroy_bitmap(BITMAP *bitmap)
{
    if (bitmap != nullptr) {
        bitmapsLiberados().emplace_back(bitmap->w, bitmap->h);
    }
    __real_destroy_bitmap(bitmap);
}

// Fresh memory may hold anything: every bitmap the game or a test creates starts full of garbage, so that a bitmap
// used without being cleared shows it.
BITMAP *__wrap_create_bitmap(int largura, int altura)
{
    BITMAP *novo = __real_create_bitmap(largura, altura);
    if (novo != nullptr) {
        const auto bytes = static_cast<std::size_t>(novo->w) * ((bitmap_color_depth(novo) + 7) / 8);
        for (int linha = 0; linha < novo->h; ++linha) {
            std::memset(novo->line[linha], 0xA5, bytes);
        }
    }
    return novo;
}

// allegro_init() is a macro for this call.
int __wrap__install_allegro_version_check(int sistema, int *erro, int (*aoSair)(void (*)()), int versao)
{
    if (!simulando) {
        return __real__install_allegro_version_check(sistema, erro, aoSair, versao);
    }
    return registrar(sistema == SYSTEM_AUTODETECT ? "allegro_init" : "install_allegro(" + std::to_string(sistema) + ")",
                     RoteiroDeInicio::Falha::biblioteca)
               ? -1
               : 0;
}

void __wrap_set_color_depth(int profundidade)
{
    if (!simulando) {
        __real_set_color_depth(profundidade);
        return;
    }
    chamadas.push_back("set_color_depth(" + std::to_string(profundidade) + ")");
}

int __wrap_set_gfx_mode(int placa, int largura, int altura, int larguraVirtual, int alturaVirtual)
{
    if (!simulando) {
        return __real_set_gfx_mode(placa, largura, altura, larguraVirtual, alturaVirtual);
    }
    const std::string nome = placa == GFX_AUTODETECT_WINDOWED ? "GFX_AUTODETECT_WINDOWED" : std::to_string(placa);
    return registrar("set_gfx_mode(" + nome + ", " + std::to_string(largura) + ", " + std::to_string(altura) + ", " +
                         std::to_string(larguraVirtual) + ", " + std::to_string(alturaVirtual) + ")",
                     RoteiroDeInicio::Falha::janela)
               ? -1
               : 0;
}

int __wrap_install_timer()
{
    if (!simulando) {
        return __real_install_timer();
    }
    chamadas.emplace_back("install_timer");
    return 0;
}

int __wrap_install_keyboard()
{
    if (!simulando) {
        return __real_install_keyboard();
    }
    return registrar("install_keyboard", RoteiroDeInicio::Falha::teclado) ? -1 : 0;
}

int __wrap_install_mouse()
{
    if (!simulando) {
        return __real_install_mouse();
    }
    chamadas.emplace_back("install_mouse");
    return 0;
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

// The system's limits, as a test scripts them: one resource's soft and hard limits answered in place of its own.
namespace {

int recursoRespondido = -1;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
rlimit limiteRespondido{};   // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

void responderLimite(int recurso, rlim_t brando, rlim_t duro)
{
    recursoRespondido = recurso;
    limiteRespondido = {brando, duro};
}

void anotarPrazos()
{
    prazosAnotados = true;
}

long long prazoAnotado()
{
    return ultimoPrazo;
}

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {
int __real_setitimer(__itimer_which_t qual, const itimerval *novo, itimerval *antigo);

int __wrap_setitimer(__itimer_which_t qual, const itimerval *novo, itimerval *antigo)
{
    if (prazosAnotados && qual == ITIMER_REAL) {
        constexpr long long MICROSSEGUNDOS = 1000000;
        ultimoPrazo = static_cast<long long>(novo->it_value.tv_sec) * MICROSSEGUNDOS + novo->it_value.tv_usec;
        return 0;
    }
    return __real_setitimer(qual, novo, antigo);
}

int __real_getrlimit(__rlimit_resource_t recurso, rlimit *limite);

int __wrap_getrlimit(__rlimit_resource_t recurso, rlimit *limite)
{
    if (static_cast<int>(recurso) == recursoRespondido) {
        *limite = limiteRespondido;
        return 0;
    }
    return __real_getrlimit(recurso, limite);
}

int __real_pthread_create(pthread_t *linha, const pthread_attr_t *atributos, void *(*rotina)(void *), void *argumento);

// Only the game's own calls come here: the C++ library's threads are made inside it, past the wrap.
int __wrap_pthread_create(pthread_t *linha, const pthread_attr_t *atributos, void *(*rotina)(void *), void *argumento)
{
    if (linhasRecusadas) {
        return EAGAIN;
    }
    return __real_pthread_create(linha, atributos, rotina, argumento);
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
