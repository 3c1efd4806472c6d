#pragma once
// The look of the controls the library draws itself: one palette of named
// colours and the widths every paint takes, in one record. Another look
// (high contrast, dark) is another record, and Application->SetTheme swaps
// it in and repaints.

#include <cstdint>

// A colour of the sRGB space, 0xRRGGBB.
struct TColor {
    std::uint32_t Rgb = 0;

    constexpr std::uint8_t Red() const { return std::uint8_t(Rgb >> 16); }
    constexpr std::uint8_t Green() const { return std::uint8_t(Rgb >> 8); }
    constexpr std::uint8_t Blue() const { return std::uint8_t(Rgb); }
    constexpr bool operator==(TColor o) const { return Rgb == o.Rgb; }
    constexpr bool operator!=(TColor o) const { return Rgb != o.Rgb; }
};

constexpr TColor Rgb(std::uint32_t rgb) { return TColor{rgb & 0xFFFFFF}; }

struct TPalette {
    TColor Window;        // a form's background
    TColor Face;          // a control's
    TColor Text;          // text, and the focus mark
    TColor Frame;         // a control's frame
    TColor Focus;         // the frame of the control with the focus
    TColor HotFace;       // under the pointer
    TColor HotFrame;
    TColor PressedFace;   // held down
    TColor PressedFrame;
    TColor DisabledText;  // the caption of a control that takes no input
};

enum class TLineStyle { Solid, Dotted };

struct TTheme {
    const char* Name;
    TPalette Colors;
    int FrameWidth;        // a control's frame, in logical pixels
    int FocusFrameWidth;   // the same, while it has the focus
    int FocusMarkWidth;    // the focus mark, drawn inside the frame
    int FocusMarkInset;    // from the control's edge to the mark
    TLineStyle FocusMark;
};

// Light, in the manner of current desktops: the look unless the program or
// the desktop asks for another.
extern const TTheme LightTheme;
// Dark: light text on dark faces.
extern const TTheme DarkTheme;
// High contrast: black on white, frames and the focus mark solid and twice
// as wide; text 7:1 against anything it stands on.
extern const TTheme HighContrastTheme;
// The same, white on black.
extern const TTheme HighContrastInverseTheme;
