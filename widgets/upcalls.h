#pragma once
// The seam between the portable core and one windowing system: the calls
// up, from a backend to the core. Every event a backend takes from its
// windowing system that matters to a component arrives through one of
// these; the core decides what it means. The calls down are in platform.h.
//
// Input to a control that is not enabled (with its parents) does nothing,
// whoever reports it.

#include "core/controls.h"
#include "core/theme.h"

class TForm;

namespace upcall {

// ---- keys, where the library draws its controls and routes keys
// (platform::Controls::Drawn); Win32's dialog manager does this natively,
// and does not call these

void keyPressed(TForm& form, TKey key, TShiftState shift);
void keyReleased(TForm& form, TKey key, TShiftState shift);

// ---- the pointer over a windowed control's window (a form's included);
// x and y in its client area, and outside it while the window holds the
// pointer grabbed. Where the library draws its controls, the core takes
// from these which one control of a form is under the pointer, and so hot
// (TForm::HotControl): motion over a control's window inside it makes it
// that one, motion elsewhere or leaving makes it none, and a control that
// moves is none until motion says otherwise.

void pointerMoved(TWinControl& control, TShiftState shift, int x, int y);
// The pointer left the window for one that is not its child.
void pointerLeft(TWinControl& control);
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

// ---- the desktop

// The desktop asks for another look (high contrast, dark, or back to the
// default): every form takes it and is repainted.
void themeChanged(const TTheme& theme);

// ---- painting

// Part of control's window needs painting, `dirty` in its client area: the
// control itself where the library draws it, and the graphic children that
// meet `dirty`.
void paint(TWinControl& control, platform::Canvas& canvas, TRect dirty);
// Whether what control's window shows is still its look: true when it was
// only told of looks changed and changed back since its last paint (the
// pointer over a button and gone again). A backend that has not lost the
// window's pixels may then leave out a paint it was asked for.
bool looksAsPainted(const TWinControl& control);

}  // namespace upcall
