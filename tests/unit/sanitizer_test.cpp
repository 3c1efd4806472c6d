// A sanitized build leaves allocation to the sanitizer, which then sees
// what the program's own allocation functions would let pass.

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace {

TEST(SanitizedBuild, ReportsANewArrayFreedByDelete) {
    // Through a pointer, so that the compiler does not refuse the mismatch.
    void* (*volatile allocate)(std::size_t) = ::operator new[];
    EXPECT_DEATH(::operator delete(allocate(16)), "alloc-dealloc-mismatch");
}

}  // namespace
