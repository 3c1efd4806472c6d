#pragma once
// The program's draws, replayed: MT19937 from the seed 0; a draw from
// 0 .. n-1 is floor(u * n / 2^32), and for a negative n it is
// floor(u * (n + 1) / 2^32), from n + 1 to 0. Written from that definition,
// not from the program's code, so that a fault there shows.

#include <cstdint>
#include <random>

#include "xclient.h"

namespace e2e {

class Draws {
public:
    std::int32_t random(std::int32_t n) {
        const std::int64_t two32 = std::int64_t(1) << 32;
        std::int64_t u = std::int64_t(engine_());
        std::int64_t product = u * (n >= 0 ? std::int64_t(n) : std::int64_t(n) + 1);
        std::int64_t floor = product >= 0 ? product / two32 : -((-product + two32 - 1) / two32);
        return std::int32_t(floor);
    }
    // Where a hover takes a button of that size in a form of that size:
    // the horizontal draw first, 5 pixels clear of the left and top edges.
    Rect next(int formWidth, int formHeight, int buttonWidth, int buttonHeight) {
        const int margin = 5;
        int left = random(formWidth - 2 * margin - buttonWidth) + margin;
        int top = random(formHeight - 2 * margin - buttonHeight) + margin;
        return {left, top, buttonWidth, buttonHeight};
    }

private:
    std::mt19937 engine_{0};
};

}  // namespace e2e
