// Graphic controls are painted by the core on their parent's canvas: each
// label that meets the area being painted, at its place, in its font.

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "poll_fixture.h"

namespace {

using PaintTest = PollTest;

TEST_F(PaintTest, TheQuestionIsDrawnWhereTheDamageMeetsIt) {
    CreateForm1();
    Form1->Show();
    TLabel& question = *Form1->Label1;
    // Read from the label, so the areas below follow its edges if the form's description changes.
    const TRect label = question.BoundsRect();
    struct {
        const char* what;
        // Right and bottom are exclusive: the last pixel starts at Right - 1 and is met, while an
        // area starting at Right only touches the label and is not.
        TRect dirty;
        bool drawn;
    } const cases[] = {
        {"the whole form", {0, 0, 684, 176}, true},
        {"a strip across the label", {0, label.Top + 5, 684, label.Top + 6}, true},
        {"its last pixel", {label.Right - 1, label.Bottom - 1, label.Right, label.Bottom}, true},
        {"just right of it", {label.Right, label.Top, label.Right + 10, label.Bottom}, false},
        {"just below it", {label.Left, label.Bottom, label.Right, label.Bottom + 10}, false},
        {"where the buttons are", {200, 110, 500, 150}, false},
        {"nothing", {100, 40, 100, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<fake::Call> drawn = fake::paint(Form1->Handle(), c.dirty);
        if (!c.drawn) {
            // The form's canvas must stay untouched, even where the area covers buttons, as those
            // paint in their own windows.
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        // The buttons draw themselves; the label alone is the form's.
        ASSERT_EQ(drawn.size(), 1u);
        // The label has no window, so its text is logged against the form's.
        EXPECT_EQ(drawn[0].window, Form1->Handle());
        EXPECT_EQ(drawn[0].left, 114);
        EXPECT_EQ(drawn[0].top, 32);
        EXPECT_EQ(drawn[0].text, question.Caption().c_str());
        ASSERT_NE(drawn[0].font, nullptr);
        EXPECT_EQ(drawn[0].font->name, "Arial Narrow");
        EXPECT_EQ(drawn[0].font->height, -21);
    }
}

TEST_F(PaintTest, ALabelTakesItsParentsFontWithParentFont) {
    CreateForm1();
    Form1->Show();
    Form1->Label1->SetParentFont(true);
    // The form's font changes after ParentFont is set, so the label must follow later changes and
    // not just copy the font once.
    Form1->Font()->SetName("Another Face");
    std::vector<fake::Call> drawn = fake::paint(Form1->Handle(), {0, 0, 684, 176});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].font->name, "Another Face");
}

}  // namespace
