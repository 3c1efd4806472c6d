#pragma once
// The program's draws, replayed: MT19937 from the seed 0, written from its
// definition (Matsumoto and Nishimura, 1998: init_genrand and
// genrand_int32), not from the program's code, so that a fault there
// shows. A draw from 0 .. n-1 is floor(u * n / 2^32); for a negative n it
// is floor(u * (n + 1) / 2^32), from n + 1 to 0.

#include <cstdint>
#include <functional>

#include "geometry.h"

namespace testkit {

class Mt19937 {
public:
    explicit Mt19937(std::uint32_t seed) {
        mt_[0] = seed;
        for (int i = 1; i < kN; ++i)
            mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + std::uint32_t(i);
    }

    std::uint32_t next() {
        if (i_ == kN) {
            for (int k = 0; k < kN; ++k) {
                std::uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % kN] & 0x7FFFFFFFu);
                mt_[k] = mt_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
            }
            i_ = 0;
        }
        std::uint32_t y = mt_[i_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr int kN = 624, kM = 397;
    std::uint32_t mt_[kN];
    int i_ = kN;
};

// Random(n) for the generator's output u.
inline std::int32_t DrawOf(std::uint32_t u, std::int32_t n) {
    std::int64_t m = n < 0 ? std::int64_t(n) + 1 : n;
    std::int64_t p = std::int64_t(u) * m;  // |p| < 2^63
    constexpr std::int64_t k = std::int64_t(1) << 32;
    std::int64_t q = p / k;
    if (p % k != 0 && p < 0) --q;  // division truncates; the draw floors
    return std::int32_t(q);
}

// The draws of a run of the program, from its first on.
class Draws {
public:
    std::int32_t random(std::int32_t n) {
        ++count_;
        return DrawOf(mt_.next(), n);
    }
    long count() const { return count_; }

    // Where a hover takes a button of that size in a form of that size:
    // the horizontal draw first, 5 pixels clear of the left and top edges.
    Rect next(int formWidth, int formHeight, int buttonWidth, int buttonHeight) {
        const int margin = 5;
        int left = random(formWidth - 2 * margin - buttonWidth) + margin;
        int top = random(formHeight - 2 * margin - buttonHeight) + margin;
        return {left, top, buttonWidth, buttonHeight};
    }

    // A replay in step with a generator that has been drawn from for a
    // while, however often: two draws of `program` are looked for in the
    // replay's stream. So a test that stopped half-way leaves the next one
    // in step all the same.
    static Draws inStepWith(const std::function<std::int32_t(std::int32_t)>& program) {
        constexpr std::int32_t n = INT32_MAX;  // keeps 31 of each output's 32 bits
        std::int32_t first = program(n), second = program(n);
        Draws d;
        std::int32_t a = d.random(n), b = d.random(n);
        for (long limit = 100000000; (a != first || b != second) && d.count() < limit;) {
            a = b;
            b = d.random(n);
        }
        return d;
    }

private:
    Mt19937 mt_{0};
    long count_ = 0;
};

}  // namespace testkit
