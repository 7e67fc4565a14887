// Writing the files a test or benchmark sets up: pictures, corpora, the game's data folder.
#ifndef ARQUIVOS_H
#define ARQUIVOS_H

#include <filesystem>
#include <vector>

// Creates or replaces `arquivo` with exactly these bytes; throws when they cannot all be written, so that a test
// never goes on with a file cut short.
void gravarBytes(const std::filesystem::path &arquivo, const std::vector<unsigned char> &bytes);

#endif
