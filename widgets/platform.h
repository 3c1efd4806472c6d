#pragma once
// The seam between the portable core and one windowing system: the calls
// down, from the core to a backend. The calls up, from a backend to the
// core, are in upcalls.h.
//
// Each backend folder (x11/, win32/) implements every function declared
// here, and the build compiles exactly one of them. Places and sizes are
// logical pixels (core/scale.h); a backend maps them to its screen's.

#include "core/controls.h"
#include "core/text.h"
#include "core/theme.h"

class TApplication;
class TFont;
class TForm;
class TWinControl;

namespace platform {

struct Window;  // a native window, defined by the backend
struct Font;    // a loaded font, defined by the backend
struct Canvas;  // where a paint draws, defined by the backend

struct Size {
    int Width;
    int Height;
};

// Who draws the windowed controls and keeps their input:
//   Native  the system's own controls (Win32: BUTTON, the dialog manager).
//           The backend makes one for each control class it knows, and
//           reports their clicks and focus (clicked, focused).
//   Drawn   the library (X11). The backend makes a plain child window for
//           any control class and knows none of them: it reports keys,
//           the pointer and exposures, and the core decides what they do
//           (focus, clicks, the one control under the pointer) and paints
//           every control with the drawing primitives below.
enum class Controls { Native, Drawn };
// This backend's; one of the two.
extern const Controls controls;

// Application.Initialize: connects to the windowing system and takes up the
// application icon. On failure, false and a one-line reason.
bool initialize(String& error);
// After the last window is gone.
void shutdown();

// A resource the executable carries; a null view when it has none.
StrView findResource(const char* name);

// A failure the program cannot go on from (start-up, a broken system call,
// memory exhausted): one line "PROGRAM: MESSAGE" on standard error, and the
// process ends at once with status 1, running no destructor. Win32 also
// shows the message in a box, as a GUI program may have no console.
[[noreturn]] void fatal(StrView message);

// What a form's frame adds to its client area, for its border style.
Size frameSize(const TForm& form);

// Native windows. None of these returns without its window: a failure is
// fatal. A form's window is created hidden, a control's shown with its
// form, each filled with its control's BackgroundColor until painted.
Window* createForm(TForm& form);
Window* createControl(TWinControl& control, Window* parent);
void destroyWindow(Window* w);
void setBounds(Window* w, int left, int top, int width, int height);
void setText(Window* w, StrView text);
void setFont(Window* w, Font* f);  // the font w's own text is drawn in
void showWindow(Window* w);
void hideWindow(Window* w);
// w's control is now its form's active control. Where native controls
// take the keyboard focus themselves, w gets it (once its form is the
// active window); where the core routes keys, nothing is to be done.
void focusControl(Window* w);
// A native control takes no input while it is not enabled; where the core
// routes input and draws the look, nothing is to be done.
void setEnabled(Window* w, bool enabled);
// What the windowing system fills w with before it is painted (the theme
// changed); w is repainted.
void setBackground(Window* w, TColor color);
// What w shows has changed: it is repainted, soon.
void invalidate(Window* w);

// Fonts; an empty TFont::Name asks for the system's default UI font.
Font* openFont(const TFont& font);
void closeFont(Font* f);
Size textExtent(Font* f, StrView text);

// Drawing on a paint's canvas, in the client area of the window being
// painted, clipped to the part being painted.
void fillRect(Canvas& canvas, const TRect& r, TColor color);
// r's outline, `width` pixels wide, inside r; dotted: every other pixel
// (or run of `width` pixels) along it.
void frameRect(Canvas& canvas, const TRect& r, int width, TColor color, TLineStyle style);
// Text with the top of its line at (x, y).
void drawText(Canvas& canvas, Font* f, int x, int y, StrView text, TColor color);

// Application.Run: takes and dispatches events until the application has
// been told to terminate, then dispatches what is already queued.
void run(TApplication& app);
// The application has been told to terminate: run() must see it soon, even
// when that was said inside a message another process sent, which leaves
// nothing in the queue to end the wait.
void wake();

}  // namespace platform
