// Test entry: starts the library without hardware, once, for every unit test.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
