/*
 * Times programs from the outside: each is forked onto a private X server, the screen is polled
 * until the question's pixels show, and memory and CPU figures come from /proc. Every time is a
 * difference of now(), so the `start` handed to the waiting functions must come from it too. A
 * process's figures have to be read before kill() or stop(), because reaping removes its /proc
 * entry. The waiting functions also reap a child that dies while they watch it, so after that
 * failure the pid is no longer the caller's.
 */
#include "harness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void sleepFor(double seconds) {
    timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    // nanosleep writes the time left back into t, so a sleep cut short by a signal resumes with
    // the remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

[[noreturn]] static void die(const char* what) {
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

XServer::XServer() {
    if (!server_.ok()) {
        std::fprintf(stderr, "bench: %s\n", server_.error().c_str());
        std::exit(1);
    }
    probe_ = XOpenDisplay(display().c_str());
    if (!probe_) die("cannot connect to the Xvfb just started");
}

XServer::~XServer() {
    // Runs before the member server_ is destroyed, so the connection closes while its server is
    // still there.
    if (probe_) XCloseDisplay(probe_);
}

pid_t spawn(const std::string& path, const std::string& display) {
    pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the parent; the waiting
        // functions then see a failed exec as a dead child.
        _exit(127);
    }
    return pid;
}

void kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (double t = now(); now() - t < 10; sleepFor(0.01))
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    kill(pid);
}

int darkPixels(Display* d, int x, int y, int w, int h) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    // An unreadable image counts as no dark pixels: waitVisible goes on waiting, but waitCleared
    // takes it as cleared.
    if (!img) return 0;
    int dark = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            unsigned long p = XGetPixel(img, i, j);  // 24-bit TrueColor
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The channel sum is compared with 384, so a grey of 127 (381) is dark and one of 128
            // is not.
            if (r + g + b < 3 * 128) ++dark;
        }
    XDestroyImage(img);
    return dark;
}

// The question has about two thousand dark pixels; a few hundred is text.
constexpr int kVisible = 300;

double waitVisible(Display* d, pid_t pid, double start, double timeout) {
    for (;;) {
        if (darkPixels(d, kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight) >= kVisible) return now() - start;
        // The pixels are looked at first, so a program that drew the question and then exited
        // still counts as visible.
        if (now() - start > timeout || waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        sleepFor(0.0002);
    }
}

Appearance waitAppearance(Display* d, pid_t pid, double start, double timeout) {
    Appearance a;
    auto takeMap = [&] {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && a.mapped < 0) a.mapped = now() - start;
        }
    };
    for (;;) {
        takeMap();
        int dark = darkPixels(d, kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight);
        if (dark > 0 && a.ink < 0) a.ink = now() - start;
        if (dark >= kVisible) {
            a.visible = now() - start;
            // Xlib may queue the MapNotify while it waits for the image; without this last look
            // `mapped` could stay -1.
            takeMap();  // told before the pixels were looked at
            return a;
        }
        if (now() - start > timeout || waitpid(pid, nullptr, WNOHANG) == pid) return a;
        // Once it is mapped, the pixels are looked at more closely, with a
        // pause that leaves the server to the program.
        sleepFor(a.mapped < 0 ? 0.0002 : 0.00005);
    }
}

void waitCleared(Display* d) {
    double start = now();
    while (darkPixels(d, kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight) > 0 && now() - start < 5)
        sleepFor(0.001);
}

static std::string statusLine(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::size_t n = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') return line.substr(n + 1);
    return "";
}

Start startOnce(const XServer& x, const std::string& path) {
    double start = now();
    pid_t pid = spawn(path, x.display());
    Appearance a = waitAppearance(x.probe(), pid, start);
    if (a.visible < 0) {
        std::fprintf(stderr, "bench: %s did not show its window\n", path.c_str());
        std::exit(1);
    }
    sleepFor(0.2);  // let it settle: it is up and waiting for events
    // The ink time is given only if the map was noted no later than the ink: mapped at 0.010 and
    // ink at 0.013 give 0.003, the reverse gives -1.
    Start r{a.visible, a.mapped >= 0 && a.ink >= a.mapped ? a.ink - a.mapped : -1, status(pid, "VmHWM")};
    kill(pid);
    waitCleared(x.probe());
    return r;
}

long status(pid_t pid, const char* name) {
    std::string v = statusLine(pid, name);
    // strtol skips the leading blanks and stops at the unit, so "   5120 kB" gives 5120.
    return v.empty() ? -1 : std::strtol(v.c_str(), nullptr, 10);
}

long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');  // the name may hold spaces
    if (close == std::string::npos) return -1;
    // Skips the parenthesis and the space after it, so the first word read is the state, field 3.
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

double onCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return double(ns) * 1e-9;
}

// Sorts its own copy, so the caller's order is kept. v must not be empty. An even count averages
// the middle two: 1, 2, 3, 10 gives 2.5.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

void figure(const std::string& what, double value, int decimals) {
    // Only the variable's presence counts; even an empty value turns the lines on.
    if (std::getenv("BENCH_FIGURES")) std::printf("= %s: %.*f\n", what.c_str(), decimals, value);
}

void requireXTest(Display* d) {
    int ev, err, major, minor;
    if (XTestQueryExtension(d, &ev, &err, &major, &minor)) return;
    std::fprintf(stderr, "bench: the X server has no XTEST\n");
    std::exit(1);
}

}  // namespace bench
