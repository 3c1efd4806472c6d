#include "stdctrls.h"

#include "../platform.h"

// ---- TButton

TButton::TButton(TComponent* Owner) : TWinControl(Owner) { SetTabStop(true); }

platform::Window* TButton::CreateHandle() {
    return platform::createButton(*this, Parent() ? Parent()->Handle() : nullptr);
}

void TButton::BoundsSet() {
    TWinControl::BoundsSet();
    // Moved, it is no longer known to be under the pointer: the backend
    // reports the pointer entering it again if it landed there.
    if (hot_) {
        hot_ = false;
        Invalidate();
    }
}

bool TButton::KeyPressed(TKey key, TShiftState /*shift*/) {
    switch (key) {
        case TKey::Space:
            if (!spaceHeld_) {
                spaceHeld_ = true;
                Invalidate();
            }
            return true;
        case TKey::Enter:
        case TKey::KeypadEnter: Click(); return true;
        default: return false;
    }
}

bool TButton::KeyReleased(TKey key, TShiftState /*shift*/) {
    if (key != TKey::Space || !spaceHeld_) return false;
    spaceHeld_ = false;
    Invalidate();
    Click();  // last: the handler may close the form
    return true;
}

void TButton::PointerEntered() {
    if (hot_) return;
    hot_ = true;
    Invalidate();
}

void TButton::PointerLeft() {
    if (!hot_) return;
    hot_ = false;
    Invalidate();
}

void TButton::PointerPressed(TMouseButton button, int /*x*/, int /*y*/) {
    if (button != TMouseButton::Left) return;
    captured_ = true;
    Invalidate();
    SetFocus();
}

void TButton::PointerReleased(TMouseButton button, int x, int y) {
    if (button != TMouseButton::Left || !captured_) return;
    captured_ = false;
    Invalidate();
    // A click is a press and a release over the same button.
    if (x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

void TButton::CancelPress() {
    if (!captured_ && !spaceHeld_) return;
    captured_ = spaceHeld_ = false;
    Invalidate();
}

void TButton::FocusChanged(bool focused) {
    if (!focused) CancelPress();
    TWinControl::FocusChanged(focused);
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
    platform::drawText(canvas, DrawingFont().Handle(), Left(), Top(), Caption());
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
    if (!autoSize_ || Loading() || Destroying()) return;
    platform::Size s = platform::textExtent(DrawingFont().Handle(), Caption());
    SetBounds(Left(), Top(), s.Width, s.Height);
}
