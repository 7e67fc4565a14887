// An LD_PRELOAD allocation counter: counts the calls that allocate heap memory in the program it is loaded into,
// and writes the count, at exit, to the file named by CONTADOR_ALOCACOES.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t tamanho);
void *__libc_calloc(size_t quantos, size_t tamanho);
void *__libc_realloc(void *antigo, size_t tamanho);
void *__libc_memalign(size_t alinhamento, size_t tamanho);
}

namespace {

std::atomic<unsigned long long> alocacoes{0};

__attribute__((destructor)) void gravar()
{
    const char *arquivo = std::getenv("CONTADOR_ALOCACOES");
    if (arquivo == nullptr) {
        return;
    }
    if (std::FILE *saida = std::fopen(arquivo, "w")) {
        std::fprintf(saida, "%llu\n", alocacoes.load());
        std::fclose(saida);
    }
}

}  // namespace

extern "C" {

void *malloc(size_t tamanho)
{
    ++alocacoes;
    return __libc_malloc(tamanho);
}

void *calloc(size_t quantos, size_t tamanho)
{
    ++alocacoes;
    return __libc_calloc(quantos, tamanho);
}

void *realloc(void *antigo, size_t tamanho)
{
    ++alocacoes;
    return __libc_realloc(antigo, tamanho);
}

void *memalign(size_t alinhamento, size_t tamanho)
{
    ++alocacoes;
    return __libc_memalign(alinhamento, tamanho);
}

int posix_memalign(void **destino, size_t alinhamento, size_t tamanho)
{
    ++alocacoes;
    *destino = __libc_memalign(alinhamento, tamanho);
    return *destino != nullptr ? 0 : 12;  // ENOMEM
}

void *aligned_alloc(size_t alinhamento, size_t tamanho)
{
    ++alocacoes;
    return __libc_memalign(alinhamento, tamanho);
}
}
