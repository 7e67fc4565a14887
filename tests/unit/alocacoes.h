// A count of the heap allocations made in the whole process, the library included, while a test has it on.
#ifndef ALOCACOES_H
#define ALOCACOES_H

// Counts from zero while it lives.
class ContagemDeAlocacoes {
public:
    ContagemDeAlocacoes();
    ~ContagemDeAlocacoes();
    ContagemDeAlocacoes(const ContagemDeAlocacoes &) = delete;
    ContagemDeAlocacoes &operator=(const ContagemDeAlocacoes &) = delete;

    static unsigned long long total();
};

#endif
