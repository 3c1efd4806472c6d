#pragma once
// What pictures of the window show: where text's ink lies.

#include <algorithm>

#include "geometry.h"

namespace testkit {

inline bool dark(Rgb c) { return c.r < 80 && c.g < 80 && c.b < 80; }

// The pixels of `img` that `isInk` takes for ink.
struct Ink {
    Rect box;          // around all of them; empty when there are none
    int count = 0;
    int outside = 0;   // of those, the ones outside `within`
    int darkest = 765;  // the least lightness among them
    bool empty() const { return count == 0; }
};

template <class IsInk>
Ink inkOf(const Image& img, Rect within, IsInk isInk) {
    Ink ink;
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            Rgb c = img.at(x, y);
            if (!isInk(c)) continue;
            ++ink.count;
            if (!within.contains({x, y})) ++ink.outside;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            ink.darkest = std::min(ink.darkest, c.lightness());
        }
    }
    if (ink.count) ink.box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return ink;
}

}  // namespace testkit
