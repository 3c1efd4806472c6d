#pragma once
// What the files of the X11 backend share: the one connection to the X
// server, and the native side of each window. The backend draws the
// library's controls (platform::Controls::Drawn) and knows no control
// class: a window is a form's or a child's, and the core paints both.

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <type_traits>

#include "../core/controls.h"
#include "../core/scale.h"
#include "../platform.h"
#include "xsettings.h"

class TForm;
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
    MANAGER,
    _XSETTINGS_SETTINGS,
    _XSETTINGS_SCREEN,  // _XSETTINGS_S<screen>, the selection of its manager
    AtomCount
};

// The colours asked for so far, as the screen's visual holds them: each
// allocated once, on first use, and freed with the connection.
class Colours {
public:
    // Null when the colormap has no room for it (then the nearest the
    // server gives, or black, is not worth a guess: the caller fails).
    const XftColor* get(TColor c);
    void release();

private:
    struct Entry {
        TColor rgb;
        XftColor xft;
    };
    Entry* entries_ = nullptr;  // checkedRealloc'd
    int count_ = 0, capacity_ = 0;
};

// The connection to the X server, and all the backend keeps beside it. One
// per process, as the seam has no context argument: a global set before
// any code runs and never destroyed (see display.cpp), so that nothing of
// it goes at exit before the application object, which closes it
// (platform::shutdown) once the windows are gone.
class Connection {
public:
    bool open(String& error);
    // Without a word to the server, which may not be reading.
    void close();

    Display* dpy = nullptr;
    bool closing = false;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    GC gc = nullptr;  // for dotted lines, which Xft does not draw
    Atom atoms[AtomCount] = {};
    Colours colours;
    platform::Window* windows = nullptr;  // every live window
    platform::Font* fonts = nullptr;      // every open font

    // Logical to device pixels, by the desktop's settings (settings.cpp):
    // an XSETTINGS manager's, the root window's resources.
    TScale scale;
    long rootEvents = 0;           // what is selected on the root window
    ::Window settingsOwner = 0;    // the XSETTINGS manager's window, or None
    XSettings settings;            // as it last gave them
    double resourceDpi = 0;        // Xft.dpi of RESOURCE_MANAGER, 0 if none
    bool keyRepeatSet = false;
    bool formShown = false;      // a form's first paint is out, or nothing of it shows
    bool bridgeStarted = false;  // the screen reader bridge has looked for its bus

    // A protocol error that the code asking for it expects (see trap()).
    bool trapping = false;
    int trappedError = 0;
    bool reportedError = false;  // the one line for unexpected errors
};
static_assert(std::is_trivially_destructible<Connection>::value, "the connection is closed, never destroyed");
Connection& conn();

// The pixel of a colour; a colour the screen cannot show is fatal.
const XftColor& colour(TColor c);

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

// A whole 8-bit property of `type` (or of any, with AnyPropertyType), up to
// 1 MiB, far more than any desktop puts there, handed to `use`; false when
// the window is gone.
template <class F>
bool readProperty(::Window of, Atom property, Atom type, F&& use) {
    Connection& c = conn();
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(c.dpy, of, property, 0, 1L << 18, False, type, &actual, &format, &items, &after,
                                    &data);
    if (status == Success && data && (type == AnyPropertyType || actual == type) && format == 8 && after == 0)
        use(data, std::size_t(items));
    if (data) XFree(data);
    return status == Success;
}

// Owns the XftDraw of one window, or of a pixmap of its own for it.
class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() { release(); }
    void create(::Window xid);
    // A pixmap of that size, of the window's screen and depth.
    void createPixmap(::Window of, int width, int height);
    void release();
    XftDraw* get() const { return draw_; }
    Pixmap pixmap() const { return pixmap_; }
    bool fits(int width, int height) const { return draw_ && width == width_ && height == height_; }

private:
    XftDraw* draw_ = nullptr;
    Pixmap pixmap_ = 0;
    int width_ = 0, height_ = 0;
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

}  // namespace x11

struct platform::Window {
    ::Window xid = 0;
    TWinControl* control = nullptr;
    TForm* form = nullptr;              // a form's window: its form
    platform::Window* parent = nullptr;  // a control's: its parent's
    x11::Surface surface;
    bool reparented = false;  // by a window manager
    bool mapped = false;
    bool wantsFocus = false;  // forms: mapped, the keyboard not yet asked for
    bool iconSet = false;
    // Painting waits until the event queue is drained. A form is drawn on
    // its window; a control on a pixmap that is its window's background, so
    // that the server repaints what is uncovered of it with nothing asked.
    bool dirty = false;
    // Forms: exposed, so painting shows, and painted once since; shown
    // fully covered, so that no exposure comes until it is uncovered.
    bool exposed = false;
    bool painted = false;
    bool covered = false;
    x11::Damage damage;
    // Controls: their pixmap does not hold a paint of them as they are
    // (none yet, another size, another background), so a paint must not be
    // saved; when they were last invalidated, in ms of the monotonic clock.
    bool lost = true;
    long invalidatedAt = 0;
    // Forms: the request that gave them their size at the present scale;
    // a ConfigureNotify made before it tells a size of the scale before,
    // and an exposure up to it is painted over by the repaint that follows.
    unsigned long rescaledAt = 0;
    // The request number of its last move: what the server sent before it
    // was made is of its old place.
    unsigned long movedAt = 0;
    platform::Window* next = nullptr;
};

struct platform::Font {
    XftFont* xft = nullptr;  // at the connection's scale
    // What was asked for, to open it again at another scale.
    String name;
    int height = 0;
    TFontPitch pitch = fpDefault;
    TFontQuality quality = fqDefault;
    platform::Font* next = nullptr;
    ~Font();
};

struct platform::Canvas {
    XftDraw* draw = nullptr;
    Drawable xid = 0;  // the window or pixmap drawn on
    // The areas being painted, for what is drawn with the GC; none: all.
    const XRectangle* clip = nullptr;
    int clipCount = 0;
};

namespace x11 {

platform::Window* findWindow(::Window xid);
// The form a window is of: its own, or its parent's.
platform::Window* formWindow(platform::Window* w);
// Paints the windows marked dirty, once the queue is drained: forms first
// (flushed at once the first time), then controls. A control is not painted before its form's first
// paint, and once painted, a control whose pixels are all there but whose
// look changed waits until its look has held for a moment: the pointer
// entering a button is mostly the motion that moves it away at once. The
// milliseconds until such a paint is due, or -1 when none waits.
int paintDirty();
// Milliseconds of the monotonic clock.
long nowMs();
// Sets _NET_WM_ICON from the application icon the program carries.
void setIcon(::Window xid);
// Control characters of s as escapes, so that a message stays one line.
String escaped(StrView s);

// ---- logical and device pixels (core/scale.h): the backend's edge

// By the connection's TScale; out of line, as they are wanted in many places
// and none of them is hot.
int toDevice(int logical);
TRect toDevice(const TRect& logical);
int lineToDevice(int logical);
int toLogical(int device);
// The logical pixel that a device pixel lies in, as a pointer's place: the
// device pixels of a window all fall inside its logical size.
int pointToLogical(int device);
// The least logical rectangle that covers a device one.
TRect coverToLogical(const TRect& device);

// ---- the desktop's settings (settings.cpp)

// Reads the scale and theme before any window is made, and starts to
// follow them.
void readSettings();
// An event of the settings' windows (the root, the manager's): they may
// have changed, and all is rescaled or repainted. False for any other.
bool settingsEvent(const XEvent& e);
// Every open font again at the present scale (fonts.cpp).
void reopenFonts();
// Every window at its place and size at the present scale, and repainted
// (windows.cpp).
void rescaleWindows();

}  // namespace x11
