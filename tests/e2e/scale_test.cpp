// The window at the desktop's scale: logical pixels (the description's, the
// draws') mapped to the screen's, rounded half away from zero, with the
// scale taken from the root window's resources or from an XSETTINGS
// manager, at start-up and live.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "desktop.h"
#include "pixels.h"

namespace e2e {
namespace {

using testkit::dark;
using testkit::Draws;

enum class Source { Resources, Manager };

struct Desktop {
    Source source;
    double scale;  // at start-up
    WindowManager wm = WindowManager::NoWm;
};

std::string nameOf(const ::testing::TestParamInfo<Desktop>& info) {
    std::string s = info.param.source == Source::Resources ? "Resources" : "Manager";
    s += "At" + std::to_string(int(info.param.scale * 100));
    if (info.param.wm != WindowManager::NoWm) s += name(info.param.wm);
    return s;
}

class ScaleTest : public ::testing::TestWithParam<Desktop>, protected DesktopFixture {
protected:
    void SetUp() override {
        // Room for the window at twice its size, where it is placed.
        ASSERT_TRUE(startServer(GetParam().wm, "2560x1600"));
        ASSERT_NO_FATAL_FAILURE(setScale(GetParam().scale));
        ASSERT_TRUE(startProgram(programPath()));
        ASSERT_TRUE(painted(GetParam().scale));
    }

    // The desktop's scale, as the test's source gives it.
    void setScale(double s) {
        if (GetParam().source == Source::Resources) return setResourceDpi(*x_, 96 * s);
        std::string settings = "Xft/DPI " + std::to_string(int(96 * 1024 * s));
        if (manager_) {
            ASSERT_TRUE(manager_->change(settings));
            return;
        }
        manager_ = std::make_unique<SettingsManager>(*server_, *x_, settings);
        ASSERT_TRUE(manager_->ok()) << manager_->error();
    }

    Rect place(Window w) { return x_->geometry(w).value_or(Rect{}); }
    Point origin() {
        auto r = x_->onScreen(form);
        return r ? Point{r->x, r->y} : Point{};
    }

    // The question's ink, in the form's client area.
    testkit::Ink question(double s) {
        Rect area = device(label, s);
        area = {area.x - 4, area.y - 4, area.width + 8, area.height + 8};
        Image img = x_->image(form, area);
        testkit::Ink ink = testkit::inkOf(img, Rect{0, 0, img.width, img.height}, dark);
        ink.box.x += area.x;
        ink.box.y += area.y;
        return ink;
    }

    // The question's ink at scale s: what the machine's face gives at s times
    // the question's pixel size (hinting makes a larger size a little more or
    // less than in proportion).
    ::testing::AssertionResult questionInProportion(double s) {
        std::optional<Face> at = measure(x_->display(), testkit::kQuestionFamily, testkit::kQuestionPixels * s,
                                         testkit::kQuestion);
        if (!at) return ::testing::AssertionFailure() << "no face opens at scale " << s;
        Rect box;
        const Rect want = at->ink;
        if (waitUntil([&] {
                box = question(s).box;
                return std::abs(box.height - want.height) <= 2 && std::abs(box.width - want.width) <= 0.06 * want.width;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the question's ink at scale " << s << " is " << box << ", not about "
                                             << want.width << " x " << want.height << " as " << *at;
    }

    // Everything at its place at scale s, the question drawn, the focus on Да.
    ::testing::AssertionResult painted(double s) {
        Rect form1 = device({0, 0, kForm.width, kForm.height}, s);
        bool ok = waitUntil([&] {
            Rect f = place(form), y = place(yes);
            if (f.width != form1.width || f.height != form1.height || y != device(kButton1, s)) return false;
            Image b = x_->image(yes);
            return !question(s).empty() && !b.empty() && b.at(0, b.height / 2) == theme::kFocus;
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not painted at scale " << s << ": the form " << place(form)
                                             << ", Да " << place(yes) << "; " << program_->stderrText();
    }

    // One motion onto Нет, at a device pixel of it that its next place
    // leaves free, and the wait until it stands there.
    ::testing::AssertionResult hover(Rect nextLogical, double s) {
        Rect now = place(no), next = device(nextLogical, s);
        Point o = origin(), at{-1, -1};
        for (int y = 0; y < now.height && at.x < 0; ++y)
            for (int xx = 0; xx < now.width && at.x < 0; ++xx)
                if (!next.contains({now.x + xx, now.y + y})) at = {now.x + xx, now.y + y};
        if (at.x < 0) return ::testing::AssertionFailure() << "the next place covers Нет";
        x_->moveTo({o.x + at.x, o.y + at.y});
        if (waitUntil([&] { return place(no) == next; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Нет is at " << place(no) << ", not at " << next;
    }
};

TEST_P(ScaleTest, WindowControlsAndQuestionAtTheirScaledSize) {
    const double s = GetParam().scale;
    Rect f = *x_->onScreen(form);
    EXPECT_EQ(f, device(kForm, s)) << "the window's place scales too";
    EXPECT_EQ(place(yes), device(kButton1, s));
    EXPECT_EQ(place(no), device(kButton2, s));
    auto hints = x_->normalHints(form);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->min_width, f.width);
    EXPECT_EQ(hints->max_width, f.width);
    EXPECT_EQ(hints->min_height, f.height);
    EXPECT_EQ(hints->max_height, f.height);

    EXPECT_TRUE(questionInProportion(s));
    Rect ink = question(s).box, box = device(label, s);
    EXPECT_GE(ink.x, box.x);
    EXPECT_LE(ink.x + ink.width, box.x + box.width + 1) << ink << " in " << box;
}

TEST_P(ScaleTest, JumpsLandAtTheDrawsScaledPlaces) {
    const double s = GetParam().scale;
    Draws draws;
    Rect first = draws.next(kForm.width, kForm.height, kButton2.width, kButton2.height);
    ASSERT_EQ(first, (Rect{333, 88, 75, 25})) << "the draws know no scale";
    ASSERT_TRUE(hover(first, s));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(hover(draws.next(kForm.width, kForm.height, kButton2.width, kButton2.height), s))
            << "hover #" << i + 2;
    EXPECT_TRUE(program_->running()) << program_->stderrText();
}

// A resize from outside, in device pixels, is a logical size to the
// program: Нет is clamped inside it, and the draws take its range.
TEST_P(ScaleTest, AResizeFromOutsideIsALogicalSize) {
    const double s = GetParam().scale;
    x_->resize(form, device(450, s), device(140, s));
    // 450 x 140: Нет's places run from 5 to 369 across and 109 down.
    ASSERT_TRUE(waitUntil([&] { return place(no) == device({369, 109, 75, 25}, s); }))
        << "Нет is at " << place(no);
    ASSERT_TRUE(hover(Draws().next(450, 140, kButton2.width, kButton2.height), s));
}

// At its far corner: the last device pixel of Да is inside it.
TEST_P(ScaleTest, DaClickedAtItsScaledPlaceEnds) {
    Rect y = place(yes);
    Point o = origin();
    x_->moveTo({o.x + y.x + y.width - 1, o.y + y.y + y.height - 1});
    x_->click();
    auto status = program_->wait();
    ASSERT_TRUE(status) << "opros is still running";
    EXPECT_TRUE(status->success()) << status->describe();
    EXPECT_EQ(program_->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(, ScaleTest,
                         ::testing::Values(Desktop{Source::Resources, 1.5}, Desktop{Source::Resources, 2},
                                           Desktop{Source::Manager, 1.5}, Desktop{Source::Manager, 2}),
                         nameOf);

class LiveScaleTest : public ScaleTest {};

// From 1 to 2 and back, while it runs: the window, its controls and fonts
// follow, and Нет keeps its logical place.
TEST_P(LiveScaleTest, TheWindowFollowsAChangeOfScale) {
    Image question1 = x_->image(form, label);
    Rect at1 = *x_->onScreen(form);
    ASSERT_EQ(at1.width, kForm.width);

    ASSERT_NO_FATAL_FAILURE(setScale(2));
    ASSERT_TRUE(painted(2));
    Rect at2 = *x_->onScreen(form);
    EXPECT_EQ(at2.width, 2 * kForm.width);
    EXPECT_EQ(at2.height, 2 * kForm.height);
    if (GetParam().wm == WindowManager::NoWm) {
        EXPECT_EQ(at2, device(kForm, 2));
    }
    EXPECT_EQ(place(no), device(kButton2, 2));
    EXPECT_TRUE(questionInProportion(2));

    auto hints = x_->normalHints(form);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->max_width, 2 * kForm.width);

    Draws draws;
    Rect first = draws.next(kForm.width, kForm.height, kButton2.width, kButton2.height);
    ASSERT_TRUE(hover(first, 2));
    EXPECT_EQ(place(no), (Rect{666, 176, 150, 50}));

    ASSERT_NO_FATAL_FAILURE(setScale(1));
    ASSERT_TRUE(painted(1));
    EXPECT_EQ(place(no), first) << "Нет keeps its logical place";
    EXPECT_TRUE(waitUntil([&] { return x_->image(form, label).pixels == question1.pixels; }))
        << "the question at scale 1 again is drawn as it was at first";
    ASSERT_TRUE(hover(draws.next(kForm.width, kForm.height, kButton2.width, kButton2.height), 1));
    EXPECT_TRUE(program_->running()) << program_->stderrText();
    EXPECT_EQ(program_->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(, LiveScaleTest,
                         ::testing::Values(Desktop{Source::Resources, 1}, Desktop{Source::Manager, 1},
                                           Desktop{Source::Manager, 1, WindowManager::Openbox}),
                         nameOf);

}  // namespace
}  // namespace e2e
