#include "memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

void* checkedRealloc(void* p, std::size_t size) {
    void* q = std::realloc(p, size ? size : 1);
    if (!q) {
        std::fputs("out of memory\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
    return q;
}

// The replaceable allocation functions, so that a static link takes nothing
// of libstdc++'s (whose operator new brings the exception runtime along).
void* operator new(std::size_t n) { return checkedRealloc(nullptr, n); }
void* operator new[](std::size_t n) { return checkedRealloc(nullptr, n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms belong to the same set: memory from one must be freed by
// the other's delete.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
