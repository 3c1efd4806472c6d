#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace e2e {

const char* name(WindowManager wm) { return wm == WindowManager::NoWm ? "NoWm" : "Openbox"; }

void PrintTo(WindowManager wm, std::ostream* out) { *out << name(wm); }

namespace {

// The first path on $PATH at which `program` can be run.
std::string which(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::string lastLines(const std::string& text) {
    size_t from = text.size() > 600 ? text.size() - 600 : 0;
    return text.substr(from);
}

// A window manager announces itself by a window that names itself in
// _NET_SUPPORTING_WM_CHECK, named also on the root, and by owning WM_S<n>.
bool announced(Display* dpy) {
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    auto windowProperty = [&](Window w) -> Window {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        Window result = None;
        if (XGetWindowProperty(dpy, w, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
                Success &&
            n == 1 && format == 32)
            result = Window(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        return result;
    };
    Window wm = windowProperty(DefaultRootWindow(dpy));
    std::string selection = "WM_S" + std::to_string(DefaultScreen(dpy));
    return wm != None && windowProperty(wm) == wm &&
           XGetSelectionOwner(dpy, XInternAtom(dpy, selection.c_str(), False)) != None;
}

// Openbox announces itself a little before it takes new windows, and one
// mapped in between stays unmanaged for good. So a window of ours is mapped
// and must be framed (reparented) before the screen counts as managed; one
// that is not, in a while, is replaced by another.
bool framesNewWindows(Display* dpy) {
    Window root = DefaultRootWindow(dpy);
    Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    XMapWindow(dpy, probe);
    bool framed = waitUntil(
        [&] {
            Window r, parent = None, *kids = nullptr;
            unsigned n;
            if (XQueryTree(dpy, probe, &r, &parent, &kids, &n) && kids) XFree(kids);
            return parent != None && parent != root;
        },
        500ms);
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return framed;
}

// While the window manager starts, the window it names may not exist yet.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XServer::XServer(WindowManager wm, std::vector<std::string> xvfbOptions, int depth, const std::string& size)
    : wm_(wm) {
    if (!startXvfb(xvfbOptions, depth, size)) return;
    if (wm_ == WindowManager::Openbox) startOpenbox();
}

XServer::~XServer() {
    openbox_.reset();
    xvfb_.reset();
    if (!configHome_.empty()) rmdir(configHome_.c_str());
}

std::vector<std::string> XServer::environment(std::vector<std::string> changes) const {
    changes.insert(changes.begin(), "DISPLAY=" + display_);
    // Nor the desktop's accessibility bus, found through the session bus:
    // a program under test would register with the user's screen reader.
    changes.insert(changes.begin(), "DBUS_SESSION_BUS_ADDRESS");
    return environmentWith(changes);
}

bool XServer::startXvfb(const std::vector<std::string>& options, int depth, const std::string& size) {
    std::string xvfb = which("Xvfb");
    if (xvfb.empty()) {
        error_ = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
    // Xvfb writes the display number it took to this pipe once it listens.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> argv{xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  size + "x" + std::to_string(depth), "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    xvfb_ = std::make_unique<Process>(argv, environmentWith({}), fds[1]);
    close(fds[1]);
    std::string number;
    if (!xvfb_->started()) {
        error_ = xvfb_->error();
    } else {
        auto deadline = std::chrono::steady_clock::now() + kTimeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            pollfd p = {fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
                error_ = "Xvfb gave no display number in time";
                break;
            }
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0) {
                error_ = "Xvfb ended before it gave a display number";
                break;
            }
            if (c == '\n') break;
            number.push_back(c);
        }
    }
    close(fds[0]);
    if (error_.empty() && number.empty()) error_ = "Xvfb gave an empty display number";
    if (!error_.empty()) {
        if (xvfb_) error_ += ": " + lastLines(xvfb_->stderrText());
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool XServer::startOpenbox() {
    std::string openbox = which("openbox");
    if (openbox.empty()) {
        error_ = "openbox is not installed (Debian package openbox)";
        return false;
    }
    char dir[] = "/tmp/e2e-config-XXXXXX";
    if (!mkdtemp(dir)) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    configHome_ = dir;
    openbox_ = std::make_unique<Process>(std::vector<std::string>{openbox, "--sm-disable"},
                                         environment({"XDG_CONFIG_HOME=" + configHome_}));
    if (!openbox_->started()) {
        error_ = openbox_->error();
        return false;
    }
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!dpy) {
        error_ = "cannot connect to the new server " + display_;
        return false;
    }
    XErrorHandler old = XSetErrorHandler(ignoreErrors);
    bool up = waitUntil([&] {
        XSync(dpy, False);
        return (announced(dpy) && framesNewWindows(dpy)) || !openbox_->running();
    });
    up = up && openbox_->running();
    XSetErrorHandler(old);
    XCloseDisplay(dpy);
    if (!up) {
        error_ = "openbox did not take the screen: " + lastLines(openbox_->stderrText());
        return false;
    }
    return true;
}

}  // namespace e2e
