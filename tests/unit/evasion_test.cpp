// Button2MouseMove: "Нет" jumps to a place drawn from the sizes of the form
// and of the button as they are at that moment.

#include <gtest/gtest.h>

#include <climits>

#include "draws.h"
#include "fake_platform.h"
#include "poll_fixture.h"
#include "random.h"

namespace {

using fake::Op;

class EvasionTest : public PollTest {
protected:
    void SetUp() override {
        PollTest::SetUp();
        CreateForm1();
        if (HasFatalFailure()) return;
        Form1->Show();
        fake::clearCalls();
    }

    // The handler drew exactly what the replica did: the next draw agrees.
    void ExpectInStep() {
        EXPECT_EQ(Random(INT32_MAX), replica_.random(INT32_MAX)) << "a draw too many or too few";
    }

    testkit::Draws replica_ = testkit::Draws::inStepWith(Random);
};

TEST_F(EvasionTest, EachMoveDrawsFromTheCurrentSizes) {
    struct {
        const char* what;
        int formWidth, formHeight;
        bool fromOutside;  // resized by the window manager, not by the program
        int buttonWidth, buttonHeight;
        int rangeX, rangeY;  // the n of the two draws
    } const cases[] = {
        {"as designed", 684, 176, false, 75, 25, 599, 141},
        {"a smaller form", 300, 100, false, 75, 25, 215, 65},
        {"a form resized from outside", 1000, 500, true, 75, 25, 915, 465},
        {"a larger button", 684, 176, false, 100, 40, 574, 126},
        {"no room at all", 85, 35, false, 75, 25, 0, 0},
        {"a form below the button's size", 50, 20, true, 75, 25, -35, -15},
        {"as designed again", 684, 176, true, 75, 25, 599, 141},
    };
    TForm1& f = *Form1;
    TButton& no = *f.Button2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fromOutside)
            f.BoundsChanged(f.Left(), f.Top(), c.formWidth, c.formHeight);
        else
            f.SetBounds(f.Left(), f.Top(), c.formWidth, c.formHeight);
        // Away from every place a draw can give, so that both moves show.
        no.SetBounds(-100, -100, c.buttonWidth, c.buttonHeight);
        fake::clearCalls();

        no.MouseMove(TShiftState(), 10, 10);

        int left = replica_.random(c.rangeX) + 5;  // horizontal first
        int top = replica_.random(c.rangeY) + 5;
        EXPECT_EQ(no.Left(), left);
        EXPECT_EQ(no.Top(), top);
        EXPECT_EQ(no.Width(), c.buttonWidth);
        EXPECT_EQ(no.Height(), c.buttonHeight);
        int lowX = c.rangeX < 0 ? c.rangeX + 6 : 5, highX = c.rangeX <= 0 ? 5 : c.rangeX + 4;
        int lowY = c.rangeY < 0 ? c.rangeY + 6 : 5, highY = c.rangeY <= 0 ? 5 : c.rangeY + 4;
        EXPECT_GE(left, lowX);
        EXPECT_LE(left, highX);
        EXPECT_GE(top, lowY);
        EXPECT_LE(top, highY);

        // Left, then Top, each its own move of the native window.
        const auto& calls = fake::calls();
        ASSERT_EQ(calls.size(), 2u);
        for (const fake::Call& call : calls) {
            EXPECT_EQ(call.op, Op::SetBounds);
            EXPECT_EQ(call.window, no.Handle());
            EXPECT_EQ(call.width, c.buttonWidth);
            EXPECT_EQ(call.height, c.buttonHeight);
        }
        EXPECT_EQ(calls[0].left, left);
        EXPECT_EQ(calls[0].top, -100);
        EXPECT_EQ(calls[1].left, left);
        EXPECT_EQ(calls[1].top, top);
        ExpectInStep();
    }
}

TEST_F(EvasionTest, ARunOfHoversFollowsTheGenerator) {
    TButton& no = *Form1->Button2;
    // Neither what is held nor where the pointer is on the button matters.
    const TShiftState held[] = {TShiftState(), TShiftState() << ssShift, TShiftState() << ssLeft << ssCtrl,
                                TShiftState() << ssRight << ssAlt << ssMiddle};
    for (int i = 0; i < 500; ++i) {
        int fromLeft = no.Left(), fromTop = no.Top();
        fake::clearCalls();
        no.MouseMove(held[i % 4], i % 75, i % 25);
        int left = replica_.random(599) + 5;
        int top = replica_.random(141) + 5;
        ASSERT_EQ(no.Left(), left) << "hover " << i;
        ASSERT_EQ(no.Top(), top) << "hover " << i;
        ASSERT_GE(left, 5);
        ASSERT_LE(left, 603);
        ASSERT_GE(top, 5);
        ASSERT_LE(top, 145);
        ASSERT_EQ(no.Width(), 75);
        ASSERT_EQ(no.Height(), 25);
        // A coordinate drawn equal to the old one is no move at all.
        std::size_t moves = (left != fromLeft) + (top != fromTop);
        ASSERT_EQ(fake::callsOf(Op::SetBounds).size(), moves) << "hover " << i;
        ASSERT_EQ(fake::calls().size(), moves) << "hover " << i;
    }
    ExpectInStep();
}

TEST_F(EvasionTest, AResizeBringsItBackWithinReachWithoutADraw) {
    // Only when it no longer lies inside the window; then, axis by axis,
    // to the nearest place a draw could give at the new size.
    struct {
        const char* what;
        int formWidth, formHeight;
        int fromLeft, fromTop;
        int left, top;
    } const cases[] = {
        {"inside, it stays", 684, 176, 300, 100, 300, 100},
        {"inside at the very edge, it stays", 684, 176, 0, 0, 0, 0},
        {"beyond the right and bottom edges", 684, 176, 1000, 500, 603, 145},
        {"partly beyond the right edge", 684, 176, 650, 50, 603, 50},
        {"left of the window", 684, 176, -40, 60, 5, 60},
        {"a smaller window", 300, 100, 400, 90, 219, 69},
        {"no room for a draw", 85, 35, 50, 20, 5, 5},
        {"smaller than the button, from beyond", 50, 20, 40, 30, 5, 5},
        {"smaller than the button, from before", 50, 20, -100, -100, -29, -9},
    };
    TForm1& f = *Form1;
    TButton& no = *f.Button2;
    for (bool fromOutside : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(fromOutside ? "resized from outside" : "resized by the program");
            f.BoundsChanged(f.Left(), f.Top(), 2000, 1000);
            no.SetBounds(c.fromLeft, c.fromTop, 75, 25);
            if (fromOutside)
                f.BoundsChanged(f.Left(), f.Top(), c.formWidth, c.formHeight);
            else
                f.SetBounds(f.Left(), f.Top(), c.formWidth, c.formHeight);
            EXPECT_EQ(no.Left(), c.left);
            EXPECT_EQ(no.Top(), c.top);
            EXPECT_EQ(no.Width(), 75);
            EXPECT_EQ(no.Height(), 25);
        }
    }
    f.BoundsChanged(f.Left(), f.Top(), 684, 176);
    ExpectInStep();
}

TEST_F(EvasionTest, ClicksFocusAndKeysNeverMoveIt) {
    TForm1& f = *Form1;
    TButton& no = *f.Button2;
    f.SetActiveControl(f.FindNextControl(f.ActiveControl(), true));
    EXPECT_EQ(f.ActiveControl(), &no);
    no.Click();
    f.SetActiveControl(f.FindNextControl(f.ActiveControl(), false));
    EXPECT_EQ(no.Left(), 393);
    EXPECT_EQ(no.Top(), 120);
    EXPECT_TRUE(fake::callsOf(Op::SetBounds).empty());
    EXPECT_FALSE(Application->Terminated());
    ExpectInStep();
}

}  // namespace
