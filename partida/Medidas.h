// Summaries of repeated measurements, which the benchmarks share: the median, and a ratio with the spread of the
// rounds' own ratios.
#ifndef MEDIDAS_H
#define MEDIDAS_H

#include <string>
#include <vector>

// The middle value, the higher of the two middle ones for an even count; 0 for none.
double mediana(std::vector<double> valores);

// The ratio of the medians of `nossos` and `deles`, then in brackets the lowest and highest of the rounds' own
// ratios, the n-th of `nossos` over the n-th of `deles`, which was measured beside it: "0.98 [0.95, 1.02]", with
// `casas` decimals. "-" where `deles` has no positive median.
std::string razoes(const std::vector<double> &nossos, const std::vector<double> &deles, int casas);

#endif
