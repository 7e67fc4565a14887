// Counting heap allocations: malloc, calloc and realloc are replaced in front of the C library's own (operator
// new and the library's allocations go through them); where AddressSanitizer owns the allocator, its allocation
// hook counts instead, operator new included.
#include "alocacoes.h"

#include <atomic>
#include <cstddef>

namespace {

std::atomic<bool> contando{false};
std::atomic<unsigned long long> alocacoes{0};

void contar()
{
    if (contando.load(std::memory_order_relaxed)) {
        alocacoes.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-inconsistent-declaration-parameter-name)
#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*aoAlocar)(const volatile void *, std::size_t),
                                                         void (*aoLiberar)(const volatile void *));

namespace {

void aoAlocar(const volatile void * /*bloco*/, std::size_t /*tamanho*/)
{
    contar();
}

void aoLiberar(const volatile void * /*bloco*/) {}

// Installed once, before main (the runtime takes both hooks or neither); it counts only while a test has switched
// the count on.
const int instalado = __sanitizer_install_malloc_and_free_hooks(aoAlocar, aoLiberar);

}  // namespace

#else

extern "C" {

void *__libc_malloc(std::size_t tamanho);
void *__libc_calloc(std::size_t quantos, std::size_t tamanho);
void *__libc_realloc(void *antigo, std::size_t tamanho);

void *malloc(std::size_t tamanho)
{
    contar();
    return __libc_malloc(tamanho);
}

void *calloc(std::size_t quantos, std::size_t tamanho)
{
    contar();
    return __libc_calloc(quantos, tamanho);
}

void *realloc(void *antigo, std::size_t tamanho)
{
    contar();
    return __libc_realloc(antigo, tamanho);
}
}

#endif
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-inconsistent-declaration-parameter-name)

ContagemDeAlocacoes::ContagemDeAlocacoes()
{
    alocacoes = 0;
    contando = true;
}

ContagemDeAlocacoes::~ContagemDeAlocacoes()
{
    contando = false;
}

unsigned long long ContagemDeAlocacoes::total()
{
    return alocacoes.load();
}
