// Fuzz target of what the X11 backend reads of the desktop's settings: any
// input is taken for an XSETTINGS manager's property and for the root
// window's resources. Besides what the sanitizers catch, what is read must
// make sense: a refused property gives nothing, and the scale stays within
// TScale's range.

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
    double dpi = x11::resourceDpi(StrView(reinterpret_cast<const char*>(data), size));
    if (!(dpi >= 0)) reject("the resources gave a dpi below 0");
    const x11::XSettings* managers[] = {nullptr, &s};
    for (const x11::XSettings* m : managers) {
        double f = x11::scaleOf(m, dpi).Factor();
        if (!(f >= TScale::kMin && f <= TScale::kMax)) reject("a scale out of range");
    }
    return 0;
}
