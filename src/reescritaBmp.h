// Rewriting a valid BMP file's bytes into the form the library's reader decodes exactly. Pure: bytes in, bytes out,
// no file and no library.
#ifndef REESCRITA_BMP_H
#define REESCRITA_BMP_H

#include <vector>

// Each step takes a file that problemaNoBmp accepts and returns one that it accepts too and that shows the same
// picture; a file the step has nothing to do with comes back as it is.

// Bit fields the reader does not decode exactly (other masks, or an alpha mask) to 32-bit BI_RGB, bottom-up. With
// an alpha channel, a pixel whose alpha is under half its full value becomes the mask colour (255, 0, 255), unless
// alpha is 0 in every pixel: that file is taken as opaque.
std::vector<unsigned char> camposEmRgb32(std::vector<unsigned char> bmp);

// 2-bit pixels to 8-bit ones with the same palette, bottom-up.
std::vector<unsigned char> doisBitsEmOito(std::vector<unsigned char> bmp);

// Uncompressed rows stored top-down to bottom-up.
std::vector<unsigned char> deBaixoParaCima(std::vector<unsigned char> bmp);

// Any other info header to the 40-byte one (colour-space data and profiles dropped), bit-field masks right after
// it, the palette cut to the colours the header gives the picture, and nothing between those and the pixels.
// A file with an alpha mask is left to camposEmRgb32.
std::vector<unsigned char> cabecalhoDoLeitor(std::vector<unsigned char> bmp);

// Every step, in that order: a file already in the reader's form comes back unchanged.
std::vector<unsigned char> reescreverBmp(std::vector<unsigned char> bmp);

#endif
