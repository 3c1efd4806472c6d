#pragma once
// What each suite of the Windows program's tests under Wine starts from:
// the program and a probe beside it (--program=, --probe=), and one Wine
// prefix for the whole suite, as making one takes seconds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "arguments.h"
#include "prefix.h"

namespace wine {

class PrefixSuite : public ::testing::Test {
protected:
    static const std::string& program() { return e2e::argument("program"); }
    static const std::string& probePath() { return e2e::argument("probe"); }
    static bool built() {
        return std::filesystem::is_regular_file(program()) && std::filesystem::is_regular_file(probePath());
    }

    static void SetUpTestSuite() {
        if (built()) prefix_ = new Prefix;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }

    // A fatal failure unless the build and the prefix are there.
    static void RequireThem() {
        ASSERT_TRUE(built()) << "there is no Windows build at " << program() << " (with " << probePath()
                             << "): make it with `cmake --preset windows -DBUILD_TESTING=ON && "
                                "cmake --build --preset windows` (or point OPROS_WINDOWS_EXE at one)";
        ASSERT_TRUE(prefix_ && prefix_->ok()) << "no Wine prefix: " << (prefix_ ? prefix_->error() : "");
    }

    static inline Prefix* prefix_ = nullptr;
};

}  // namespace wine
