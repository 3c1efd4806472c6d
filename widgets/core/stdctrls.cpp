#include "stdctrls.h"

#include "../platform.h"

TButton::TButton(TComponent* Owner) : TWinControl(Owner) { SetTabStop(true); }

TTable<TAccessibleAction> TButton::AccessibleActions() const {
    static const TAccessibleAction actions[] = {{"click", "Presses the button"}};
    return actions;
}

bool TButton::DoAccessibleAction(int index) {
    if (index != 0) return false;
    Click();
    return true;
}

platform::Window* TButton::CreateHandle() {
    return platform::createButton(*this, Parent() ? Parent()->Handle() : nullptr);
}

void TLabel::SetAutoSize(bool v) {
    if (autoSize_ == v) return;
    autoSize_ = v;
    AdjustBounds();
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
