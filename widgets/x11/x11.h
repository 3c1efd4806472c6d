#pragma once
// What the files of the X11 backend share: the one connection to the X
// server, and the native side of each window.

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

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

// The connection, opened by platform::initialize. One per process: the seam
// has no context argument, as there is one windowing system per program.
struct Connection {
    Display* dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    GC gc = nullptr;  // for dashed lines, which Xft does not draw
    Atom atoms[AtomCount] = {};
    platform::Window* windows = nullptr;  // every live window
    int wakeFd = -1;                      // read end of the signal pipe
};
Connection& conn();

}  // namespace x11

struct platform::Window {
    ::Window xid = 0;
    TWinControl* control = nullptr;
    XftDraw* draw = nullptr;
    bool isForm = false;
    bool reparented = false;  // by a window manager
    bool mapped = false;
    // Buttons: the pointer is over it; it is held down by the mouse or by
    // the space bar.
    bool hover = false;
    bool mouseDown = false;
    bool keyDown = false;
    // Forms: the area exposed since the last paint.
    int damageX0 = 0, damageY0 = 0, damageX1 = 0, damageY1 = 0;
    platform::Window* next = nullptr;
};

namespace x11 {

platform::Window* findWindow(::Window xid);
void paintForm(platform::Window& w);
void paintButton(platform::Window& w);
// Sets _NET_WM_ICON from the application icon the program carries.
void setIcon(::Window xid);

}  // namespace x11
