// Tab order: FindNextControl walks the controls that take the focus by
// TabOrder, the unordered (-1) ones after the ordered, ties in creation
// order, and wraps around.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "widgets/core/forms.h"
#include "widgets/core/stdctrls.h"

namespace {

class TabOrderTest : public ::testing::Test {
protected:
    TButton* Add(const char* name, int tabOrder, bool tabStop = true) {
        auto* b = new TButton(&form_);
        b->SetName(name);
        b->SetParent(&form_);
        b->SetTabOrder(tabOrder);
        b->SetTabStop(tabStop);
        return b;
    }
    void AddLabel() {
        auto* l = new TLabel(&form_);
        l->SetName("L");
        l->SetParent(&form_);
    }

    // The names met by pressing Tab (or Shift+Tab) `steps` times from `from`.
    std::string Walk(TWinControl* from, bool forward, int steps) {
        std::string names;
        for (int i = 0; i < steps; ++i) {
            from = form_.FindNextControl(from, forward);
            names += from ? from->Name().c_str() : "-";
        }
        return names;
    }

    TForm form_{nullptr};
};

TEST_F(TabOrderTest, VisitsOrderedThenUnorderedAndWraps) {
    // Creation order A B L C D E F G; D takes no focus; L is no window.
    TButton* a = Add("A", 2);
    TButton* b = Add("B", 0);
    AddLabel();
    TButton* c = Add("C", -1);
    TButton* d = Add("D", 1, false);
    Add("E", -1);
    Add("F", 1);
    Add("G", 0);

    EXPECT_EQ(Walk(nullptr, true, 8), "BGFACEBG");
    EXPECT_EQ(Walk(nullptr, false, 8), "ECAFGBEC");
    EXPECT_EQ(Walk(a, true, 1), "C");
    EXPECT_EQ(Walk(b, false, 1), "E");  // wraps back to the last
    EXPECT_EQ(Walk(c, true, 1), "E");   // unordered: in creation order
    // From a control that takes no focus: on from its place in the order.
    EXPECT_EQ(Walk(d, true, 1), "F");
    EXPECT_EQ(Walk(d, false, 1), "G");
}

TEST_F(TabOrderTest, WithOneStopTabStaysThere) {
    Add("A", 0, false);
    TButton* b = Add("B", 1);
    EXPECT_EQ(Walk(b, true, 2), "BB");
    EXPECT_EQ(Walk(b, false, 2), "BB");
}

TEST_F(TabOrderTest, WithNoStopThereIsNothingToFocus) {
    AddLabel();
    Add("A", 0, false);
    EXPECT_EQ(Walk(nullptr, true, 1), "-");
    EXPECT_EQ(Walk(nullptr, false, 1), "-");
}

}  // namespace
