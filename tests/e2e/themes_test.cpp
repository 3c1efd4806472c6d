// The desktop's theme, from an XSETTINGS manager's Net/ThemeName: high
// contrast, its inverse and dark themes paint the window, the question, the
// frames and the focus mark in their colours, at their contrast; a change
// of the theme or the manager's end repaints it live.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "desktop.h"

namespace e2e {
namespace {

// WCAG 2.1's contrast ratio of two colours.
double contrast(Rgb a, Rgb b) {
    auto channel = [](int v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto lum = [&](Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); };
    double x = lum(a), y = lum(b);
    return (std::fmax(x, y) + 0.05) / (std::fmin(x, y) + 0.05);
}

struct Look {
    const char* themeName;  // as the desktop names it
    const char* test;
    Rgb window, face, text, frame, focus;
    bool solidMark;
    int markWidth;
    double textContrast;  // at least
};

const Look kLight{"Adwaita", "Default", Rgb::hex(0xF0F0F0), Rgb::hex(0xE1E1E1), Rgb::hex(0x000000),
                  Rgb::hex(0x767676), Rgb::hex(0x0078D7), false, 1, 4.5};
const Look kHighContrast{"HighContrast", "HighContrast", Rgb::hex(0xFFFFFF), Rgb::hex(0xFFFFFF),
                         Rgb::hex(0x000000), Rgb::hex(0x000000), Rgb::hex(0x000000), true, 2, 7};
const Look kInverse{"HighContrastInverse", "HighContrastInverse", Rgb::hex(0x000000), Rgb::hex(0x000000),
                    Rgb::hex(0xFFFFFF), Rgb::hex(0xFFFFFF), Rgb::hex(0xFFFFFF), true, 2, 7};
const Look kDark{"Adwaita-dark", "Dark", Rgb::hex(0x202020), Rgb::hex(0x2D2D2D), Rgb::hex(0xFFFFFF),
                 Rgb::hex(0x8C8C8C), Rgb::hex(0x4CC2FF), false, 1, 4.5};

std::string settingsFor(const Look& look) { return std::string("Net/ThemeName \"") + look.themeName + "\""; }

class DesktopThemeTest : public ::testing::TestWithParam<Look>, protected DesktopFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(startServer(WindowManager::NoWm));
        manager_ = std::make_unique<SettingsManager>(*server_, *x_, settingsFor(GetParam()));
        ASSERT_TRUE(manager_->ok()) << manager_->error();
        ASSERT_TRUE(startProgram(programPath()));
    }

    // The window in `look`: its face, the question's ink, both frames and
    // the focus mark on Да alone; the first difference, or success.
    ::testing::AssertionResult paintedIn(const Look& look) {
        std::string why;
        if (waitUntil([&] { return (why = difference(look)).empty(); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << look.test << ": " << why;
    }

    std::string difference(const Look& look) {
        auto say = [](auto&&... parts) {
            std::ostringstream out;
            (out << ... << parts);
            return out.str();
        };
        Image f = x_->image(form, {0, 0, kForm.width, kForm.height});
        Image y = x_->image(yes), n = x_->image(no);
        if (f.empty() || y.empty() || n.empty()) return "no picture";
        if (f.at(2, 2) != look.window) return say("the window is ", f.at(2, 2));
        int text = 0;
        for (int yy = label.y; yy < label.y + label.height; ++yy)
            for (int xx = label.x; xx < label.x + label.width; ++xx) text += f.at(xx, yy) == look.text;
        if (text < 200) return say("the question has ", text, " pixels of its text colour");
        int h = y.height, w = y.width;
        if (n.at(0, h / 2) != look.frame) return say("Нет's frame is ", n.at(0, h / 2));
        if (n.at(4, 4) != look.face) return say("Нет's face is ", n.at(4, 4));
        if (y.at(0, h / 2) != look.focus) return say("Да's frame is ", y.at(0, h / 2));
        // The mark runs along the top, 3 pixels in, dotted or solid, as
        // wide as the theme has it; Нет has none.
        for (int row = 3; row < 3 + look.markWidth; ++row) {
            int marked = 0, length = w - 6;
            for (int xx = 3; xx < w - 3; ++xx) marked += y.at(xx, row) == look.text;
            bool ok = look.solidMark ? marked == length : marked >= length / 3 && marked <= 2 * length / 3;
            if (!ok) return say("Да's mark has ", marked, " of ", length, " in row ", row);
            if (n.at(w / 2, row) != look.face) return say("Нет has a mark: ", n.at(w / 2, row));
        }
        if (y.at(w / 2, 3 + look.markWidth) == look.text) return "Да's mark is wider than the theme's";
        return "";
    }
};

TEST_P(DesktopThemeTest, PaintsInTheThemesColoursAtItsContrast) {
    const Look& look = GetParam();
    ASSERT_TRUE(paintedIn(look));
    // What the screen shows, held to WCAG 2.1: the question against the
    // window, the frames and the mark against what they border.
    EXPECT_GE(contrast(look.text, look.window), look.textContrast);
    EXPECT_GE(contrast(look.frame, look.window), 3);
    EXPECT_GE(contrast(look.frame, look.face), 3);
    EXPECT_GE(contrast(look.focus, look.window), 3);
    EXPECT_GE(contrast(look.text, look.face), 3) << "the focus mark on its face";
    EXPECT_TRUE(program_->running()) << program_->stderrText();
}

INSTANTIATE_TEST_SUITE_P(, DesktopThemeTest, ::testing::Values(kLight, kHighContrast, kInverse, kDark),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.test); });

class LiveThemeTest : public DesktopThemeTest {};

// From the default to high contrast and its inverse while it runs, and back
// to today's look when the manager goes.
TEST_P(LiveThemeTest, FollowsTheThemeAndTheManagersEnd) {
    ASSERT_TRUE(paintedIn(kLight));
    ASSERT_TRUE(manager_->change(settingsFor(kHighContrast)));
    ASSERT_TRUE(paintedIn(kHighContrast));
    ASSERT_TRUE(manager_->change(settingsFor(kInverse)));
    ASSERT_TRUE(paintedIn(kInverse));
    manager_->stop();
    ASSERT_TRUE(paintedIn(kLight));
    EXPECT_TRUE(program_->running()) << program_->stderrText();
    EXPECT_EQ(program_->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(, LiveThemeTest, ::testing::Values(kLight),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.test); });

}  // namespace
}  // namespace e2e
