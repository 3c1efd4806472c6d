#include "theme.h"

// Every frame here stands out 3:1 against what it borders (WCAG 2.1's
// non-text contrast), text 4.5:1 against its face; the contrast test holds
// each theme to that.
const TTheme LightTheme = {
    "Light",
    {
        Rgb(0xF0F0F0),  // Window
        Rgb(0xE1E1E1),  // Face
        Rgb(0x000000),  // Text
        Rgb(0x767676),  // Frame
        Rgb(0x0078D7),  // Focus
        Rgb(0xE5F1FB),  // HotFace
        Rgb(0x0078D7),  // HotFrame
        Rgb(0xCCE4F7),  // PressedFace
        Rgb(0x005499),  // PressedFrame
        Rgb(0x6D6D6D),  // DisabledText
    },
    1,                  // FrameWidth
    2,                  // FocusFrameWidth
    1,                  // FocusMarkWidth
    3,                  // FocusMarkInset
    TLineStyle::Dotted,
};
