// The tests make their application themselves: some run without one.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // A platform named by the caller (xcb under xvfb-run) is kept.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
