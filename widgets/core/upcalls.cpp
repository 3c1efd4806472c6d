// What the events a backend reports mean to the components.

#include "../upcalls.h"

#include "../platform.h"
#include "forms.h"

namespace {

// Where the system's controls keep their own input (Native), the pointer
// rule is theirs.
bool drawnControls() { return platform::controls == platform::Controls::Drawn; }

bool takesInput(const TControl& control) { return control.EnabledWithParents(); }

}  // namespace

// Keys go to the form, not to a control; a form that is not enabled drops them here.
void upcall::keyPressed(TForm& form, TKey key, TShiftState shift) {
    if (takesInput(form)) form.KeyPressed(key, shift);
}

void upcall::keyReleased(TForm& form, TKey key, TShiftState shift) {
    if (takesInput(form)) form.KeyReleased(key, shift);
}

void upcall::pointerMoved(TWinControl& control, TShiftState shift, int x, int y) {
    bool enabled = takesInput(control);
    TForm* form = control.ParentForm();
    if (form && drawnControls()) {
        bool inside = x >= 0 && y >= 0 && x < control.Width() && y < control.Height();
        // Motion over the form itself, over a disabled control, or outside the window during a
        // grab (x = -1) leaves no control hot. This comes before MouseMove, so a handler there
        // finds the hot control up to date.
        form->SetHotControl(&control != form && enabled && inside ? &control : nullptr);
    }
    if (enabled) control.MouseMove(shift, x, y);
}

void upcall::pointerLeft(TWinControl& control) {
    TForm* form = control.ParentForm();
    // A control's leave clears the hot control only if it is still that one, so a leave reported
    // late cannot undo the control entered since. Leaving the form's window clears whichever is
    // hot.
    if (form && drawnControls() && (&control == form || form->HotControl() == &control))
        form->SetHotControl(nullptr);
}

void upcall::pointerPressed(TWinControl& control, TMouseButton button, int x, int y) {
    // Done before the enabled test, so that a press on a disabled control still reaches
    // CancelPresses, and before PointerPressed, which may start a new press.
    if (TForm* form = control.ParentForm()) form->CancelPresses(&control);
    if (takesInput(control)) control.PointerPressed(button, x, y);
}

void upcall::pointerReleased(TWinControl& control, TMouseButton button, int x, int y) {
    if (takesInput(control)) control.PointerReleased(button, x, y);
}

void upcall::clicked(TWinControl& control) { control.Click(); }

void upcall::focused(TWinControl& control) { control.SetFocus(); }

bool upcall::accessibleAction(TControl& control, int index) {
    // A disabled control answers false, just as for an unknown index, and its action is not tried.
    return takesInput(control) && control.DoAccessibleAction(index);
}

void upcall::activated(TForm& form, bool active) { form.Activated(active); }

void upcall::boundsChanged(TControl& control, int left, int top, int width, int height) {
    control.BoundsChanged(left, top, width, height);
}

void upcall::closeRequested(TForm& form) { form.Close(); }

void upcall::themeChanged(const TTheme& theme) { Application->SetTheme(theme); }

void upcall::paint(TWinControl& control, platform::Canvas& canvas, TRect dirty) {
    // Not subject to takesInput: a disabled control must still be drawn.
    control.PaintWindow(canvas, dirty);
}

bool upcall::looksAsPainted(const TWinControl& control) { return control.LooksAsPainted(); }
