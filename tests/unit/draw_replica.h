#pragma once
// What Random must give, worked out apart from the program's own code: a
// Mersenne Twister written from its definition (Matsumoto and Nishimura,
// 1998: init_genrand and genrand_int32), not the standard library's, and
// the draw taken as floor(u * n / 2^32).

#include <cstdint>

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

// Random(n) for the output u: n >= 0 gives floor(u * n / 2^32); n < 0 is
// raised by one first, which gives n + 1 .. 0.
inline std::int32_t DrawOf(std::uint32_t u, std::int32_t n) {
    std::int64_t m = n < 0 ? std::int64_t(n) + 1 : n;
    std::int64_t p = std::int64_t(u) * m;  // |p| < 2^63
    constexpr std::int64_t k = std::int64_t(1) << 32;
    std::int64_t q = p / k;
    if (p % k != 0 && p < 0) --q;  // division truncates; the draw floors
    return std::int32_t(q);
}

// Follows the one generator of the process: every draw a test takes from
// Random must be matched by one here, so that the expected values stay in
// step whatever ran before.
class DrawReplica {
public:
    std::int32_t Next(std::int32_t n) {
        ++count_;
        return DrawOf(mt_.next(), n);
    }
    long Count() const { return count_; }

private:
    Mt19937 mt_{0};
    long count_ = 0;
};

inline DrawReplica& Replica() {
    static DrawReplica r;
    return r;
}
