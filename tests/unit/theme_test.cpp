// Every theme against WCAG 2.1's contrast minimums: text 4.5:1 against what
// it stands on (1.4.3), 7:1 in high contrast (1.4.6), a control's frame and
// the focus 3:1 against what they border (1.4.11). A control that is not
// enabled is exempt in WCAG; here its caption still keeps 3:1, to stay
// readable.

#include <gtest/gtest.h>

#include <cmath>

#include "widgets/core/theme.h"

namespace {

// The themes the library has, each with the contrast its text keeps: a new
// one goes here.
const struct {
    const TTheme* theme;
    double text;
} kThemes[] = {
    {&LightTheme, 4.5},
    {&DarkTheme, 4.5},
    {&HighContrastTheme, 7},
    {&HighContrastInverseTheme, 7},
};

double channel(std::uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(TColor c) {
    return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
}

double contrast(TColor a, TColor b) {
    double la = luminance(a), lb = luminance(b);
    return (std::fmax(la, lb) + 0.05) / (std::fmin(la, lb) + 0.05);
}

TEST(ThemeTest, ContrastIsWcagsRatio) {
    EXPECT_NEAR(contrast(Rgb(0x000000), Rgb(0xFFFFFF)), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Rgb(0xFFFFFF), Rgb(0x000000)), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Rgb(0x767676), Rgb(0xFFFFFF)), 4.54, 0.005);  // the lightest grey for text on white
    EXPECT_NEAR(contrast(Rgb(0x0078D7), Rgb(0x0078D7)), 1.0, 1e-9);
    // The light theme's frame as it was: 1.97:1 against the window.
    EXPECT_NEAR(contrast(Rgb(0xADADAD), Rgb(0xF0F0F0)), 1.97, 0.005);
}

TEST(ThemeTest, EveryPairMeetsItsMinimum) {
    struct {
        const char* what;
        TColor TPalette::*fore;
        TColor TPalette::*back;
        double least;  // 0: the theme's own for text
    } const pairs[] = {
        {"text on a face", &TPalette::Text, &TPalette::Face, 0},
        {"text on the window", &TPalette::Text, &TPalette::Window, 0},
        {"text on a hot face", &TPalette::Text, &TPalette::HotFace, 0},
        {"text on a pressed face", &TPalette::Text, &TPalette::PressedFace, 0},
        {"a frame around its face", &TPalette::Frame, &TPalette::Face, 3},
        {"a frame on the window", &TPalette::Frame, &TPalette::Window, 3},
        {"the focus frame around its face", &TPalette::Focus, &TPalette::Face, 3},
        {"the focus frame on the window", &TPalette::Focus, &TPalette::Window, 3},
        {"a hot frame around its face", &TPalette::HotFrame, &TPalette::HotFace, 3},
        {"a hot frame on the window", &TPalette::HotFrame, &TPalette::Window, 3},
        {"a pressed frame around its face", &TPalette::PressedFrame, &TPalette::PressedFace, 3},
        {"a pressed frame on the window", &TPalette::PressedFrame, &TPalette::Window, 3},
        {"disabled text on a face", &TPalette::DisabledText, &TPalette::Face, 3},
        {"disabled text on the window", &TPalette::DisabledText, &TPalette::Window, 3},
    };
    for (const auto& t : kThemes) {
        const TTheme* theme = t.theme;
        for (const auto& p : pairs) {
            double ratio = contrast(theme->Colors.*p.fore, theme->Colors.*p.back);
            EXPECT_GE(ratio, p.least ? p.least : t.text) << theme->Name << ": " << p.what;
        }
        // A disabled caption looks unlike an enabled one; the widths fit together.
        EXPECT_NE(theme->Colors.DisabledText, theme->Colors.Text) << theme->Name;
        EXPECT_GE(theme->FrameWidth, 1) << theme->Name;
        EXPECT_GE(theme->FocusFrameWidth, theme->FrameWidth) << theme->Name;
        EXPECT_GE(theme->FocusMarkWidth, 1) << theme->Name;
        EXPECT_GE(theme->FocusMarkInset, theme->FocusFrameWidth) << theme->Name << ": the mark would cover the frame";
    }
}

// High contrast draws what the light theme draws thin and dotted solid and
// twice as wide, and its inverse is its negative.
TEST(ThemeTest, HighContrastIsSolidAndDoubleWidth) {
    for (const TTheme* hc : {&HighContrastTheme, &HighContrastInverseTheme}) {
        EXPECT_EQ(hc->FocusMark, TLineStyle::Solid) << hc->Name;
        EXPECT_EQ(hc->FrameWidth, 2 * LightTheme.FrameWidth) << hc->Name;
        EXPECT_EQ(hc->FocusMarkWidth, 2 * LightTheme.FocusMarkWidth) << hc->Name;
    }
    EXPECT_EQ(HighContrastTheme.Colors.Text, Rgb(0x000000));
    EXPECT_EQ(HighContrastTheme.Colors.Window, Rgb(0xFFFFFF));
    const TPalette& a = HighContrastTheme.Colors;
    const TPalette& b = HighContrastInverseTheme.Colors;
    for (TColor TPalette::*c : {&TPalette::Window, &TPalette::Face, &TPalette::Text, &TPalette::Frame, &TPalette::Focus})
        EXPECT_EQ((a.*c).Rgb ^ 0xFFFFFF, (b.*c).Rgb);
}

}  // namespace
