#pragma once
// What each suite of the Windows program's tests under Wine starts from:
// the program and a probe beside it (--program=, --probe=), and one Wine
// prefix for the whole suite, as making one takes seconds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "arguments.h"
#include "desktop.h"  // device(): logical pixels in device ones
#include "geometry.h"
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

// Logical pixels in device pixels at `dpi`, by the rule the X11 tests use.
inline int scaled(int logical, int dpi) { return e2e::device(logical, dpi / 96.0); }
inline testkit::Rect scaled(testkit::Rect r, int dpi) { return e2e::device(r, dpi / 96.0); }

// A suite of fixture Base whose program runs at the DPI of its parameter.
template <class Base>
class AtDpi : public Base, public ::testing::WithParamInterface<int> {
protected:
    // Room for the window at twice its size.
    static void SetUpTestSuite() {
        if (Base::built()) Base::prefix_ = new Prefix({"-screen", "0", "2560x1600x24"});
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Base::RequireThem());
        ASSERT_TRUE(Base::prefix_->setDpi(dpi())) << Base::prefix_->error();
        Base::SetUp();
    }

    int dpi() const { return this->GetParam(); }
    testkit::Rect device(testkit::Rect logical) const { return scaled(logical, dpi()); }
};

}  // namespace wine
