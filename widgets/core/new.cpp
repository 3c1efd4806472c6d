// The replaceable allocation functions, so that a static link takes nothing
// of libstdc++'s (whose operator new brings the exception runtime along).
// Not in a sanitized build: there the sanitizer's own must stand, or a
// new[] freed by delete would pass unseen.

#include <cstdlib>
#include <new>

#include "memory.h"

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
