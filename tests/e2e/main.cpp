// The main of every end-to-end test executable.

#include <gtest/gtest.h>

#include "arguments.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    e2e::parseArguments(argc, argv);
    return RUN_ALL_TESTS();
}
