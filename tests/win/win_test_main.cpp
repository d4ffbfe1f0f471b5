// main() of every Windows test program: the crash filter first, then GoogleTest.

#include "crash_filter.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    zephyl::testhost::installCrashFilter();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
