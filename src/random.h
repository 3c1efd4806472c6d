#pragma once
// The program's pseudo-random draws.

#include <cstdint>

// A draw from 0 to n - 1 (from n + 1 to 0 when n is negative; 0 when n is 0),
// taken from one 32-bit Mersenne Twister that starts from the seed 0 in every
// run and is never reseeded, so that a run can be replayed.
std::int32_t Random(std::int32_t n);
