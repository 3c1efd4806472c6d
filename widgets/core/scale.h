#pragma once
// Logical pixels (96 to the inch) and a screen's device pixels. The core and
// the program only ever see logical ones; a backend maps them at its edge,
// positions and sizes each on their own, rounding half away from zero, so
// that a logical place lands on the same device place whatever asked for it.

#include "controls.h"

class TScale {
public:
    // Scales outside this range are a misreading, not a screen.
    static constexpr double kMin = 0.5;
    static constexpr double kMax = 8.0;

    constexpr TScale() = default;
    // A factor outside [kMin, kMax], or not a number, gives 1.
    constexpr explicit TScale(double factor) : factor_(factor >= kMin && factor <= kMax ? factor : 1.0) {}
    // The scale of a screen of `dpi` dots per inch.
    static constexpr TScale FromDpi(double dpi) { return TScale(dpi / 96.0); }

    constexpr double Factor() const { return factor_; }
    constexpr bool Unity() const { return factor_ == 1.0; }

    constexpr int ToDevice(int logical) const { return Round(logical * factor_); }
    constexpr int ToLogical(int device) const { return Round(device / factor_); }
    // A line of `logical` width: never thinner than one device pixel.
    constexpr int LineToDevice(int logical) const {
        int d = ToDevice(logical);
        return logical > 0 && d < 1 ? 1 : d;
    }
    constexpr TRect ToDevice(const TRect& r) const {
        int left = ToDevice(r.Left), top = ToDevice(r.Top);
        return {left, top, left + ToDevice(r.Right - r.Left), top + ToDevice(r.Bottom - r.Top)};
    }

    constexpr bool operator==(const TScale& o) const { return factor_ == o.factor_; }
    constexpr bool operator!=(const TScale& o) const { return factor_ != o.factor_; }

private:
    static constexpr int Round(double v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5); }
    double factor_ = 1.0;
};
