/*
 * Small value types with integer coordinates and 8-bit colour channels, compared field by field.
 * The stream operators give GoogleTest something readable to print when a comparison fails.
 * Rectangles are half-open throughout: x + width and y + height are the first column and row
 * outside.
 */
#pragma once
// Points, rectangles, colours and pictures, as the tests speak of them.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace testkit {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    // With x 393 and width 75, columns 393 to 467 are inside and 468 is not; an empty rectangle
    // contains nothing.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// Halves round down: 75x25+393+120 has its centre at (430, 132).
inline Point centre(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// What two rectangles share; an empty one when nothing.
inline Rect intersection(Rect a, Rect b) {
    int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    int x1 = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    int y1 = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    // Rectangles that merely touch share nothing, and the result is then all zeros, with no trace
    // of where they met.
    return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    static constexpr Rgb hex(std::uint32_t v) {
        return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    }
    int lightness() const { return r + g + b; }  // 0 .. 765
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// Pixels read back from a window, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    bool empty() const { return pixels.empty(); }
    // Unchecked: x and y must lie within width and height, so test empty() first on a picture that
    // may have failed.
    Rgb at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// "75x25+393+120"
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    // A negative offset brings its own minus sign, so the plus is left out.
    return out << r.width << "x" << r.height << (r.x < 0 ? "" : "+") << r.x << (r.y < 0 ? "" : "+") << r.y;
}

inline std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

// "#F0F0F0"
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    // Room for the hash, six digits and the closing NUL.
    char s[8];
    std::snprintf(s, sizeof s, "#%02X%02X%02X", c.r, c.g, c.b);
    return out << s;
}

}  // namespace testkit
