// Loading the character's BMP picture. The file is read once and checked; it is rewritten into the reader's own
// form where the file is valid but the reader would decode it wrongly, and checked again in that form. The
// library's BMP reader then decodes those very bytes, from memory, so that what was checked is what is decoded.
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
