// The question on screens of other depths and visual classes: 8-bit
// PseudoColor, 15- and 16-bit TrueColor, 30-bit deep colour. Wherever the
// server offers such a screen, the question is text, as at 24 bits, and not
// a solid bar.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <X11/Xutil.h>

#include <algorithm>
#include <map>

namespace e2e {
namespace {

// What the label's rectangle shows, its colours taken from the colormap, so
// that any visual class reads alike.
struct Ink {
    int pixels = 0, ink = 0, background = 0;
    int inkLeft = 1 << 20, inkRight = -1;
    double inkShare() const { return pixels ? double(ink) / pixels : 0; }
    double backgroundShare() const { return pixels ? double(background) / pixels : 0; }
};

std::optional<Ink> lookAtLabel(const XClient& x, Window form, Rect label) {
    Display* d = x.display();
    XWindowAttributes a;
    XSync(d, False);
    if (!XGetWindowAttributes(d, form, &a)) return std::nullopt;
    XImage* img = XGetImage(d, form, 0, 0, unsigned(label.x + label.width), unsigned(label.y + label.height),
                            AllPlanes, ZPixmap);
    XSync(d, False);
    if (!img) return std::nullopt;
    std::map<unsigned long, int> brightness;  // of each pixel value, 0 .. 3 * 255
    auto bright = [&](unsigned long p) {
        auto it = brightness.find(p);
        if (it != brightness.end()) return it->second;
        XColor c = {};
        c.pixel = p;
        XQueryColor(d, a.colormap, &c);
        return brightness[p] = (c.red >> 8) + (c.green >> 8) + (c.blue >> 8);
    };
    // The form's face, where no control ever stands.
    unsigned long face = XGetPixel(img, 2, 2);
    Ink ink;
    for (int y = label.y; y < label.y + label.height; ++y) {
        for (int xx = label.x; xx < label.x + label.width; ++xx) {
            unsigned long p = XGetPixel(img, xx, y);
            ++ink.pixels;
            if (p == face) ++ink.background;
            if (bright(p) < 3 * 128) {
                ++ink.ink;
                ink.inkLeft = std::min(ink.inkLeft, xx);
                ink.inkRight = std::max(ink.inkRight, xx);
            }
        }
    }
    XDestroyImage(img);
    return ink;
}

class VisualTest : public ::testing::TestWithParam<int> {};

TEST_P(VisualTest, QuestionIsTextNotABar) {
    ASSERT_FALSE(programPath().empty()) << "no --program=PATH given";
    const int depth = GetParam();
    XServer server(WindowManager::NoWm, {}, depth);
    if (!server.ok() && (depth == 15 || depth == 30))
        GTEST_SKIP() << "this Xvfb offers no screen " << depth << " bits deep: " << server.error();
    ASSERT_TRUE(server.ok()) << server.error();
    XClient x(server.display());
    ASSERT_TRUE(x.ok()) << x.error();
    Process program({programPath()}, server.environment());
    ASSERT_TRUE(program.started()) << program.error();
    Window form = waitForClient(x, program.pid(), "opros");
    ASSERT_NE(form, None) << "no window of opros appeared; " << program.stderrText();
    ASSERT_TRUE(questionFace(x)) << "no face opens for " << testkit::kQuestionFamily;
    const Rect label = labelBox(*questionFace(x));

    // At 24 bits 17 % of the rectangle is ink and 73 % the face, and the
    // text runs nearly edge to edge; a bar is mostly ink.
    Ink seen;
    bool text = waitUntil([&] {
        auto ink = lookAtLabel(x, form, label);
        if (!ink) return false;
        seen = *ink;
        return seen.inkShare() > 0.08 && seen.inkShare() < 0.3 && seen.backgroundShare() > 0.55 &&
               seen.inkLeft <= label.x + 4 && seen.inkRight >= label.x + label.width - 6;
    });
    EXPECT_TRUE(text) << "the question is " << int(seen.inkShare() * 100) << "% ink and "
                      << int(seen.backgroundShare() * 100) << "% face, the ink from x " << seen.inkLeft << " to "
                      << seen.inkRight;
    EXPECT_TRUE(program.running()) << program.status()->describe() << "; " << program.stderrText();
}

INSTANTIATE_TEST_SUITE_P(, VisualTest, ::testing::Values(8, 15, 16, 24, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Depth" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace e2e
