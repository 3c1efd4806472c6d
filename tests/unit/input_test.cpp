// Keys and the pointer, as a backend that draws its controls itself reports
// them (upcalls.h): the focus moves by Tab, a button clicks on Space let go,
// on Enter pressed, or on a press and a release over it, and a press held
// is given up when the focus leaves the button or the pointer is pressed
// elsewhere.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "widgets/core/forms.h"
#include "widgets/core/stdctrls.h"
#include "widgets/upcalls.h"

namespace {

// Counts the clicks of the buttons it is bound to, by name.
class TClickLog : public TObject {
public:
    std::string clicks;
    static void Clicked(TObject* self, TObject* sender) {
        static_cast<TClickLog*>(self)->clicks += static_cast<TComponent*>(sender)->Name().c_str();
    }
};

// The cases' steps are lambdas, so what they use is public.
class InputTest : public ::testing::Test {
public:
    void SetUp() override {
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(0, 0, 300, 100);
        a_ = AddButton("A", 0, 10);
        b_ = AddButton("B", 1, 100);
        auto* label = new TLabel(form_.get());
        label->SetParent(form_.get());
        form_->Show();
        upcall::activated(*form_, true);
        fake::clearCalls();
    }

    void TearDown() override {
        form_.reset();
        EXPECT_EQ(fake::liveWindows(), 0);
    }

    TButton* AddButton(const char* name, int tabOrder, int left) {
        auto* b = new TButton(form_.get());
        b->SetName(name);
        b->SetParent(form_.get());
        b->SetBounds(left, 50, 75, 25);
        b->SetTabOrder(tabOrder);
        b->OnClick = TNotifyEvent{&log_, TClickLog::Clicked};
        return b;
    }

    TForm& form() { return *form_; }
    static TShiftState shift() { return TShiftState() << ssShift; }
    void press(TKey k, TShiftState s = {}) { upcall::keyPressed(form(), k, s); }
    void release(TKey k, TShiftState s = {}) { upcall::keyReleased(form(), k, s); }
    // The pointer moves over `on`, inside it.
    static void over(TWinControl& on) { upcall::pointerMoved(on, {}, 10, 10); }
    // A press and a release of the left button at (x, y) of `on`.
    void click(TWinControl& on, int x = 10, int y = 10) {
        over(on);
        upcall::pointerPressed(on, TMouseButton::Left, x, y);
        upcall::pointerReleased(on, TMouseButton::Left, x, y);
        upcall::pointerLeft(on);
    }

    std::unique_ptr<TForm> form_;
    TButton* a_ = nullptr;
    TButton* b_ = nullptr;
    TClickLog log_;
};

TEST_F(InputTest, WhatClicksAndWhatDoesNot) {
    struct {
        const char* what;
        std::function<void(InputTest&)> act;
        const char* clicks;  // the buttons clicked, in order
        const char* focus;   // the active control's name after
    } const cases[] = {
        {"Space clicks when let go",
         [](InputTest& t) {
             t.press(TKey::Space);
             EXPECT_EQ(t.log_.clicks, "") << "not on the press";
             EXPECT_TRUE(t.a_->Down());
             t.release(TKey::Space);
             EXPECT_FALSE(t.a_->Down());
         },
         "A", "A"},
        {"Enter and the keypad's Enter click when pressed",
         [](InputTest& t) {
             t.press(TKey::Enter);
             t.release(TKey::Enter);
             t.press(TKey::KeypadEnter);
             t.release(TKey::KeypadEnter);
         },
         "AA", "A"},
        {"other keys do nothing",
         [](InputTest& t) {
             t.press(TKey::Other);
             t.release(TKey::Other);
             t.release(TKey::Space);  // a release with no press
         },
         "", "A"},
        {"a press and a release over a button click it and give it the focus",
         [](InputTest& t) { t.click(*t.b_); }, "B", "B"},
        {"let go off the button, a press clicks nothing",
         [](InputTest& t) {
             t.over(*t.b_);
             upcall::pointerPressed(*t.b_, TMouseButton::Left, 10, 10);
             upcall::pointerLeft(*t.b_);
             EXPECT_FALSE(t.b_->Down()) << "drawn pressed only while the pointer is over it";
             t.over(*t.b_);
             EXPECT_TRUE(t.b_->Down());
             upcall::pointerLeft(*t.b_);
             upcall::pointerReleased(*t.b_, TMouseButton::Left, -3, 10);
         },
         "", "B"},
        {"the right button neither clicks nor takes the focus",
         [](InputTest& t) {
             upcall::pointerPressed(*t.b_, TMouseButton::Right, 10, 10);
             upcall::pointerReleased(*t.b_, TMouseButton::Right, 10, 10);
         },
         "", "A"},
        {"Space held on A, a click on B, Space let go: B's click only",
         [](InputTest& t) {
             t.press(TKey::Space);
             t.click(*t.b_);
             EXPECT_FALSE(t.a_->Down()) << "A left drawn pressed";
             t.release(TKey::Space);
         },
         "B", "B"},
        {"Space held on B, Shift+Tab to A, Space let go: nothing",
         [](InputTest& t) {
             t.press(TKey::Tab);
             t.press(TKey::Space);
             t.press(TKey::Tab, shift());
             t.release(TKey::Tab, shift());
             EXPECT_FALSE(t.b_->Down()) << "B left drawn pressed";
             t.release(TKey::Space);
         },
         "", "A"},
        {"Space held, a press on the form itself, Space let go: nothing",
         [](InputTest& t) {
             t.press(TKey::Space);
             upcall::pointerPressed(t.form(), TMouseButton::Left, 200, 5);
             upcall::pointerReleased(t.form(), TMouseButton::Left, 200, 5);
             t.release(TKey::Space);
         },
         "", "A"},
        {"Space held, the right button pressed on B, Space let go: nothing",
         [](InputTest& t) {
             t.press(TKey::Space);
             upcall::pointerPressed(*t.b_, TMouseButton::Right, 10, 10);
             t.release(TKey::Space);
         },
         "", "A"},
        {"Space held while the window loses the keyboard: nothing",
         [](InputTest& t) {
             t.press(TKey::Space);
             upcall::activated(t.form(), false);
             EXPECT_FALSE(t.a_->Down());
             upcall::activated(t.form(), true);
             t.release(TKey::Space);
         },
         "", "A"},
        {"a pointer press on A, the focus moved away by Tab, let go over A: nothing",
         [](InputTest& t) {
             t.over(*t.a_);
             upcall::pointerPressed(*t.a_, TMouseButton::Left, 10, 10);
             t.press(TKey::Tab);
             upcall::pointerReleased(*t.a_, TMouseButton::Left, 10, 10);
         },
         "", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(*this);
        EXPECT_EQ(log_.clicks, c.clicks);
        ASSERT_NE(form().ActiveControl(), nullptr);
        EXPECT_EQ(form().ActiveControl()->Name(), c.focus);
        EXPECT_FALSE(a_->Down());
        EXPECT_FALSE(b_->Down());
        // Back to where each case starts.
        log_.clicks.clear();
        upcall::pointerLeft(*a_);
        upcall::pointerLeft(*b_);
        a_->SetFocus();
    }
}

TEST_F(InputTest, TabAndShiftTabWalkTheTabOrderAndWrap) {
    std::string walk;
    const struct {
        TShiftState shift;
    } steps[] = {{}, {}, {}, {shift()}, {shift()}};
    for (const auto& s : steps) {
        press(TKey::Tab, s.shift);
        release(TKey::Tab, s.shift);
        walk += form().ActiveControl()->Name().c_str();
    }
    EXPECT_EQ(walk, "BABAB");
    EXPECT_EQ(log_.clicks, "");
}

TEST_F(InputTest, AButtonsLookChangesAskForARepaint) {
    // Each change of how A is drawn invalidates A's window; its return does too.
    const std::function<void()> changes[] = {
        [&] { over(*a_); },
        [&] { upcall::pointerLeft(*a_); },
        [&] { press(TKey::Space); },
        [&] { upcall::activated(form(), false); },  // the press given up
        [&] { b_->SetFocus(); },                    // the focus mark leaves A
    };
    int i = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(i++);
        fake::clearCalls();
        change();
        bool invalidated = false;
        for (const fake::Call& call : fake::callsOf(fake::Op::Invalidate)) invalidated |= call.window == a_->Handle();
        EXPECT_TRUE(invalidated);
    }
}

TEST_F(InputTest, AMovedButtonIsNoLongerUnderThePointer) {
    // The backend reports the pointer entering it again where it lands.
    over(*b_);
    ASSERT_TRUE(b_->Hot());
    b_->SetLeft(200);
    EXPECT_FALSE(b_->Hot());
    over(*b_);
    EXPECT_TRUE(b_->Hot());
}

TEST_F(InputTest, KeysWithNoActiveControlDoNothing) {
    form().SetActiveControl(nullptr);
    press(TKey::Enter);
    press(TKey::Space);
    release(TKey::Space);
    EXPECT_EQ(log_.clicks, "");
    press(TKey::Tab);
    ASSERT_NE(form().ActiveControl(), nullptr);
    EXPECT_EQ(form().ActiveControl()->Name(), "A") << "Tab starts at the first in tab order";
}

}  // namespace
