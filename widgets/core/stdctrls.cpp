/*
 * Turns key and pointer events into button clicks, and paints the button and the label in the
 * application's theme. The button's handlers keep a held press in two flags, one for the pointer
 * and one for the space bar, and call InvalidateLook when they change. Paint reads those flags
 * back through LookState, together with the hot, focused and enabled state. The label measures its
 * caption and resizes itself when its caption, font or AutoSize changes.
 */
#include "stdctrls.h"

#include "../platform.h"
#include "forms.h"

// ---- TButton

namespace {
// The bits of its LookState.
constexpr unsigned kHot = 1, kDown = 2, kFocused = 4, kDisabled = 8;
}

TButton::TButton(TComponent* Owner) : TWinControl(Owner) { SetTabStop(true); }

unsigned TButton::LookState() const {
    // Disabled hides the other bits, so hover or focus makes no difference to a disabled look;
    // enabled, pressed and focused gives 2 | 4 = 6.
    if (!Enabled()) return kDisabled;
    return (Hot() ? kHot : 0) | (Down() ? kDown : 0) | (Focused() ? kFocused : 0);
}

void TButton::Paint(platform::Canvas& canvas) {
    const TTheme& theme = Application->Theme();
    const TPalette& c = theme.Colors;
    unsigned look = LookState();
    bool down = look & kDown, hot = look & kHot, focused = look & kFocused;
    const TRect all{0, 0, Width(), Height()};
    // Pressed wins over hot. Focus comes third for the frame's colour, but sets its width in every
    // state.
    platform::fillRect(canvas, all, down ? c.PressedFace : hot ? c.HotFace : c.Face);
    platform::frameRect(canvas, all, focused ? theme.FocusFrameWidth : theme.FrameWidth,
                        down ? c.PressedFrame : hot ? c.HotFrame : focused ? c.Focus : c.Frame, TLineStyle::Solid);
    if (focused) {
        int in = theme.FocusMarkInset;
        platform::frameRect(canvas, {in, in, all.Right - in, all.Bottom - in}, theme.FocusMarkWidth, c.Text,
                            theme.FocusMark);
    }
    platform::Font* font = DrawingFont().Handle();
    platform::Size text = platform::textExtent(font, Caption());
    platform::drawText(canvas, font, (all.Right - text.Width) / 2, (all.Bottom - text.Height) / 2, Caption(),
                       look & kDisabled ? c.DisabledText : c.Text);
}

bool TButton::KeyPressed(TKey key, TShiftState /*shift*/) {
    switch (key) {
        case TKey::Space:
            // A repeated press while the key is held changes nothing, yet still counts as handled.
            if (!spaceHeld_) {
                spaceHeld_ = true;
                InvalidateLook();
            }
            return true;
        case TKey::Enter:
        case TKey::KeypadEnter: Click(); return true;
        default: return false;
    }
}

bool TButton::KeyReleased(TKey key, TShiftState /*shift*/) {
    // After CancelPress has cleared the flag, letting Space go does not click.
    if (key != TKey::Space || !spaceHeld_) return false;
    spaceHeld_ = false;
    InvalidateLook();
    Click();  // last: the handler may close the form
    return true;
}

void TButton::PointerEntered() { InvalidateLook(); }

void TButton::PointerLeft() { InvalidateLook(); }

void TButton::PointerPressed(TMouseButton button, int /*x*/, int /*y*/) {
    if (button != TMouseButton::Left) return;
    captured_ = true;
    InvalidateLook();
    SetFocus();
}

// The release may come from outside the button, as at x = -1: the press then ends without a click.
void TButton::PointerReleased(TMouseButton button, int x, int y) {
    if (button != TMouseButton::Left || !captured_) return;
    captured_ = false;
    InvalidateLook();
    // A click is a press and a release over the same button.
    if (x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

void TButton::CancelPress() {
    if (!captured_ && !spaceHeld_) return;
    captured_ = spaceHeld_ = false;
    InvalidateLook();
}

void TButton::FocusChanged(bool focused) {
    if (!focused) CancelPress();
    InvalidateLook();
}

TTable<TAccessibleAction> TButton::AccessibleActions() const {
    static const TAccessibleAction actions[] = {{"click", "Presses the button"}};
    return actions;
}

bool TButton::DoAccessibleAction(int index) {
    if (index != 0) return false;
    Click();
    return true;
}

// ---- TLabel

void TLabel::SetAutoSize(bool v) {
    if (autoSize_ == v) return;
    autoSize_ = v;
    AdjustBounds();
}

void TLabel::Paint(platform::Canvas& canvas) {
    const TPalette& c = Application->Theme().Colors;
    // The canvas is the parent's, so the text starts at the label's own position.
    platform::drawText(canvas, DrawingFont().Handle(), Left(), Top(), Caption(),
                       EnabledWithParents() ? c.Text : c.DisabledText);
}

void TLabel::CaptionSet() {
    AdjustBounds();
    Invalidate();
}

void TLabel::FontSet() {
    AdjustBounds();
    Invalidate();
}

void TLabel::AdjustBounds() {
    // While loading, measuring waits for Loaded, which calls this again.
    if (!autoSize_ || Loading() || Destroying()) return;
    platform::Size s = platform::textExtent(DrawingFont().Handle(), Caption());
    SetBounds(Left(), Top(), s.Width, s.Height);
}
