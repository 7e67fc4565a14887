// Termination requests, the part every system shares: the first request, and whether the frame loop is there to
// see it; the systems' own parts take the signals in.
#include "sistema/sinais.h"

#include <atomic>

#include "sistema/sinais_so.h"

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// The first request's signal, or 0.
std::atomic<int> pedido{0};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// True while the frame loop, or the teardown after it, is to see the request.
std::atomic<bool> doLaco{false};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

int anotarPedido(int sinal)
{
    int nenhum = 0;
    pedido.compare_exchange_strong(nenhum, sinal);
    // Paired with repetirSinal, which clears doLaco before it reads the request: one of the two sees the other.
    return doLaco.load() ? 0 : pedido.load();
}

void entregarSinaisAoLaco()
{
    doLaco.store(true);
}

bool encerramentoPedido()
{
    return pedido.load(std::memory_order_relaxed) != 0;
}

void repetirSinal()
{
    doLaco.store(false);
    const int sinal = pedido.load();
    if (sinal != 0) {
        encerrarDepoisDoLaco(sinal);
    }
}
