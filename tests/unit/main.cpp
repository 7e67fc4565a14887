// Test entry: starts the library without hardware, once, for every unit test.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "sem_tela.h"

// The linker's --wrap names for the library's own destroy_bitmap and the recorder in front of it.
extern "C" void
__real_destroy_bitmap(BITMAP *bitmap);  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

extern "C" void
__wrap_destroy_bitmap(BITMAP *bitmap)  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    if (bitmap != nullptr) {
        bitmapsLiberados().emplace_back(bitmap->w, bitmap->h);
    }
    __real_destroy_bitmap(bitmap);
}

std::vector<std::pair<int, int>> &bitmapsLiberados()
{
    static std::vector<std::pair<int, int>> registro;
    return registro;
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
