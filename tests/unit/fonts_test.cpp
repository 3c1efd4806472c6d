// A font change reaches every control that takes the font from its parent,
// and a native control is given the new font before the old one goes.

#include <gtest/gtest.h>

#include <memory>

#include "fake_platform.h"
#include "widgets/core/forms.h"
#include "widgets/core/stdctrls.h"

namespace {

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<TForm>(nullptr);
        button_ = new TButton(form_.get());
        button_->SetParent(form_.get());
        inherits_ = new TLabel(form_.get());
        inherits_->SetParent(form_.get());
        inherits_->SetCaption("abc");
        own_ = new TLabel(form_.get());
        own_->SetParent(form_.get());
        own_->Font()->SetHeight(-30);
        own_->SetCaption("abc");
        form_->Show();
        fake::clearCalls();
    }
    void TearDown() override {
        form_.reset();
        EXPECT_EQ(fake::liveWindows(), 0);
        EXPECT_EQ(fake::liveFonts(), 0);
    }

    std::unique_ptr<TForm> form_;
    TButton* button_ = nullptr;
    TLabel* inherits_ = nullptr;
    TLabel* own_ = nullptr;
};

TEST_F(FontTest, AFormsNewFontReachesTheChildrenThatTakeIt) {
    // Twice: the second change lets go of the font the first one made.
    for (int height : {-40, -12}) {
        SCOPED_TRACE(height);
        fake::clearCalls();
        form_->Font()->SetHeight(height);  // the fake fails the test if a used font goes first
        platform::Font* now = form_->Font()->Handle();
        EXPECT_EQ(now->height, height);
        EXPECT_EQ(button_->Handle()->font, now) << "the button draws with the new font";
        bool toldButton = false;
        for (const fake::Call& c : fake::callsOf(fake::Op::SetFont)) toldButton |= c.window == button_->Handle();
        EXPECT_TRUE(toldButton);
        // The label that takes the form's font is sized in it; the other keeps its own.
        EXPECT_EQ(inherits_->Height(), -height + fake::kLeading);
        EXPECT_EQ(own_->Height(), 30 + fake::kLeading);
    }
    EXPECT_FALSE(form_->ParentFont());
}

TEST_F(FontTest, AChildsOwnFontLeavesItsSiblingsAlone) {
    button_->Font()->SetName("Button Face");
    EXPECT_FALSE(button_->ParentFont());
    EXPECT_EQ(button_->Handle()->font->name, "Button Face");
    EXPECT_EQ(inherits_->DrawingFont().Name(), "");
    // Back to the parent's: given the form's font again.
    button_->SetParentFont(true);
    EXPECT_EQ(button_->Handle()->font, form_->Font()->Handle());
}

}  // namespace
