#pragma once
// What the desktop says of scale and theme, read from what it keeps them
// in: an XSETTINGS manager's settings, the root window's resources. No
// connection here: these read what any client may have written, and are
// tested and fuzzed on their own.

#include <cstddef>

#include "../core/scale.h"
#include "../core/text.h"

namespace x11 {

enum class DesktopTheme { Default, HighContrast, HighContrastInverse, Dark };

// The settings of a manager that opros follows; 0 where a value is missing
// or unusable.
struct XSettings {
    int dpi = 0;          // Xft/DPI, in 1024ths of a dot per inch
    int windowScale = 0;  // Gdk/WindowScalingFactor
    DesktopTheme theme = DesktopTheme::Default;  // Net/ThemeName
};

// The _XSETTINGS_SETTINGS property as stored. False, and `out` as it was
// default-made, when it is malformed anywhere.
bool parseXSettings(const unsigned char* data, std::size_t size, XSettings& out);

// Xft.dpi of a resource database's text, as Xlib's resource manager finds
// it; 0 when it is missing or not a number above 0.
double resourceDpi(const char* resources);

// The theme a desktop theme's name asks for.
DesktopTheme themeNamed(StrView name);

// The scale: the manager's Xft/DPI, else its window scaling factor, else
// the resources' dpi, else 1; clamped to what TScale takes. `manager` is
// null when none runs.
TScale scaleOf(const XSettings* manager, double resourceDpi);

}  // namespace x11
