// Reading a file's bytes, with the same promises on every operating system. Only a regular file is read. It is
// read whole, in binary, never blocking on a FIFO or device, and never past a size bound.
#ifndef LEITURA_H
#define LEITURA_H

#include <string>
#include <vector>

// Files above this size are not read at all.
constexpr long long BYTES_MAXIMOS = 256LL << 20;

// Reads the whole of `arquivo` into `dados`. False, with `problema` saying why, when it cannot.
bool lerArquivo(const char *arquivo, std::vector<unsigned char> &dados, std::string &problema);

#endif
