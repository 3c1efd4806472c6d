#include "theme.h"

// Every frame here stands out 3:1 against what it borders (WCAG 2.1's
// non-text contrast), text 4.5:1 against its face (7:1 in high contrast);
// the contrast test holds each theme to that.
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

const TTheme DarkTheme = {
    "Dark",
    {
        Rgb(0x202020),  // Window
        Rgb(0x2D2D2D),  // Face
        Rgb(0xFFFFFF),  // Text
        Rgb(0x8C8C8C),  // Frame
        Rgb(0x4CC2FF),  // Focus
        Rgb(0x383838),  // HotFace
        Rgb(0x4CC2FF),  // HotFrame
        Rgb(0x1F3A52),  // PressedFace
        Rgb(0x7FD4FF),  // PressedFrame
        Rgb(0x8C8C8C),  // DisabledText
    },
    1,                  // FrameWidth
    2,                  // FocusFrameWidth
    1,                  // FocusMarkWidth
    3,                  // FocusMarkInset
    TLineStyle::Dotted,
};

// Focus shows by the mark, which no other state draws: every frame is the
// text's colour.
const TTheme HighContrastTheme = {
    "HighContrast",
    {
        Rgb(0xFFFFFF),  // Window
        Rgb(0xFFFFFF),  // Face
        Rgb(0x000000),  // Text
        Rgb(0x000000),  // Frame
        Rgb(0x000000),  // Focus
        Rgb(0xE6E6E6),  // HotFace
        Rgb(0x000000),  // HotFrame
        Rgb(0xC8C8C8),  // PressedFace
        Rgb(0x000000),  // PressedFrame
        Rgb(0x595959),  // DisabledText
    },
    2,                  // FrameWidth
    2,                  // FocusFrameWidth
    2,                  // FocusMarkWidth
    3,                  // FocusMarkInset
    TLineStyle::Solid,
};

const TTheme HighContrastInverseTheme = {
    "HighContrastInverse",
    {
        Rgb(0x000000),  // Window
        Rgb(0x000000),  // Face
        Rgb(0xFFFFFF),  // Text
        Rgb(0xFFFFFF),  // Frame
        Rgb(0xFFFFFF),  // Focus
        Rgb(0x1A1A1A),  // HotFace
        Rgb(0xFFFFFF),  // HotFrame
        Rgb(0x383838),  // PressedFace
        Rgb(0xFFFFFF),  // PressedFrame
        Rgb(0xA6A6A6),  // DisabledText
    },
    2,                  // FrameWidth
    2,                  // FocusFrameWidth
    2,                  // FocusMarkWidth
    3,                  // FocusMarkInset
    TLineStyle::Solid,
};
