#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "private_home.h"

namespace e2e {

const char* name(WindowManager wm) {
    switch (wm) {
    case WindowManager::NoWm: return "NoWm";
    case WindowManager::Openbox: return "Openbox";
    case WindowManager::Sway: return "Sway";
    }
    return "?";
}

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
    if (wm_ == WindowManager::Sway) {
        startSway();
        return;
    }
    if (!startXvfb(xvfbOptions, depth, size)) return;
    if (wm_ == WindowManager::Openbox) startOpenbox();
}

XServer::~XServer() {
    pointer_.reset();
    openbox_.reset();
    server_.reset();
    if (!configHome_.empty()) rmdir(configHome_.c_str());
    std::error_code ignored;
    if (!swayDir_.empty()) std::filesystem::remove_all(swayDir_, ignored);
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
    server_ = std::make_unique<Process>(argv, environmentWith({}), fds[1]);
    close(fds[1]);
    std::string number;
    if (!server_->started()) {
        error_ = server_->error();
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
        if (server_) error_ += ": " + lastLines(server_->stderrText());
        return false;
    }
    display_ = ":" + number;
    return true;
}

namespace {

// A user id for the compositor when the test runs as root: one that no
// account has, so that it owns nothing but what the test gives it. Xwayland
// lets in its own user by name, so the compositor sees the machine's
// accounts and this one, in a mount namespace of its own.
constexpr const char* kCompositorUser = "opros-sway";

uid_t compositorUser() {
    uid_t uid = 64000;
    while (getpwuid(uid)) ++uid;
    return uid;
}

// Xwayland lets in only its own user's clients: a child that becomes that
// user lets the test's user in too. Empty on success, else what went wrong.
std::string letIn(const std::string& display, uid_t as) {
    passwd* me = getpwuid(getuid());
    if (!me) return "the test's user has no name";
    std::string name = me->pw_name;
    pid_t pid = fork();
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(as) != 0 || setuid(as) != 0) _exit(2);
        Display* dpy = nullptr;
        waitUntil([&] { return (dpy = XOpenDisplay(display.c_str())) != nullptr; });
        if (!dpy) _exit(3);
        char type[] = "localuser";
        XServerInterpretedAddress si{int(sizeof type - 1), int(name.size()), type, name.data()};
        XHostAddress host{FamilyServerInterpreted, int(sizeof si), reinterpret_cast<char*>(&si)};
        XAddHost(dpy, &host);
        XSync(dpy, False);
        XCloseDisplay(dpy);
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "the compositor's user could not let " + name + " in (status " + std::to_string(status) + ")";
}

}  // namespace

bool XServer::startSway() {
    std::string sway = which("sway"), xwayland = which("Xwayland"), setpriv = which("setpriv"),
                unshare = which("unshare");
    if (sway.empty() || xwayland.empty()) {
        error_ = "sway or Xwayland is not installed (Debian packages sway and xwayland: scripts/deps wayland)";
        return false;
    }
    // In /tmp itself: the test's own temporary folder is for the test's user
    // alone, and the compositor may run as another.
    char dir[] = "/tmp/e2e-sway-XXXXXX";
    if (!mkdtemp(dir)) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    swayDir_ = dir;
    const std::string runtime = swayDir_ + "/runtime", config = swayDir_ + "/config", shown = swayDir_ + "/display",
                      socket = swayDir_ + "/socket";
    std::vector<std::string> argv;
    uid_t uid = getuid();
    if (uid == 0) {
        // Compositors are not run as root; sway's Xwayland would be root's.
        if (setpriv.empty() || unshare.empty()) {
            error_ = "setpriv or unshare is not installed (Debian package util-linux), so sway cannot run as another "
                     "user";
            return false;
        }
        uid = compositorUser();
        std::string id = std::to_string(uid);
        std::ifstream accounts("/etc/passwd");
        std::ofstream(swayDir_ + "/passwd") << accounts.rdbuf() << kCompositorUser << ":x:" << id << ":" << id
                                            << "::/nonexistent:/usr/sbin/nologin\n";
        argv = {unshare, "--mount", "--propagation", "private", "/bin/sh", "-c",
                R"(mount --bind "$0" /etc/passwd && exec "$@")", swayDir_ + "/passwd",
                setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--pdeathsig=KILL", "--"};
    }
    std::ofstream(config) << "output HEADLESS-1 resolution 1280x1024 position 0 0\n"
                          << "xwayland force\n"
                          << "exec printenv WAYLAND_DISPLAY > " << socket << "\n"
                          << "exec printenv DISPLAY > " << shown << "\n";
    if (mkdir(runtime.c_str(), 0700) != 0 || chown(swayDir_.c_str(), uid, uid) != 0 ||
        chown(runtime.c_str(), uid, uid) != 0) {
        error_ = "cannot prepare " + swayDir_ + " for the compositor: " + std::strerror(errno);
        return false;
    }
    argv.insert(argv.end(), {sway, "--config", config});
    server_ = std::make_unique<Process>(
        argv, environmentWith({"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "TMPDIR", "HOME=" + swayDir_,
                               "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + swayDir_,
                               "XDG_CACHE_HOME=" + swayDir_, "XDG_DATA_HOME=" + swayDir_,
                               "XDG_STATE_HOME=" + swayDir_, "WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=1",
                               "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}));
    if (!server_->started()) {
        error_ = server_->error();
        return false;
    }
    // The compositor names its X display and its socket to the commands it
    // runs.
    std::string name;
    bool named = waitUntil([&] {
        std::getline(std::ifstream(shown), display_);
        std::getline(std::ifstream(socket), name);
        return (!display_.empty() && !name.empty()) || !server_->running();
    });
    if (!named || display_.empty() || name.empty()) {
        error_ = "sway named no X display: " + lastLines(server_->stderrText());
        return false;
    }
    if (uid != getuid()) {
        std::string failed = letIn(display_, uid);
        if (!failed.empty()) {
            error_ = failed + ": " + lastLines(server_->stderrText());
            return false;
        }
    }
    // Xwayland may take a moment to come up, and the compositor to manage it.
    Display* dpy = nullptr;
    XErrorHandler old = XSetErrorHandler(ignoreErrors);
    bool up = waitUntil([&] {
        if (!dpy) dpy = XOpenDisplay(display_.c_str());
        if (dpy) XSync(dpy, False);
        return (dpy && announced(dpy)) || !server_->running();
    });
    up = up && server_->running();
    XSetErrorHandler(old);
    if (dpy) XCloseDisplay(dpy);
    if (!up) {
        error_ = "sway's Xwayland did not come up on " + display_ + ": " + lastLines(server_->stderrText());
        return false;
    }
    pointer_ = std::make_unique<WaylandPointer>(runtime + "/" + name);
    if (!pointer_->ok()) {
        error_ = "sway's pointer: " + pointer_->error();
        return false;
    }
    return true;
}

bool XServer::placeCompositorPointer(int x, int y) { return !pointer_ || pointer_->moveTo(x, y, 1280, 1024); }

bool XServer::startOpenbox() {
    std::string openbox = which("openbox");
    if (openbox.empty()) {
        error_ = "openbox is not installed (Debian package openbox)";
        return false;
    }
    std::string dir = temporaryPath("e2e-config");
    if (!mkdtemp(dir.data())) {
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
