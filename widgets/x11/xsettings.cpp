#include "xsettings.h"

#include <cstdint>

namespace x11 {

namespace {

// The bytes of a property, each read checked against its end.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : p_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    void setMsbFirst(bool v) { msb_ = v; }
    std::uint8_t card8() { return take(1) ? p_[-1] : 0; }
    std::uint16_t card16() {
        if (!take(2)) return 0;
        return msb_ ? std::uint16_t(p_[-2] << 8 | p_[-1]) : std::uint16_t(p_[-1] << 8 | p_[-2]);
    }
    std::uint32_t card32() {
        if (!take(4)) return 0;
        const unsigned char* b = p_ - 4;
        return msb_ ? std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]
                    : std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
    }
    // n bytes and the padding to a multiple of 4 after them.
    StrView padded(std::uint32_t n) {
        const char* s = reinterpret_cast<const char*>(p_);
        std::size_t all = (std::size_t(n) + 3) & ~std::size_t(3);
        return take(all) ? StrView(s, n) : StrView();
    }
    void skip(std::size_t n) { take(n); }
    bool atEnd() const { return p_ == end_; }

private:
    bool take(std::size_t n) {
        if (!ok_ || n > std::size_t(end_ - p_)) return ok_ = false;
        p_ += n;
        return true;
    }
    const unsigned char* p_;
    const unsigned char* end_;
    bool msb_ = false;
    bool ok_ = true;
};

enum SettingType { kInteger = 0, kString = 1, kColour = 2 };

double clampedFactor(double f) { return f < TScale::kMin ? TScale::kMin : f > TScale::kMax ? TScale::kMax : f; }

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool parseXSettings(const unsigned char* data, std::size_t size, XSettings& out) {
    out = {};
    Reader r(data, size);
    std::uint8_t order = r.card8();
    if (order > 1) return false;
    r.setMsbFirst(order == 1);
    r.skip(3);
    r.card32();  // serial
    std::uint32_t count = r.card32();
    XSettings found;
    // Each setting takes 12 bytes at least: a count beyond the data ends the
    // loop at the first read past it.
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        std::uint8_t type = r.card8();
        r.skip(1);
        StrView name = r.padded(r.card16());
        r.card32();  // the serial of its last change
        if (type == kInteger) {
            auto v = std::int32_t(r.card32());
            if (name == "Xft/DPI" && v > 0) found.dpi = v;
            else if (name == "Gdk/WindowScalingFactor" && v > 0) found.windowScale = v;
        } else if (type == kString) {
            StrView value = r.padded(r.card32());
            if (r.ok() && name == "Net/ThemeName") found.theme = themeNamed(value);
        } else if (type == kColour) {
            r.skip(8);
        } else {
            return false;  // a type whose size is unknown: nothing after it can be read
        }
    }
    if (!r.ok()) return false;
    out = found;
    return true;
}

double resourceDpi(StrView text) {
    constexpr StrView kName("Xft.dpi", 7);
    double dpi = 0;
    const char* p = text.begin();
    const char* end = text.end();
    while (p < end) {
        const char* eol = p;
        while (eol < end && *eol != '\n') ++eol;
        const char* q = p;
        while (q < eol && blank(*q)) ++q;
        if (std::size_t(eol - q) > kName.size() && StrView(q, kName.size()) == kName) {
            q += kName.size();
            while (q < eol && blank(*q)) ++q;
            if (q < eol && *q == ':') {
                ++q;
                while (q < eol && blank(*q)) ++q;
                // A decimal number and nothing but blanks after it.
                double v = 0, unit = 0;
                bool digits = false;
                for (; q < eol && ((*q >= '0' && *q <= '9') || (*q == '.' && unit == 0)); ++q) {
                    if (*q == '.') {
                        unit = 1;
                        continue;
                    }
                    digits = true;
                    if (unit > 0) v += (*q - '0') * (unit /= 10);
                    else if (v < 1e6) v = v * 10 + (*q - '0');
                }
                while (q < eol && blank(*q)) ++q;
                if (digits && q == eol && v > 0) dpi = v;
            }
        }
        p = eol + 1;
    }
    return dpi;
}

DesktopTheme themeNamed(StrView name) {
    auto startsWith = [&](StrView s) { return name.size() >= s.size() && StrView(name.data(), s.size()) == s; };
    if (startsWith("HighContrastInverse")) return DesktopTheme::HighContrastInverse;
    if (startsWith("HighContrast")) return DesktopTheme::HighContrast;
    constexpr StrView kDark("-dark", 5);
    if (name.size() > kDark.size() && StrView(name.end() - kDark.size(), kDark.size()) == kDark)
        return DesktopTheme::Dark;
    return DesktopTheme::Default;
}

TScale scaleOf(const XSettings* manager, double dpi) {
    if (manager && manager->dpi > 0) return TScale(clampedFactor(manager->dpi / 1024.0 / 96.0));
    if (manager && manager->windowScale > 0) return TScale(clampedFactor(manager->windowScale));
    if (dpi > 0) return TScale(clampedFactor(dpi / 96.0));
    return TScale();
}

}  // namespace x11
