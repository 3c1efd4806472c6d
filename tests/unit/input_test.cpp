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
    // Matches the function half of TNotifyEvent: self is the object bound with it. Both casts are
    // unchecked, so bind this only with a TClickLog as Self and only to events sent by a
    // TComponent.
    static void Clicked(TObject* self, TObject* sender) {
        static_cast<TClickLog*>(self)->clicks += static_cast<TComponent*>(sender)->Name().c_str();
    }
};

// The cases' steps are lambdas, so what they use is public.
class InputTest : public ::testing::Test {
public:
    void SetUp() override {
        // The form owns the controls made with it as owner, so the raw pointers below are good
        // only until form_ is reset.
        form_ = std::make_unique<TForm>(nullptr);
        form_->SetBounds(0, 0, 300, 100);
        a_ = AddButton("A", 0, 10);
        b_ = AddButton("B", 1, 100);
        auto* label = new TLabel(form_.get());
        label->SetParent(form_.get());
        form_->Show();
        // Tells the form its window has the keyboard, as a backend would after showing it. The
        // first button in tab order, A, has the focus from here on, and the tests count on that
        // start.
        upcall::activated(*form_, true);
        fake::clearCalls();
    }

    void TearDown() override {
        // Destroys the form while log_, which the buttons' events point to, still exists, and
        // before the windows are counted.
        form_.reset();
        EXPECT_EQ(fake::liveWindows(), 0);
    }

    // The buttons stand side by side: A covers x 10 to 84 and B x 100 to 174, both y 50 to 74 in
    // the form. Pointer positions in the upcalls are relative to the control they name, so (10,
    // 10) is inside either.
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
    // Keys are reported to the form, which hands them to its active control. That is why moving
    // the focus between a press and its release matters in the cases below.
    void press(TKey k, TShiftState s = {}) { upcall::keyPressed(form(), k, s); }
    void release(TKey k, TShiftState s = {}) { upcall::keyReleased(form(), k, s); }
    // The pointer moves over `on`, inside it.
    static void over(TWinControl& on) { upcall::pointerMoved(on, {}, 10, 10); }
    // A press and a release of the left button at (x, y) of `on`.
    void click(TWinControl& on, int x = 10, int y = 10) {
        // The motion comes first, as a press counts only while the pointer is over the button.
        // Leaving at the end keeps the button from staying hot for the next step.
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

// Every case starts with A focused, nothing held, the pointer over neither button and an empty
// log. The end of the loop restores that, so cases can be added or moved freely.
TEST_F(InputTest, WhatClicksAndWhatDoesNot) {
    struct {
        const char* what;
        std::function<void(InputTest&)> act;
        const char* clicks;  // the buttons clicked, in order
        const char* focus;   // the active control's name after
    } const cases[] = {
        {"Space clicks when let go",
         [](InputTest& t) {
             // The press only draws A down. The click comes from the release, so a Space can still
             // be given up in between.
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
             // Space clicks on release only when the same button saw the press; here A did not.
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
             // The press is still held while the pointer is away, so coming back draws the button
             // down again. It is the release outside that drops it.
             t.over(*t.b_);
             EXPECT_TRUE(t.b_->Down());
             upcall::pointerLeft(*t.b_);
             // x = -3 is left of the button. The focus stays on B all the same, since the press
             // had already moved it.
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
             // The press on B takes the focus from A, and A gives up its Space. The release then
             // reaches B, which never saw Space pressed, so the log holds one click and not two.
             t.click(*t.b_);
             EXPECT_FALSE(t.a_->Down()) << "A left drawn pressed";
             t.release(TKey::Space);
         },
         "B", "B"},
        {"Space held on B, Shift+Tab to A, Space let go: nothing",
         [](InputTest& t) {
             // The first Tab brings the focus to B; Shift+Tab then takes it back to A with Space
             // still down.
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
             // The point (200, 5) is clear of both buttons. The form takes no focus itself, so A
             // stays active, yet any press elsewhere ends the held Space.
             upcall::pointerPressed(t.form(), TMouseButton::Left, 200, 5);
             upcall::pointerReleased(t.form(), TMouseButton::Left, 200, 5);
             t.release(TKey::Space);
         },
         "", "A"},
        {"Space held, the right button pressed on B, Space let go: nothing",
         [](InputTest& t) {
             t.press(TKey::Space);
             // The right button moves no focus, so this shows that the press itself, not a change
             // of focus, gives up the Space.
             upcall::pointerPressed(*t.b_, TMouseButton::Right, 10, 10);
             t.release(TKey::Space);
         },
         "", "A"},
        {"Space held while the window loses the keyboard: nothing",
         [](InputTest& t) {
             t.press(TKey::Space);
             upcall::activated(t.form(), false);
             EXPECT_FALSE(t.a_->Down());
             // Getting the keyboard back does not revive the press: the release that follows finds
             // nothing held.
             upcall::activated(t.form(), true);
             t.release(TKey::Space);
         },
         "", "A"},
        {"a pointer press on A, the focus moved away by Tab, let go over A: nothing",
         [](InputTest& t) {
             t.over(*t.a_);
             upcall::pointerPressed(*t.a_, TMouseButton::Left, 10, 10);
             // The pointer stays over A throughout, so the lost focus alone is what cancels this
             // click.
             t.press(TKey::Tab);
             upcall::pointerReleased(*t.a_, TMouseButton::Left, 10, 10);
         },
         "", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(*this);
        EXPECT_EQ(log_.clicks, c.clicks);
        // A case that left no active control would otherwise crash on the next line instead of
        // failing.
        ASSERT_NE(form().ActiveControl(), nullptr);
        EXPECT_EQ(form().ActiveControl()->Name(), c.focus);
        EXPECT_FALSE(a_->Down());
        EXPECT_FALSE(b_->Down());
        // Back to where each case starts.
        log_.clicks.clear();
        upcall::pointerLeft(*a_);
        upcall::pointerLeft(*b_);
        // The focus is put back last, after the pointer has left both buttons, since several cases
        // end with B active.
        a_->SetFocus();
    }
}

TEST_F(InputTest, TabAndShiftTabWalkTheTabOrderAndWrap) {
    std::string walk;
    const struct {
        // Three Tabs, then two Shift+Tabs. From A they go to B, round to A, to B, then back to A
        // and round to B, which spells BABAB.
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
        // Other windows may be invalidated by the same change, B's for one when it takes the
        // focus, so it is enough that A's is among them.
        for (const fake::Call& call : fake::callsOf(fake::Op::Invalidate)) invalidated |= call.window == a_->Handle();
        EXPECT_TRUE(invalidated);
    }
}

TEST_F(InputTest, OneControlAtATimeIsUnderThePointer) {
    // What the backend reports of each window, and which button is hot after.
    struct {
        const char* what;
        std::function<void(InputTest&)> act;
        const char* hot;  // the hot control's name; "" for none
    } const cases[] = {
        {"motion inside A", [](InputTest& t) { t.over(*t.a_); }, "A"},
        {"then inside B: A is no longer", [](InputTest& t) {
             t.over(*t.a_);
             t.over(*t.b_);
         },
         "B"},
        {"then the form's own motion", [](InputTest& t) {
             // Motion reported on the form means the pointer is over no child, so A stops being
             // hot even without a pointerLeft of its own.
             t.over(*t.a_);
             upcall::pointerMoved(t.form(), {}, 250, 5);
         },
         ""},
        {"then the form left", [](InputTest& t) {
             t.over(*t.a_);
             upcall::pointerLeft(t.form());
         },
         ""},
        {"B left while A is under the pointer", [](InputTest& t) {
             t.over(*t.a_);
             // A late leave from B must not clear A: only the control that is hot can stop being
             // so by it.
             upcall::pointerLeft(*t.b_);
         },
         "A"},
        {"motion beyond A while it holds the pointer", [](InputTest& t) {
             t.over(*t.a_);
             upcall::pointerPressed(*t.a_, TMouseButton::Left, 10, 10);
             // A is 75 by 25, so x = 80 lies outside, while (74, 24) below is its last point
             // inside. A press held follows the pointer: up when outside, down again on return.
             upcall::pointerMoved(*t.a_, {}, 80, 10);
             EXPECT_FALSE(t.a_->Down());
             upcall::pointerMoved(*t.a_, {}, 74, 24);
             EXPECT_TRUE(t.a_->Down());
             upcall::pointerReleased(*t.a_, TMouseButton::Left, 74, 24);
         },
         "A"},
        {"A moved away: none until motion says it landed there", [](InputTest& t) {
             t.over(*t.a_);
             // Once A has moved, its last reported motion no longer says whether the pointer is
             // over it, so the hot control is dropped until the next report.
             t.a_->SetLeft(200);
             EXPECT_EQ(t.form().HotControl(), nullptr);
             t.over(*t.a_);
         },
         "A"},
        {"A resized where it stands: none as well", [](InputTest& t) {
             t.over(*t.a_);
             // Left and Top stay the same and only the size changes, from 75 by 25 to 80 by 30;
             // that alone drops the hot control.
             t.a_->SetBounds(t.a_->Left(), t.a_->Top(), 80, 30);
         },
         ""},
        {"a disabled control is never under it", [](InputTest& t) {
             t.over(*t.a_);
             t.b_->SetEnabled(false);
             // Motion over the disabled B takes the heat from A without giving it to B, and
             // enabling B afterwards does not make it hot: that takes new motion.
             t.over(*t.b_);
             t.b_->SetEnabled(true);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(*this);
        TWinControl* hot = form().HotControl();
        // The std::string on one side makes this compare the text, not two pointers.
        EXPECT_EQ(hot ? hot->Name().c_str() : "", std::string(c.hot));
        EXPECT_EQ(a_->Hot(), hot == a_);
        EXPECT_EQ(b_->Hot(), hot == b_);
        // Two cases move or resize A and one clicks it, so the bounds and the log are restored
        // along with the focus.
        upcall::pointerLeft(form());
        a_->SetBounds(10, 50, 75, 25);
        a_->SetFocus();
        log_.clicks.clear();
    }
}

TEST_F(InputTest, ADisabledButtonTakesNoInput) {
    b_->SetEnabled(false);
    click(*b_);
    EXPECT_EQ(form().ActiveControl(), a_) << "a press on it takes no focus";
    b_->SetFocus();
    EXPECT_EQ(form().ActiveControl(), a_);
    // With B skipped, Tab wraps round to A, the one control left that can take the focus.
    press(TKey::Tab);
    EXPECT_EQ(form().ActiveControl(), a_) << "Tab passes it by";
    // An action asked for by an assistive tool is refused as well: the call answers false and the
    // log stays empty.
    EXPECT_FALSE(upcall::accessibleAction(*b_, 0));
    EXPECT_EQ(log_.clicks, "");

    b_->SetEnabled(true);
    click(*b_);
    EXPECT_EQ(log_.clicks, "B");
    EXPECT_EQ(form().ActiveControl(), b_);
}

TEST_F(InputTest, DisablingLetsGoOfWhatTheControlHeld) {
    press(TKey::Space);
    ASSERT_TRUE(a_->Down());
    // Disabling A has to end the press and pass on the focus together. If the press were kept, the
    // release below could still click A.
    a_->SetEnabled(false);
    EXPECT_FALSE(a_->Down());
    EXPECT_EQ(form().ActiveControl(), b_) << "the focus goes on to the next";
    release(TKey::Space);
    EXPECT_EQ(log_.clicks, "") << "nor is the Space held clicked on the next";

    // With nothing left to take it, the focus goes nowhere.
    b_->SetEnabled(false);
    // SetActiveControl has no candidate left, so the active control is null, and the Tab that
    // follows must cope with that.
    EXPECT_EQ(form().ActiveControl(), nullptr);
    press(TKey::Tab);
    EXPECT_EQ(form().ActiveControl(), nullptr);
}

TEST_F(InputTest, ADisabledFormTakesNoKeys) {
    form().SetEnabled(false);
    press(TKey::Enter);
    press(TKey::Tab);
    EXPECT_EQ(log_.clicks, "");
    // The form keeps its active control while disabled; it just passes no keys on to it, Tab
    // included.
    EXPECT_EQ(form().ActiveControl(), a_);
    click(*a_);
    EXPECT_EQ(log_.clicks, "") << "nor its controls the pointer";
}

TEST_F(InputTest, TheAccessibleStatesFollowEnabled) {
    const TAccessibleStates usable = TAccessibleStates() << asEnabled << asSensitive << asFocusable;
    // True when the control has each of the wanted states; states that were not asked for are
    // ignored.
    auto has = [](const TControl& c, TAccessibleStates states) {
        for (TAccessibleState s : {asEnabled, asSensitive, asFocusable})
            if (states.Contains(s) && !c.AccessibleStates().Contains(s)) return false;
        return true;
    };
    // Not the opposite of has: that would be satisfied with one state missing, while this needs
    // all three gone.
    auto hasNone = [](const TControl& c) {
        for (TAccessibleState s : {asEnabled, asSensitive, asFocusable})
            if (c.AccessibleStates().Contains(s)) return false;
        return true;
    };
    ASSERT_TRUE(has(*b_, usable));
    b_->SetEnabled(false);
    EXPECT_TRUE(hasNone(*b_));
    EXPECT_TRUE(b_->AccessibleStates().Contains(asVisible));
    b_->SetEnabled(true);
    EXPECT_TRUE(has(*b_, usable));
    // B itself is still enabled here. Its states must take account of the form it stands on.
    form().SetEnabled(false);
    EXPECT_TRUE(hasNone(*b_)) << "a control on a disabled form";
}

TEST_F(InputTest, TheNativeWindowIsToldOfEnabled) {
    b_->SetEnabled(false);
    std::vector<fake::Call> told = fake::callsOf(fake::Op::SetEnabled);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].window, b_->Handle());
    EXPECT_FALSE(told[0].enabled);

    // One made disabled is disabled from the start.
    auto* c = new TButton(form_.get());
    c->SetParent(form_.get());
    c->SetEnabled(false);
    // Drops whatever SetEnabled journalled, so the one call found below was made while the window
    // was being created. A new window starts out enabled, hence it has to be told.
    fake::clearCalls();
    c->HandleNeeded();
    told = fake::callsOf(fake::Op::SetEnabled);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].window, c->Handle());
    EXPECT_FALSE(c->Handle()->enabled);
}

TEST_F(InputTest, KeysWithNoActiveControlDoNothing) {
    form().SetActiveControl(nullptr);
    press(TKey::Enter);
    press(TKey::Space);
    release(TKey::Space);
    EXPECT_EQ(log_.clicks, "");
    // With no active control there is no place to go on from, so Tab begins at tab order 0, which
    // is A.
    press(TKey::Tab);
    ASSERT_NE(form().ActiveControl(), nullptr);
    EXPECT_EQ(form().ActiveControl()->Name(), "A") << "Tab starts at the first in tab order";
}

}  // namespace
