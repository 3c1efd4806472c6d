// The connection to the X server: opening, closing, and what ends it.

#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "x11.h"

namespace x11 {

namespace {
Connection theConnection;
}

Connection& conn() { return theConnection; }

String escaped(StrView s) {
    String out;
    for (char ch : s) {
        auto b = static_cast<unsigned char>(ch);
        if (b == '\n') out.append("\\n");
        else if (b == '\t') out.append("\\t");
        else if (b == '\\') out.append("\\\\");
        else if (b < 0x20 || b == 0x7F) out.append(String::format("\\x%02X", b));
        else out.push_back(ch);
    }
    return out;
}

namespace {

const char* const kAtomNames[AtomCount] = {
    "WM_PROTOCOLS",        "WM_DELETE_WINDOW",           "UTF8_STRING",
    "_NET_WM_NAME",        "_NET_WM_PID",                "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_SUPPORTING_WM_CHECK",
    "_MOTIF_WM_HINTS",
};

// Xlib calls this when the server goes away; the display is unusable after
// it, so nothing may touch it again, not even to close windows.
int onIOError(Display* dpy) {
    const char* name = DisplayString(dpy);
    String line = String::format("%s: lost the connection to the X server on \"%s\"\n",
                                 program_invocation_short_name, escaped(name ? name : "").c_str());
    ssize_t r = write(STDERR_FILENO, line.c_str(), line.size());
    (void)r;
    _exit(EXIT_FAILURE);
}

// Any client may destroy, unmap or reparent our windows between a request
// and its handling, so an error about a window is part of life: it is told
// once, and the program goes on. Only the loss of the connection ends it.
int onError(Display* dpy, XErrorEvent* e) {
    Connection& c = conn();
    if (c.trapping) {
        c.trappedError = e->error_code;
        return 0;
    }
    if (c.reportedError) return 0;
    c.reportedError = true;
    char text[128] = "";
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    char request[32];
    std::snprintf(request, sizeof request, "%d", e->request_code);
    char name[128] = "";
    XGetErrorDatabaseText(dpy, "XRequest", request, request, name, sizeof name);
    std::fprintf(stderr, "%s: the X server refused a request (%s, %s on 0x%lx); going on\n",
                 program_invocation_short_name, escaped(text).c_str(), escaped(name).c_str(), e->resourceid);
    return 0;
}

}  // namespace

bool Palette::allocate(Display* dpy, Visual* visual, Colormap colormap, String& error) {
    // A light theme in the manner of current desktops.
    static const unsigned char kRgb[ColourCount][3] = {
        {0x00, 0x00, 0x00},  // Text
        {0xF0, 0xF0, 0xF0},  // Face
        {0xE1, 0xE1, 0xE1},  // ButtonFill
        {0xAD, 0xAD, 0xAD},  // ButtonBorder
        {0xE5, 0xF1, 0xFB},  // HoverFill
        {0x00, 0x78, 0xD7},  // HoverBorder
        {0xCC, 0xE4, 0xF7},  // PressedFill
        {0x00, 0x54, 0x99},  // PressedBorder
        {0x00, 0x78, 0xD7},  // Focus
    };
    release();
    dpy_ = dpy;
    visual_ = visual;
    colormap_ = colormap;
    for (; allocated_ < ColourCount; ++allocated_) {
        XRenderColor rc;
        rc.red = static_cast<unsigned short>(kRgb[allocated_][0] * 0x101);
        rc.green = static_cast<unsigned short>(kRgb[allocated_][1] * 0x101);
        rc.blue = static_cast<unsigned short>(kRgb[allocated_][2] * 0x101);
        rc.alpha = 0xFFFF;
        if (!XftColorAllocValue(dpy, visual, colormap, &rc, &colours_[allocated_])) {
            error = "cannot allocate the colours of the theme";
            return false;
        }
    }
    return true;
}

void Palette::release() {
    while (allocated_ > 0) XftColorFree(dpy_, visual_, colormap_, &colours_[--allocated_]);
}

bool Connection::open(String& error) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        const char* name = XDisplayName(nullptr);
        error = name && *name ? String::format("cannot open display \"%s\"", escaped(name).c_str())
                              : String("cannot open display: DISPLAY is not set");
        return false;
    }
    XSetIOErrorHandler(onIOError);
    XSetErrorHandler(onError);
    screen = DefaultScreen(dpy);
    root = RootWindow(dpy, screen);
    visual = DefaultVisual(dpy, screen);
    colormap = DefaultColormap(dpy, screen);
    gc = XCreateGC(dpy, root, 0, nullptr);
    XInternAtoms(dpy, const_cast<char**>(kAtomNames), AtomCount, False, atoms);
    return palette.allocate(dpy, visual, colormap, error);
}

void Connection::close() {
    if (!dpy) return;
    palette.release();
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    dpy = nullptr;
}

}  // namespace x11

bool platform::initialize(String& error) { return x11::conn().open(error); }

void platform::shutdown() { x11::conn().close(); }

void platform::fatal(StrView message) {
    std::fprintf(stderr, "%s: %.*s\n", program_invocation_short_name, int(message.size()), message.data());
    std::_Exit(EXIT_FAILURE);
}
