#include "random.h"

#include <random>

namespace {
std::mt19937 generator(0);
}

std::int32_t Random(std::int32_t n) {
    std::uint32_t u = static_cast<std::uint32_t>(generator());
    if (n >= 0) return static_cast<std::int32_t>((std::uint64_t(u) * std::uint32_t(n)) >> 32);
    // Raised by one and multiplied as signed, which gives n + 1 .. 0.
    std::int64_t m = std::int64_t(n) + 1;
    return static_cast<std::int32_t>((std::int64_t(u) * m) >> 32);
}
