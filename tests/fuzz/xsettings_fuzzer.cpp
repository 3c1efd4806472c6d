// Fuzz target of what the X11 backend reads of an XSETTINGS manager: any
// input is taken for its property. Besides what the sanitizers catch, what
// is read must make sense: a refused property gives nothing, and the scale
// stays within TScale's range.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "widgets/x11/xsettings.h"

namespace {

[[noreturn]] void reject(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    x11::XSettings s;
    bool ok = x11::parseXSettings(data, size, s);
    if (s.dpi < 0 || s.windowScale < 0) reject("a negative value was taken");
    if (!ok && (s.dpi || s.windowScale || s.theme != x11::DesktopTheme::Default))
        reject("a refused property gave settings");
    const double resourceDpis[] = {0, 1, 144, 1e12};
    for (double dpi : resourceDpis) {
        double f = x11::scaleOf(&s, dpi).Factor();
        if (!(f >= TScale::kMin && f <= TScale::kMax)) reject("a scale out of range");
    }
    return 0;
}
