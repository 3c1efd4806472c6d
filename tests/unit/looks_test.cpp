// How the core draws a button where the library draws its controls: which
// primitives, in which of the theme's colours and widths, for each state;
// when a paint can be saved; and a change of theme, which repaints all.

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

// Every colour and width of its own, so that a drawing call tells which
// part of the theme it took; the focus mark solid, unlike LightTheme's.
const TTheme kProbe = {
    "Probe",
    {Rgb(0x000001), Rgb(0x000002), Rgb(0x000003), Rgb(0x000004), Rgb(0x000005), Rgb(0x000006), Rgb(0x000007),
     Rgb(0x000008), Rgb(0x000009), Rgb(0x00000A)},
    1,  // FrameWidth
    2,  // FocusFrameWidth
    3,  // FocusMarkWidth
    4,  // FocusMarkInset
    TLineStyle::Solid,
};

// Kprobe's colours are the numbers 1 to 10 in the order of these names, so number 3 comes out as
// "Text". A colour from another theme comes out as "#" and its decimal value, so a wrong one still
// shows in the failure message.
std::string colourName(TColor c) {
    static const char* const names[] = {"Window",      "Face",         "Text",        "Frame",
                                        "Focus",       "HotFace",      "HotFrame",    "PressedFace",
                                        "PressedFrame", "DisabledText"};
    return c.Rgb >= 1 && c.Rgb <= 10 ? names[c.Rgb - 1] : "#" + std::to_string(c.Rgb);
}

// "fill 0,0,75,25 Face", "frame 4,4,71,21 w3 Text dotted", "text 33,4 Text 'B'"
std::string describe(const std::vector<fake::Call>& calls) {
    // The calls are joined in the order they were made, so a comparison also checks what is drawn
    // over what.
    std::string out;
    for (const fake::Call& c : calls) {
        if (!out.empty()) out += "; ";
        std::string at = std::to_string(c.left) + "," + std::to_string(c.top);
        // The right and bottom edges are left + width and top + height, the first pixels outside:
        // a 75 by 25 fill at the origin reads "0,0,75,25".
        std::string box = at + "," + std::to_string(c.left + c.width) + "," + std::to_string(c.top + c.height);
        switch (c.op) {
            case fake::Op::FillRect: out += "fill " + box + " " + colourName(c.color); break;
            case fake::Op::FrameRect:
                // Only a dotted line is marked; a solid one adds nothing to the text.
                out += "frame " + box + " w" + std::to_string(c.lineWidth) + " " + colourName(c.color) +
                       (c.style == TLineStyle::Dotted ? " dotted" : "");
                break;
            case fake::Op::DrawText: out += "text " + at + " " + colourName(c.color) + " '" + c.text + "'"; break;
            // A primitive that no case expects becomes "?", so it fails the comparison instead of
            // vanishing from it.
            default: out += "?"; break;
        }
    }
    return out;
}

// A form of the application's with two buttons, A (focused at the start)
// and B, in the probe theme.
class LooksTest : public ::testing::Test {
public:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    // A case of a table starts afresh.
    void Restart() {
        // Stop has to come first: Start stores the current Application in saved_, and without Stop
        // that would be the object which replacing app_ then destroys.
        Stop();
        Start();
    }

    void Start() {
        saved_ = Application;
        app_ = std::make_unique<TApplication>(nullptr);
        Application = app_.get();
        Application->SetTheme(kProbe);
        // The application owns the form and the form owns the buttons, so resetting app_ frees
        // them all and the raw pointers are never deleted here.
        form_ = new TForm(Application);
        form_->SetBounds(0, 0, 300, 100);
        a_ = AddButton("A", 10);
        b_ = AddButton("B", 100);
        form_->Show();
        // The cases for a focused A do nothing of their own to focus it; they rely on this
        // activation.
        upcall::activated(*form_, true);
        // Invalidations logged while the form was being built would otherwise count as the test's
        // own.
        fake::clearCalls();
    }

    void Stop() {
        // Application still points at the dying object while its forms go, and gets its old value
        // back only afterwards. The window count is taken last, when nothing should be left.
        app_.reset();
        Application = saved_;
        EXPECT_EQ(fake::liveWindows(), 0);
    }

    TButton* AddButton(const char* name, int left) {
        auto* b = new TButton(form_);
        b->SetName(name);
        b->SetParent(form_);
        // The buttons span 10 to 85 and 100 to 175, so they never overlap and the pointer is over
        // one at most.
        b->SetBounds(left, 50, 75, 25);
        b->SetCaption(name);
        return b;
    }

    // The point is in the control's own coordinates, and (10, 10) lies inside both a 75 by 25
    // button and the 20 by 20 swatch.
    static void over(TWinControl& c) { upcall::pointerMoved(c, {}, 10, 10); }
    // Searches the log since the last clearCalls, so a test clears it just before the change it
    // wants to observe.
    bool invalidated(const TWinControl& c) {
        for (const fake::Call& call : fake::callsOf(fake::Op::Invalidate))
            if (call.window == c.Handle()) return true;
        return false;
    }

    std::unique_ptr<TApplication> app_;
    TApplication* saved_ = nullptr;
    TForm* form_ = nullptr;
    TButton* a_ = nullptr;
    TButton* b_ = nullptr;
};

TEST_F(LooksTest, EachStateOfAButtonIsDrawnInItsColours) {
    // The caption "A" or "B" is 9 by 16 on the fake: centred at (33, 4).
    const std::string focusMark = "frame 4,4,71,21 w3 Text";
    struct {
        const char* what;
        // The fixture is passed in, not captured buttons, because Restart replaces the form and
        // its buttons before each action runs.
        std::function<void(LooksTest&)> act;
        bool onA;  // else B
        std::string drawn;
    } const cases[] = {
        {"normal", [](LooksTest&) {}, false, "fill 0,0,75,25 Face; frame 0,0,75,25 w1 Frame; text 33,4 Text 'B'"},
        {"hot", [](LooksTest& t) { over(*t.b_); }, false,
         "fill 0,0,75,25 HotFace; frame 0,0,75,25 w1 HotFrame; text 33,4 Text 'B'"},
        {"focused", [](LooksTest&) {}, true,
         "fill 0,0,75,25 Face; frame 0,0,75,25 w2 Focus; " + focusMark + "; text 33,4 Text 'A'"},
        {"focused and hot", [](LooksTest& t) { over(*t.a_); }, true,
         "fill 0,0,75,25 HotFace; frame 0,0,75,25 w2 HotFrame; " + focusMark + "; text 33,4 Text 'A'"},
        {"pressed by the pointer", [](LooksTest& t) {
             over(*t.b_);
             // The press also moves the focus from A to B, which is why B is expected with the
             // focus mark. No release follows, so it stays pressed.
             upcall::pointerPressed(*t.b_, TMouseButton::Left, 10, 10);
         },
         false, "fill 0,0,75,25 PressedFace; frame 0,0,75,25 w2 PressedFrame; " + focusMark + "; text 33,4 Text 'B'"},
        {"pressed, the pointer gone off it", [](LooksTest& t) {
             over(*t.b_);
             upcall::pointerPressed(*t.b_, TMouseButton::Left, 10, 10);
             // At x = -4 the pointer is left of the button while the press is still on. The
             // pressed colours go and the hot ones do not return, but the focus stays.
             upcall::pointerMoved(*t.b_, {}, -4, 10);
         },
         false, "fill 0,0,75,25 Face; frame 0,0,75,25 w2 Focus; " + focusMark + "; text 33,4 Text 'B'"},
        {"Space held", [](LooksTest& t) { upcall::keyPressed(*t.form_, TKey::Space, {}); }, true,
         "fill 0,0,75,25 PressedFace; frame 0,0,75,25 w2 PressedFrame; " + focusMark + "; text 33,4 Text 'A'"},
        {"disabled", [](LooksTest& t) { t.b_->SetEnabled(false); }, false,
         "fill 0,0,75,25 Face; frame 0,0,75,25 w1 Frame; text 33,4 DisabledText 'B'"},
        {"disabled under the pointer", [](LooksTest& t) {
             over(*t.b_);
             t.b_->SetEnabled(false);
             // The second move checks that a disabled button does not become hot again when the
             // pointer moves over it.
             over(*t.b_);
         },
         false, "fill 0,0,75,25 Face; frame 0,0,75,25 w1 Frame; text 33,4 DisabledText 'B'"},
        {"disabled with the focus: the focus and its mark go", [](LooksTest& t) { t.a_->SetEnabled(false); }, true,
         "fill 0,0,75,25 Face; frame 0,0,75,25 w1 Frame; text 33,4 DisabledText 'A'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        c.act(*this);
        // The button is picked here, after Restart, since the pointers from before it are
        // dangling.
        EXPECT_EQ(describe(fake::paint((c.onA ? a_ : b_)->Handle())), c.drawn);
    }
}

TEST_F(LooksTest, TheDottedFocusMarkOfTheLightTheme) {
    Application->SetTheme(LightTheme);
    std::vector<fake::Call> drawn = fake::paint(a_->Handle());
    // The four calls are fill, frame, focus mark and caption, so index 2 below is the mark. Fewer
    // would make that index invalid, hence the assertion.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[2].op, fake::Op::FrameRect);
    EXPECT_EQ(drawn[2].style, TLineStyle::Dotted);
    EXPECT_EQ(drawn[2].color, LightTheme.Colors.Text);
    EXPECT_EQ(drawn[2].left, 3);
    // An inset of 3 on both sides leaves 75 - 2 * 3 = 69.
    EXPECT_EQ(drawn[2].width, 69);
}

TEST_F(LooksTest, APaintIsSavedOnlyForALookChangedAndChangedBack) {
    struct {
        const char* what;
        std::function<void(LooksTest&)> act;
        // Whether the button, after the action, still looks as it did when last painted, so that a
        // repaint could be skipped.
        bool asPainted;
    } const cases[] = {
        {"nothing since", [](LooksTest&) {}, true},
        {"hot", [](LooksTest& t) { over(*t.b_); }, false},
        {"hot and gone again", [](LooksTest& t) {
             over(*t.b_);
             // The leave is reported for the form, not the button, and must still end the button's
             // hot state.
             upcall::pointerLeft(*t.form_);
         },
         true},
        {"hot, then moved away from the pointer", [](LooksTest& t) {
             over(*t.b_);
             // B now spans 200 to 275 and the pointer stays behind, so B stops being hot without
             // any pointer event. Its new place alone does not make the paint stale.
             t.b_->SetLeft(200);
         },
         true},
        {"focused and back", [](LooksTest& t) {
             t.b_->SetFocus();
             t.a_->SetFocus();
         },
         true},
        {"a new caption", [](LooksTest& t) { t.b_->SetCaption("C"); }, false},
        {"a new font", [](LooksTest& t) { t.b_->Font()->SetHeight(-20); }, false},
        {"disabled and enabled again", [](LooksTest& t) {
             // Enabled ends as it began, yet the paint is not saved: unlike hot and focus, a
             // change of it counts even when undone.
             t.b_->SetEnabled(false);
             t.b_->SetEnabled(true);
         },
         false},
        {"resized", [](LooksTest& t) { t.b_->SetWidth(80); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        EXPECT_FALSE(upcall::looksAsPainted(*b_)) << "never painted";
        fake::paint(b_->Handle());
        // Without a current paint to start from, the result after the action would mean nothing.
        ASSERT_TRUE(upcall::looksAsPainted(*b_));
        fake::clearCalls();
        c.act(*this);
        EXPECT_EQ(upcall::looksAsPainted(*b_), c.asPainted);
        // Checked in this direction only: a look that changed and changed back may well have
        // logged an invalidation on the way.
        if (!c.asPainted) {
            EXPECT_TRUE(invalidated(*b_)) << "a change nobody is told of is never painted";
        }
    }
}

TEST_F(LooksTest, ANewThemeRepaintsEveryWindowInItsColours) {
    // A has a current paint before the change, so its looksAsPainted can turn false only through
    // the new theme.
    fake::paint(a_->Handle());
    fake::clearCalls();
    Application->SetTheme(LightTheme);
    for (const TWinControl* c : {static_cast<TWinControl*>(form_), static_cast<TWinControl*>(a_),
                                 static_cast<TWinControl*>(b_)}) {
        SCOPED_TRACE(c->Name().c_str());
        EXPECT_TRUE(invalidated(*c));
        EXPECT_FALSE(upcall::looksAsPainted(*c));
        // The native window's own background has to follow the theme too: the form takes Window,
        // the buttons Face.
        EXPECT_EQ(c->Handle()->background, c == form_ ? LightTheme.Colors.Window : LightTheme.Colors.Face);
    }
    std::vector<fake::Call> drawn = fake::paint(b_->Handle());
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].color, LightTheme.Colors.Face);
}

// A windowed control class of a test's own: a square that lights up.
class TSwatch : public TWinControl {
public:
    explicit TSwatch(TComponent* owner) : TWinControl(owner) {}
    void SetLit(bool v) {
        // The field is set first, so LookState already answers for the new state when
        // InvalidateLook runs.
        lit_ = v;
        InvalidateLook();
    }
    void Paint(platform::Canvas& canvas) override {
        // The palette is read at each paint and not kept, so a change of theme shows at the next
        // one.
        const TPalette& c = Application->Theme().Colors;
        platform::fillRect(canvas, {0, 0, Width(), Height()}, lit_ ? c.HotFace : c.Face);
    }

protected:
    // Gives 0 or 1. It must cover whatever Paint depends on beyond the base class's state, or a
    // changed swatch would pass for one already painted.
    unsigned LookState() const override { return lit_; }

private:
    bool lit_ = false;
};

TEST_F(LooksTest, AnotherWindowedClassIsDrawnAndPointedAtLikeAButton) {
    auto* swatch = new TSwatch(form_);
    swatch->SetParent(form_);
    swatch->SetBounds(200, 10, 20, 20);
    // Makes the native window now, since the test reads its parent and paints it directly.
    swatch->HandleNeeded();
    ASSERT_TRUE(swatch->HandleAllocated());
    EXPECT_EQ(swatch->Handle()->parent, form_->Handle());
    EXPECT_EQ(describe(fake::paint(swatch->Handle())), "fill 0,0,20,20 Face");
    swatch->SetLit(true);
    EXPECT_FALSE(upcall::looksAsPainted(*swatch));
    EXPECT_EQ(describe(fake::paint(swatch->Handle())), "fill 0,0,20,20 HotFace");
    // The last paint was lit, state 1; going to 0 and back to 1 leaves that paint valid.
    swatch->SetLit(false);
    swatch->SetLit(true);
    EXPECT_TRUE(upcall::looksAsPainted(*swatch));
    // The pointer rule holds for it as for a button.
    upcall::pointerMoved(*swatch, {}, 5, 5);
    EXPECT_TRUE(swatch->Hot());
    // Moving over A is enough to end the swatch's hot state; no leave is sent to the swatch.
    over(*a_);
    EXPECT_FALSE(swatch->Hot());
}

TEST_F(LooksTest, ALabelIsDrawnInTheThemesText) {
    auto* label = new TLabel(form_);
    label->SetParent(form_);
    label->SetCaption("Q");
    // A label has no window, so it appears in the form's paint, at 0,0 because its bounds were
    // never set. The buttons paint in windows of their own and add nothing here.
    EXPECT_EQ(describe(fake::paint(form_->Handle())), "text 0,0 Text 'Q'");
    label->SetEnabled(false);
    EXPECT_EQ(describe(fake::paint(form_->Handle())), "text 0,0 DisabledText 'Q'");
}

}  // namespace
