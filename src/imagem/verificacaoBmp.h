// The check of a BMP file's bytes: whether they are a picture the program can show, read without overrunning
// memory or stalling, and whether the library's BMP reader decodes them exactly as they stand. The check follows
// the format as Windows and OS/2 define it: the "BM" mark, an info header of one of the format's versions, the bit
// counts and compressions that go together, bit-field masks that are runs of bits apart from one another, a
// palette that fits before the pixel offset, uncompressed pixels wholly inside the file, and RLE streams whose
// every run stays inside the picture. Bytes in, verdict out: no file, no library.
#ifndef VERIFICACAO_BMP_H
#define VERIFICACAO_BMP_H

#include <cstddef>
#include <string>

#include "imagem/formatoBmp.h"

// What keeps these bytes from being a BMP picture the program shows, or an empty text when nothing does. The layout
// it read is left in `formato`, with what keeps the library's reader from decoding it as it stands.
std::string problemaNoBmp(const unsigned char *dados, std::size_t tamanho, FormatoBmp &formato);

#endif
