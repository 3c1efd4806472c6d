#include "xsettings.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace x11 {

namespace {

// The bytes of a property, each read checked against its end.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : p_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    void setMsbFirst(bool v) { msb_ = v; }
    // An unsigned number of n bytes, in the property's byte order.
    std::uint32_t card(int n) {
        if (!take(std::size_t(n))) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint32_t(p_[i - n]) << 8 * (msb_ ? n - 1 - i : i);
        return v;
    }
    // n bytes and the padding to a multiple of 4 after them.
    StrView padded(std::uint32_t n) {
        const char* s = reinterpret_cast<const char*>(p_);
        std::size_t all = (std::size_t(n) + 3) & ~std::size_t(3);
        return take(all) ? StrView(s, n) : StrView();
    }
    void skip(std::size_t n) { take(n); }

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

}  // namespace

bool parseXSettings(const unsigned char* data, std::size_t size, XSettings& out) {
    out = {};
    Reader r(data, size);
    std::uint32_t order = r.card(1);
    if (order > 1) return false;
    r.setMsbFirst(order == 1);
    r.skip(3);
    r.card(4);  // serial
    std::uint32_t count = r.card(4);
    XSettings found;
    // Each setting takes 12 bytes at least: a count beyond the data ends the
    // loop at the first read past it.
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        std::uint8_t type = r.card(1);
        r.skip(1);
        StrView name = r.padded(r.card(2));
        r.card(4);  // the serial of its last change
        if (type == kInteger) {
            auto v = std::int32_t(r.card(4));
            if (name == "Xft/DPI" && v > 0) found.dpi = v;
            else if (name == "Gdk/WindowScalingFactor" && v > 0) found.windowScale = v;
        } else if (type == kString) {
            StrView value = r.padded(r.card(4));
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

double resourceDpi(const char* resources) {
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue v = {};
    double dpi = 0;
    if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &v) && v.addr) {
        char* end = nullptr;
        double d = std::strtod(v.addr, &end);
        while (*end == ' ' || *end == '\t') ++end;
        if (end != v.addr && *end == '\0' && d > 0) dpi = d;
    }
    if (db) XrmDestroyDatabase(db);
    return dpi;
}

DesktopTheme themeNamed(StrView name) {
    const char* s = name.data();
    std::size_t n = name.size();
    if (n >= 19 && std::memcmp(s, "HighContrastInverse", 19) == 0) return DesktopTheme::HighContrastInverse;
    if (n >= 12 && std::memcmp(s, "HighContrast", 12) == 0) return DesktopTheme::HighContrast;
    if (n > 5 && std::memcmp(s + n - 5, "-dark", 5) == 0) return DesktopTheme::Dark;
    return DesktopTheme::Default;
}

TScale scaleOf(const XSettings* manager, double dpi) {
    if (manager && manager->dpi > 0) return TScale(clampedFactor(manager->dpi / 1024.0 / 96.0));
    if (manager && manager->windowScale > 0) return TScale(clampedFactor(manager->windowScale));
    if (dpi > 0) return TScale(clampedFactor(dpi / 96.0));
    return TScale();
}

}  // namespace x11
