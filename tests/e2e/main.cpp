// The main of every end-to-end test executable.

#include <gtest/gtest.h>

#include <cstdio>

#include "arguments.h"
#include "private_home.h"

int main(int argc, char** argv) {
#ifdef OPROS_UNDER_WAYLAND
    // Only the suites instantiated under sway (the command line may narrow it).
    GTEST_FLAG_SET(filter, "*/Sway");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    e2e::parseArguments(argc, argv);
    // Before anything is started, so that everything started inherits it.
    e2e::PrivateHome home;
    if (!home.ok()) {
        std::fprintf(stderr, "%s\n", home.error().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
