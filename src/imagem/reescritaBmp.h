// Rewriting a valid BMP file's bytes into the form the library's BMP reader decodes exactly. The layout the check
// read is laid out again with a 40-byte header, each byte written once, row by row. Pure: bytes in, bytes out, no
// file and no library.
#ifndef REESCRITA_BMP_H
#define REESCRITA_BMP_H

#include <vector>

#include "imagem/formatoBmp.h"

// For a file the check accepts, with the layout it gave: the same picture as a file that the check accepts too and
// that the library's reader decodes exactly, made in one pass. It is written over the file's own bytes where no
// pixel grows and the new header is no longer than the old, so the picture is never held twice. Otherwise it goes
// into one new buffer of its final size. The new file has a 40-byte header, the 8-8-8 masks right after it where
// it keeps them, the palette cut to the colours the header gives the picture, then the rows bottom-up. Pixels the
// reader decodes exactly stay as they are. The others are rewritten:
// - 2-bit pixels to 8-bit ones with the same palette.
// - OS/2's RLE24 to 24-bit rows. The pixels that moves and ends of line skip are the mask colour.
// - 16-bit pixels, other bit fields, alpha and 64-bit pixels to 32-bit BI_RGB, each channel scaled to 8 bits and
//   rounded. 64-bit pixels hold 16 bits a channel, 8192 for full, in linear light, as Windows' own imaging writes
//   them. They are shown in sRGB.
// - With an alpha channel, a pixel whose alpha is under half its full value becomes the mask colour (255, 0, 255).
//   An opaque pixel of that colour becomes (255, 1, 255), which the library's conversion to the screen's depth
//   keeps apart from the mask colour. A file whose alpha is 0 in every pixel is taken as having none.
// A file already in the reader's form comes back as it is.
std::vector<unsigned char> reescreverBmp(std::vector<unsigned char> arquivo, const FormatoBmp &formato);

#endif
