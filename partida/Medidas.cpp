// The median and the ratios with their spread.
#include "Medidas.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

// The vector is a copy, so sorting it leaves the caller's rounds in the order that razoes pairs by
// index.
double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    return valores.empty() ? 0.0 : valores[valores.size() / 2];
}

std::string razoes(const std::vector<double> &nossos, const std::vector<double> &deles, int casas)
{
    const double delesNoMeio = mediana(deles);
    if (delesNoMeio <= 0) {
        return "-";
    }
    double menor = 0;
    double maior = 0;
    bool primeira = true;
    for (std::size_t i = 0; i < std::min(nossos.size(), deles.size()); ++i) {
        // A round without a positive divisor gives no ratio, yet still counts in the medians.
        if (deles[i] > 0) {
            const double razao = nossos[i] / deles[i];
            // The first ratio seeds both bounds; otherwise the initial 0 would stay the lowest of
            // positive ratios.
            menor = primeira ? razao : std::min(menor, razao);
            maior = primeira ? razao : std::max(maior, razao);
            primeira = false;
        }
    }
    std::ostringstream texto;
    // With {2, 4, 9} over {2, 5, 3} and two decimals: 4 / 3 gives "1.33 [0.80, 3.00]".
    texto << std::fixed << std::setprecision(casas) << mediana(nossos) / delesNoMeio << " [" << menor << ", " << maior
          << "]";
    return texto.str();
}
