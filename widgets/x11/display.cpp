// The connection to the X server: opening, closing, and what ends it.

#include <errno.h>  // program_invocation_short_name
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "../core/memory.h"
#include "../posix/signals.h"
#include "x11.h"

namespace x11 {

namespace {

Connection theConnection;

// Constant-initialised: it is there before any constructor of a static runs.
constexpr bool madeAtCompileTime() {
    Connection c;
    return c.dpy == nullptr;
}
static_assert(madeAtCompileTime(), "the connection must need no code to be built");

}  // namespace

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
    "_MOTIF_WM_HINTS",     "MANAGER",                    "_XSETTINGS_SETTINGS",
    nullptr,  // _XSETTINGS_S<screen>
};

// Xlib calls this when the server goes away; the display is unusable after
// it, so nothing may touch it again, not even to close windows.
int onIOError(Display* dpy) {
    if (conn().closing) return 0;  // shut on purpose (Connection::close)
    const char* name = DisplayString(dpy);
    platform::fatal(String::format("lost the connection to the X server on \"%s\"", escaped(name ? name : "").c_str()));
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

const XftColor* Colours::get(TColor c) {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].rgb == c) return &entries_[i].xft;
    if (count_ == capacity_) {
        capacity_ = capacity_ ? 2 * capacity_ : 16;
        entries_ = static_cast<Entry*>(checkedRealloc(entries_, sizeof(Entry) * std::size_t(capacity_)));
    }
    Connection& cn = conn();
    XRenderColor rc;
    rc.red = static_cast<unsigned short>(c.Red() * 0x101);
    rc.green = static_cast<unsigned short>(c.Green() * 0x101);
    rc.blue = static_cast<unsigned short>(c.Blue() * 0x101);
    rc.alpha = 0xFFFF;
    Entry& e = entries_[count_];
    if (!XftColorAllocValue(cn.dpy, cn.visual, cn.colormap, &rc, &e.xft)) return nullptr;
    e.rgb = c;
    return &entries_[count_++].xft;
}

void Colours::release() {
    Connection& cn = conn();
    while (count_ > 0) XftColorFree(cn.dpy, cn.visual, cn.colormap, &entries_[--count_].xft);
    std::free(entries_);
    entries_ = nullptr;
    capacity_ = 0;
}

const XftColor& colour(TColor c) {
    const XftColor* x = conn().colours.get(c);
    if (!x) platform::fatal(String::format("cannot allocate the colour #%06X", unsigned(c.Rgb)));
    return *x;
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
    const char* names[AtomCount];
    for (int i = 0; i < AtomCount; ++i) names[i] = kAtomNames[i];
    char selection[32];
    std::snprintf(selection, sizeof selection, "_XSETTINGS_S%d", screen);
    names[_XSETTINGS_SCREEN] = selection;
    XInternAtoms(dpy, const_cast<char**>(names), AtomCount, False, atoms);
    readSettings();
    return true;
}

// XCloseDisplay first waits for the server's answer to one more request,
// with no deadline, and a server that another client has grabbed, or that
// is stopped, answers only once it is let go. So the connection is shut
// first: Xlib finds it gone at once, sends and waits for nothing, and still
// frees all it holds (Xft's fonts too). The server, when it reads again,
// destroys what it holds for this client.
void Connection::close() {
    if (!dpy) return;
    colours.release();
    XFreeGC(dpy, gc);
    closing = true;
    std::signal(SIGPIPE, SIG_IGN);  // a write to the shut socket fails, and that is all
    XSetIOErrorExitHandler(dpy, [](Display*, void*) {}, nullptr);
    shutdown(ConnectionNumber(dpy), SHUT_RDWR);
    XCloseDisplay(dpy);
    dpy = nullptr;
}

}  // namespace x11

bool platform::initialize(String& error) { return x11::conn().open(error); }

void platform::shutdown() {
    x11::conn().close();
    posix::liftEndDeadline();
}

void platform::fatal(StrView message) {
    std::fprintf(stderr, "%s: %.*s\n", program_invocation_short_name, int(message.size()), message.data());
    std::_Exit(EXIT_FAILURE);
}
