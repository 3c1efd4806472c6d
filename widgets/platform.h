#pragma once
// The seam between the portable core and one windowing system.
//
// Each backend folder (x11/, win32/) implements every function declared
// here, and the build compiles exactly one of them. The core calls down
// through these functions; a backend calls up through the public interface
// of the components (Click, MouseMove, Close, BoundsChanged, ...).

#include "core/text.h"

class TApplication;
class TButton;
class TFont;
class TForm;

namespace platform {

struct Window;  // a native window, defined by the backend
struct Font;    // a loaded font, defined by the backend

struct Size {
    int Width;
    int Height;
};

// Application.Initialize: connects to the windowing system and takes up the
// application icon. On failure, false and a one-line reason.
bool initialize(String& error);
// After the last window is gone.
void shutdown();

// A resource the executable carries; a null view when it has none.
StrView findResource(const char* name);

// A start-up failure: reported the platform's way; the program ends with a
// non-zero status.
[[noreturn]] void fatal(StrView message);

// What a form's frame adds to its client area, for its border style.
Size frameSize(const TForm& form);

// Native windows. None of these returns without its window: a failure is
// fatal. A form's window is created hidden.
Window* createForm(TForm& form);
Window* createButton(TButton& button, Window* parent);
void destroyWindow(Window* w);
void setBounds(Window* w, int left, int top, int width, int height);
void setText(Window* w, StrView text);
void showWindow(Window* w);
void hideWindow(Window* w);
// The form's active control has changed to the control that owns w.
void setFocus(Window* w);
// Something painted by w itself (a caption, a graphic child) has changed.
void invalidate(Window* w);

// Fonts; an empty TFont::Name asks for the system's default UI font.
Font* openFont(const TFont& font);
void closeFont(Font* f);
Size textExtent(Font* f, StrView text);

// Application.Run: takes and dispatches events until the application has
// been told to terminate, then dispatches what is already queued.
void run(TApplication& app);

}  // namespace platform
