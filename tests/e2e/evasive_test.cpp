// "Нет" evades the pointer: every pointer movement over it takes it to the
// place the program's next two draws give, whatever the pointer, keys and
// buttons do, and always inside the window.

#include "opros_fixture.h"  // before Xlib, whose None would clash with GoogleTest's

#include <X11/keysym.h>

#include <algorithm>

#include "draws.h"

namespace e2e {
namespace {

using testkit::Draws;
using testkit::intersection;

// Points of a button, relative to it, at which the tests touch it in turn.
const Point kSpots[] = {{37, 12}, {0, 0}, {74, 0}, {0, 24}, {74, 24}, {20, 7}, {60, 18}, {1, 13}};

class EvasiveTest : public HoverTest {
protected:
    // A point of the form that no button covers.
    void pointAway() { moveTo({2, 2}); }

    // Hovers until a place of Нет would show in a form of that size.
    ::testing::AssertionResult hoverUntilItShowsIn(int w, int h) {
        for (int i = 0; i < 500; ++i) {
            if (current.x + 1 < w && current.y + 1 < h) return ::testing::AssertionSuccess();
            auto r = hover(kSpots[i % std::size(kSpots)]);
            if (!r) return r;
        }
        return ::testing::AssertionFailure() << "Нет never came within " << w << "x" << h;
    }

};

TEST_P(EvasiveTest, FirstHoverTakesItToTheFirstTwoDraws) {
    ASSERT_EQ(place(button2), kButton2);
    Rect first = Draws().next(kForm.width, kForm.height, kButton2.width, kButton2.height);
    ASSERT_TRUE(hover());
    EXPECT_EQ(place(button2), first);
    EXPECT_TRUE(stillRunning());
}

TEST_P(EvasiveTest, HoversFollowTheDrawsAndStayInside) {
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(hover(kSpots[i % std::size(kSpots)]));
        Rect p = place(button2);
        ASSERT_TRUE(p.x >= 5 && p.x <= 603 && p.y >= 5 && p.y <= 145) << "hover #" << i + 1 << ": " << p;
        ASSERT_EQ(p.width, 75);
        ASSERT_EQ(p.height, 25);
    }
    EXPECT_TRUE(stillRunning());
}

// Wherever it has been, over the question or over "Да", the form shows
// nothing of it afterwards.
TEST_P(EvasiveTest, MovesLeaveNoTrace) {
    const Rect all{0, 0, kForm.width, kForm.height};
    Image before;
    ASSERT_TRUE(waitUntil([&] {
        before = x().image(form, all);
        return !before.empty() && before.at(kButton2.x + 1, kButton2.y + 12) == theme::kButtonFill;
    }));
    auto overlapsOthers = [&] {
        return intersection(current, label).width > 0 || intersection(current, kButton1).width > 0;
    };
    int overOthers = 0;
    for (int i = 0; i < 60 || overlapsOthers(); ++i) {
        ASSERT_LT(i, 400) << "Нет never came clear of the rest";
        ASSERT_TRUE(hover(kSpots[i % std::size(kSpots)]));
        overOthers += overlapsOthers() ? 1 : 0;
    }
    ASSERT_GT(overOthers, 0) << "Нет never went over the question or Да, so this shows little";
    pointAway();

    // Where Нет stood at first, the face; elsewhere but where it stands now,
    // what was there before.
    int wrong = 0;
    Rect firstWrong;
    auto unchanged = [&] {
        Image after = x().image(form, all);
        if (after.empty()) return false;
        wrong = 0;
        for (int y = 0; y < all.height; ++y) {
            for (int xx = 0; xx < all.width; ++xx) {
                if (current.contains({xx, y})) continue;
                Rgb want = kButton2.contains({xx, y}) ? theme::kFace : before.at(xx, y);
                if (after.at(xx, y) != want && wrong++ == 0) firstWrong = {xx, y, 1, 1};
            }
        }
        return wrong == 0;
    };
    EXPECT_TRUE(waitUntil(unchanged)) << wrong << " pixels differ, the first at " << firstWrong;
}

// One run through the table: each hover must take exactly its two draws.
TEST_P(EvasiveTest, MotionWithKeysOrButtonsHeldMovesItTheSame) {
    const struct {
        const char* name;
        KeySym key;
        unsigned button;
    } held[] = {
        {"Shift", XK_Shift_L, 0},
        {"Ctrl", XK_Control_L, 0},
        {"left button", NoSymbol, 1},
        {"right button", NoSymbol, 3},
        {"Shift and left button", XK_Shift_L, 1},
    };
    for (const auto& h : held) {
        SCOPED_TRACE(h.name);
        if (h.key != NoSymbol) x().keyDown(h.key);
        if (h.button) {
            // Pressed over an empty part of the form, then carried onto Нет.
            pointAway();
            x().buttonDown(h.button);
        }
        auto moved = hover();
        if (h.button) x().buttonUp(h.button);
        if (h.key != NoSymbol) x().keyUp(h.key);
        ASSERT_TRUE(moved);
    }
    ASSERT_TRUE(hover()) << "and with nothing held again";
    EXPECT_TRUE(stillRunning());
}

// Motions sent at once over "Нет" all reach it, told of its old place, but
// the first takes it away: that one entry is one jump. Each burst runs along
// a row of it that its next place leaves free; Tab, handled after the whole
// burst, shows when the program has taken it all.
TEST_P(EvasiveTest, ABurstOfMotionMovesItOnce) {
    constexpr int kMotions = 41;
    Window focused = button1;
    for (int burst = 1; burst <= 3; ++burst) {
        SCOPED_TRACE(::testing::Message() << "burst " << burst);
        Draws ahead = draws;
        Rect next = ahead.next(width, height, kButton2.width, kButton2.height);
        std::vector<Point> row;
        for (int y = current.y; y < current.y + current.height && row.empty(); ++y)
            for (int x0 = current.x; x0 + kMotions <= current.x + current.width && row.empty(); ++x0) {
                bool free = true;
                for (int i = 0; i < kMotions; ++i) free = free && !next.contains({x0 + i, y});
                for (int i = 0; free && i < kMotions; ++i) row.push_back({origin.x + x0 + i, origin.y + y});
            }
        ASSERT_FALSE(row.empty()) << "no row of Нет at " << current << " that " << next << " leaves free";

        x().moveAlong(row);
        x().tap(XK_Tab);
        focused = focused == button1 ? button2 : button1;
        ASSERT_TRUE(focusComesTo(focused));
        // How many jumps the draws took it through to where it stands.
        Rect landed = place(button2);
        int jumps = 0;
        for (Draws replay = draws; landed != current && jumps < 100; ++jumps)
            current = replay.next(width, height, kButton2.width, kButton2.height);
        ASSERT_EQ(jumps, 1) << kMotions << " motions took Нет to " << landed;
        draws = ahead;
    }
    ASSERT_TRUE(hover()) << "and the next hover takes the next draws";
}

TEST_P(EvasiveTest, UnderTheRestingPointerAClickDoesNothingAndTheNextMoveMovesIt) {
    // Walk the known draws until the next place covers the pointer.
    Rect overlap;
    for (int i = 0; i < 300 && overlap.width == 0; ++i) {
        Draws ahead = draws;
        overlap = intersection(current, ahead.next(width, height, kButton2.width, kButton2.height));
        if (overlap.width == 0) {
            ASSERT_TRUE(hover(kSpots[i % std::size(kSpots)]));
        }
    }
    ASSERT_NE(overlap.width, 0) << "Нет never landed on the pointer";
    ASSERT_TRUE(hover(Point{overlap.x - current.x, overlap.y - current.y}));
    Rect landed = current;
    Point pointer = x().pointer();
    ASSERT_TRUE(landed.contains({pointer.x - origin.x, pointer.y - origin.y})) << "under the pointer";

    x().click();
    // The press takes the focus; its ring shows once the pointer is off.
    pointAway();
    ASSERT_TRUE(focusComesTo(button2));
    EXPECT_EQ(place(button2), landed);
    EXPECT_TRUE(stillRunning());

    ASSERT_TRUE(hover()) << "the next movement over it moves it again";
}

TEST_P(EvasiveTest, FocusAndKeysNeverMoveIt) {
    ASSERT_TRUE(hover());
    pointAway();
    const Rect settled = current;
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    x().tap(XK_space);
    x().tap(XK_Return);
    x().tap(XK_KP_Enter);
    x().tap(XK_Tab, {XK_Shift_L});
    ASSERT_TRUE(focusComesTo(button1));
    x().tap(XK_Tab);
    ASSERT_TRUE(focusComesTo(button2));
    EXPECT_EQ(place(button2), settled);
    EXPECT_TRUE(stillRunning());
    // No draw was spent either: the next hover takes the next place.
    ASSERT_TRUE(hover());
}

TEST_P(EvasiveTest, PlacesFollowTheWindowsSizeAfterAResize) {
    if (withWindowManager())
        GTEST_SKIP() << "a window manager holds the window to the fixed size its hints ask for";
    const struct {
        int width, height;
        int left0, left1, top0, top1;  // the range of places
    } sizes[] = {
        {500, 150, 5, 419, 5, 119},
        {80, 176, 1, 5, 5, 145},  // a horizontal range below zero
        {300, 30, 5, 219, 1, 5},  // a vertical one
        {684, 176, 5, 603, 5, 145},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        ASSERT_TRUE(hoverUntilItShowsIn(s.width, s.height));
        x().resize(form, s.width, s.height);
        ASSERT_EQ(place(form).width, s.width);
        width = s.width;
        height = s.height;
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(hover(kSpots[i % std::size(kSpots)]));
            EXPECT_TRUE(current.x >= s.left0 && current.x <= s.left1 && current.y >= s.top0 &&
                        current.y <= s.top1)
                << current;
        }
    }
    EXPECT_TRUE(stillRunning());
}

OPROS_IN_BOTH_ENVIRONMENTS(EvasiveTest);

}  // namespace
}  // namespace e2e
