// Preloaded into the real game: the C++ library's operator new fails, by std::bad_alloc, at the call whose number
// JOGO_FALHA_NEW gives (counted from the first, in every thread), and at no other.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> chamadas{0};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

long chamadaQueFalha()
{
    static const long chamada = [] {
        const char *valor = std::getenv("JOGO_FALHA_NEW");
        return valor != nullptr ? std::strtol(valor, nullptr, 10) : 0L;
    }();
    return chamada;
}

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc,hicpp-no-malloc): the replacement allocates as the library's own does.
void *operator new(std::size_t tamanho)
{
    void *bloco = ++chamadas == chamadaQueFalha() ? nullptr : std::malloc(tamanho != 0 ? tamanho : 1);
    if (bloco == nullptr) {
        throw std::bad_alloc();
    }
    return bloco;
}

void *operator new[](std::size_t tamanho)
{
    return operator new(tamanho);
}

void operator delete(void *bloco) noexcept
{
    std::free(bloco);
}

void operator delete[](void *bloco) noexcept
{
    std::free(bloco);
}

void operator delete(void *bloco, std::size_t /*tamanho*/) noexcept
{
    std::free(bloco);
}

void operator delete[](void *bloco, std::size_t /*tamanho*/) noexcept
{
    std::free(bloco);
}
// NOLINTEND(cppcoreguidelines-no-malloc,hicpp-no-malloc)
