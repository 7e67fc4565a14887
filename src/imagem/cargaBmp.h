// Loading the character's BMP picture: the file is read once, checked, and only then decoded by the library, from
// those same bytes.
#ifndef CARGA_BMP_H
#define CARGA_BMP_H

#include <string>
#include <vector>

struct BITMAP;

// Checks the bytes, rewrites them into the form the library's reader decodes exactly where they are not in it
// yet, then decodes them at the current colour depth and conversion; null, with `problema` set, when they are
// refused or the library still makes nothing of them. The bytes are taken, so that the rewriting can be made over
// them.
BITMAP *carregarBmpDaMemoria(std::vector<unsigned char> dados, std::string &problema);

// Reads the file, then as carregarBmpDaMemoria.
BITMAP *carregarBmp(const char *arquivo, std::string &problema);

#endif
