// What the events a backend reports mean to the components.

#include "../upcalls.h"

#include "forms.h"

void upcall::keyPressed(TForm& form, TKey key, TShiftState shift) { form.KeyPressed(key, shift); }

void upcall::keyReleased(TForm& form, TKey key, TShiftState shift) { form.KeyReleased(key, shift); }

void upcall::pointerEntered(TWinControl& control) { control.PointerEntered(); }

void upcall::pointerLeft(TWinControl& control) { control.PointerLeft(); }

void upcall::pointerMoved(TWinControl& control, TShiftState shift, int x, int y) { control.MouseMove(shift, x, y); }

void upcall::pointerPressed(TWinControl& control, TMouseButton button, int x, int y) {
    if (TForm* form = control.ParentForm()) form->CancelPresses(&control);
    control.PointerPressed(button, x, y);
}

void upcall::pointerReleased(TWinControl& control, TMouseButton button, int x, int y) {
    control.PointerReleased(button, x, y);
}

void upcall::clicked(TWinControl& control) { control.Click(); }

void upcall::focused(TWinControl& control) { control.SetFocus(); }

bool upcall::accessibleAction(TControl& control, int index) { return control.DoAccessibleAction(index); }

void upcall::activated(TForm& form, bool active) { form.Activated(active); }

void upcall::boundsChanged(TControl& control, int left, int top, int width, int height) {
    control.BoundsChanged(left, top, width, height);
}

void upcall::closeRequested(TForm& form) { form.Close(); }

void upcall::paint(TWinControl& control, platform::Canvas& canvas, TRect dirty) {
    control.PaintControls(canvas, dirty);
}
