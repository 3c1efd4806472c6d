#pragma once
// What the files of the X11 backend share: the one connection to the X
// server, and the native side of each window.

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <atomic>

#include "../core/controls.h"
#include "../platform.h"

class TWinControl;

namespace x11 {

enum AtomId {
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    UTF8_STRING,
    _NET_WM_NAME,
    _NET_WM_PID,
    _NET_WM_ICON,
    _NET_WM_WINDOW_TYPE,
    _NET_WM_WINDOW_TYPE_NORMAL,
    _NET_SUPPORTING_WM_CHECK,
    _MOTIF_WM_HINTS,
    AtomCount
};

// The theme's colours, as the screen's visual holds them.
enum Colour {
    Text,
    Face,  // the form's background
    ButtonFill,
    ButtonBorder,
    HoverFill,
    HoverBorder,
    PressedFill,
    PressedBorder,
    Focus,
    ColourCount
};

class Palette {
public:
    Palette() = default;
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;
    ~Palette() { release(); }

    bool allocate(Display* dpy, Visual* visual, Colormap colormap, String& error);
    void release();
    const XftColor& operator[](Colour c) const { return colours_[c]; }

private:
    Display* dpy_ = nullptr;
    Visual* visual_ = nullptr;
    Colormap colormap_ = 0;
    XftColor colours_[ColourCount] = {};
    int allocated_ = 0;
};

// The connection to the X server, and all the backend keeps beside it. One
// per process, as the seam has no context argument: a global built at
// compile time, so that it is there before any code runs (a signal handler
// reads it). The application object closes it (platform::shutdown) once the
// windows are gone; it has no destructor of its own, which the compiler
// might run at exit before the application object's.
class Connection {
public:
    bool open(String& error);
    void close();

    Display* dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    GC gc = nullptr;  // for dashed lines, which Xft does not draw
    Atom atoms[AtomCount] = {};
    Palette palette;
    platform::Window* windows = nullptr;  // every live window
    bool keyRepeatSet = false;
    bool formPainted = false;    // the first paint of a form is out
    bool bridgeStarted = false;  // the screen reader bridge has looked for its bus
    // SIGTERM and SIGINT, caught from the start of the process on (see
    // signals.cpp): a signal writes to the pipe, which the loop polls.
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> looping{false};  // lock-free: safe in a signal handler

    // A protocol error that the code asking for it expects (see trap()).
    bool trapping = false;
    int trappedError = 0;
    bool reportedError = false;  // the one line for unexpected errors
};
Connection& conn();

// Runs `request` and waits for the server's answer; the X error it gave,
// or 0. For requests about windows that may be gone.
template <class F>
int trap(F&& request) {
    Connection& c = conn();
    XSync(c.dpy, False);
    c.trapping = true;
    c.trappedError = 0;
    request();
    XSync(c.dpy, False);
    c.trapping = false;
    return c.trappedError;
}

// Owns the XftDraw of one window.
class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() { release(); }
    void create(::Window xid);
    void release();
    XftDraw* get() const { return draw_; }

private:
    XftDraw* draw_ = nullptr;
};

// Areas of a window to repaint: the server cleared those it exposed, the
// program's own invalidations are not cleared yet.
class Damage {
public:
    void add(const XRectangle& r, bool cleared);
    bool empty() const { return count_ == 0; }
    void reset() { count_ = 0; uncleared_ = false; }
    const XRectangle* rects() const { return rects_; }
    int count() const { return count_; }
    bool uncleared() const { return uncleared_; }
    TRect bounds() const;

private:
    static constexpr int kMax = 16;  // beyond: one rectangle around them all
    XRectangle rects_[kMax];
    int count_ = 0;
    bool uncleared_ = false;
};

// How a button was last drawn, so that a state changed and changed back
// costs no paint.
struct ButtonLook {
    bool hot = false, down = false, focused = false;
    bool operator==(const ButtonLook& o) const { return hot == o.hot && down == o.down && focused == o.focused; }
};

}  // namespace x11

struct platform::Window {
    ::Window xid = 0;
    TWinControl* control = nullptr;
    x11::Surface surface;
    bool isForm = false;
    bool reparented = false;  // by a window manager
    bool mapped = false;
    bool wantsFocus = false;  // forms: mapped, the keyboard not yet asked for
    bool iconSet = false;
    // Painting waits until the event queue is drained.
    bool dirty = false;
    x11::Damage damage;      // forms
    x11::ButtonLook look;    // buttons: as drawn, when drawn is set
    bool drawn = false;
    long lookChanged = 0;    // buttons: when, in ms of the monotonic clock
    platform::Window* next = nullptr;
};

struct platform::Font {
    XftFont* xft = nullptr;
    ~Font();
};

struct platform::Canvas {
    XftDraw* draw = nullptr;
};

namespace x11 {

platform::Window* findWindow(::Window xid);
// Paints the windows marked dirty: forms first, flushed, then buttons. A
// button whose pixels are all there but whose look changed waits until its
// look has held for a moment: the pointer entering a button is mostly the
// motion that moves it away at once. The milliseconds until such a paint
// is due, or -1 when none waits.
int paintDirty();
// Milliseconds of the monotonic clock.
long nowMs();
// Sets _NET_WM_ICON from the application icon the program carries.
void setIcon(::Window xid);
// Empties the signal pipe; true when a signal came.
bool takeSignals();
// Control characters of s as escapes, so that a message stays one line.
String escaped(StrView s);

}  // namespace x11
