// The connection to the X server: opening, closing, and what ends it.

#include <X11/XKBlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "drw.h"
#include "x11.h"

namespace x11 {

Connection& conn() {
    static Connection c;
    return c;
}

namespace {

const char* const kAtomNames[AtomCount] = {
    "WM_PROTOCOLS",        "WM_DELETE_WINDOW",           "UTF8_STRING",
    "_NET_WM_NAME",        "_NET_WM_PID",                "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_SUPPORTING_WM_CHECK",
    "_MOTIF_WM_HINTS",
};

int wakeWrite = -1;

// Xlib calls this when the server goes away; the display is unusable after
// it, so nothing may touch it again, not even to close windows.
int onIOError(Display* dpy) {
    const char* name = DisplayString(dpy);
    char msg[256];
    int n = std::snprintf(msg, sizeof msg, "%s: lost the connection to the X server on \"%s\"\n",
                          program_invocation_short_name, name ? name : "");
    if (n > 0) {
        ssize_t r = write(STDERR_FILENO, msg, size_t(n) < sizeof msg ? size_t(n) : sizeof msg - 1);
        (void)r;
    }
    _exit(EXIT_FAILURE);
}

// SIGTERM and SIGINT ask the main form to close, as a window manager would.
// The loop learns of it through a pipe it polls beside the X connection.
void onSignal(int) {
    int saved = errno;
    char b = 1;
    ssize_t r = write(wakeWrite, &b, 1);
    (void)r;
    errno = saved;
}

bool openWakePipe(String& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot create the pipe for signals";
        return false;
    }
    conn().wakeFd = fds[0];
    wakeWrite = fds[1];
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    return true;
}

}  // namespace
}  // namespace x11

using x11::conn;

bool platform::initialize(String& error) {
    x11::Connection& c = conn();
    c.dpy = XOpenDisplay(nullptr);
    if (!c.dpy) {
        const char* name = XDisplayName(nullptr);
        error = name && *name ? String::format("cannot open display \"%s\"", name)
                              : String("cannot open display: DISPLAY is not set");
        return false;
    }
    XSetIOErrorHandler(x11::onIOError);
    c.screen = DefaultScreen(c.dpy);
    c.root = RootWindow(c.dpy, c.screen);
    c.visual = DefaultVisual(c.dpy, c.screen);
    c.colormap = DefaultColormap(c.dpy, c.screen);
    c.gc = XCreateGC(c.dpy, c.root, 0, nullptr);
    XInternAtoms(c.dpy, const_cast<char**>(x11::kAtomNames), x11::AtomCount, False, c.atoms);
    // One press and one release for a held key, so that holding the space
    // bar clicks once.
    XkbSetDetectableAutoRepeat(c.dpy, True, nullptr);
    return x11::drw::init(error) && x11::openWakePipe(error);
}

void platform::shutdown() {
    x11::Connection& c = conn();
    if (!c.dpy) return;
    x11::drw::done();
    XFreeGC(c.dpy, c.gc);
    XCloseDisplay(c.dpy);
    c.dpy = nullptr;
}

void platform::fatal(StrView message) {
    std::fprintf(stderr, "%s: %.*s\n", program_invocation_short_name, int(message.size()), message.data());
    std::exit(EXIT_FAILURE);
}
