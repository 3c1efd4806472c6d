#pragma once
// The seam between the portable core and one windowing system: the calls
// up, from a backend to the core. Every event a backend takes from its
// windowing system that matters to a component arrives through one of
// these; the core decides what it means. The calls down are in platform.h.

#include "core/controls.h"

class TForm;

namespace upcall {

// ---- keys, where the library draws its controls itself and routes keys
// (Win32's dialog manager does this natively, and does not call these)

void keyPressed(TForm& form, TKey key, TShiftState shift);
void keyReleased(TForm& form, TKey key, TShiftState shift);

// ---- the pointer over a windowed control; x and y in its client area

// Again after the control moved, once the pointer is seen over it.
void pointerEntered(TWinControl& control);
void pointerLeft(TWinControl& control);
void pointerMoved(TWinControl& control, TShiftState shift, int x, int y);
// Buttons other than the left one are reported too: a press anywhere
// cancels a press held elsewhere.
void pointerPressed(TWinControl& control, TMouseButton button, int x, int y);
void pointerReleased(TWinControl& control, TMouseButton button, int x, int y);

// ---- native controls that keep their own input policy

// The control was activated (a click, a key, an accessibility client).
void clicked(TWinControl& control);
// The control took the keyboard focus.
void focused(TWinControl& control);

// ---- assistive technology

// A client asks for action `index` of the control's AccessibleActions();
// false when there is none.
bool accessibleAction(TControl& control, int index);

// ---- the window

// The form's window became the active one, or stopped being it.
void activated(TForm& form, bool active);
// Moved or resized from outside (the user, the window manager).
void boundsChanged(TControl& control, int left, int top, int width, int height);
// The window manager, the user or a signal asks the form to close.
void closeRequested(TForm& form);
// Part of control's window needs its graphic children painted.
void paint(TWinControl& control, platform::Canvas& canvas, TRect dirty);

}  // namespace upcall
