#pragma once
// What the benchmarks share: a private Xvfb, starting a program on it,
// reading the screen back, and reading a process's figures from /proc.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "xserver.h"

namespace bench {

// Where opros (and the floor) put the question, in screen coordinates.
constexpr int kFormLeft = 353, kFormTop = 281;
constexpr int kLabelLeft = kFormLeft + 114, kLabelTop = kFormTop + 32, kLabelWidth = 457, kLabelHeight = 26;

double now();  // seconds, monotonic
void sleepFor(double seconds);

// An Xvfb of its own on a free display, started as the end-to-end tests
// start theirs, with a white root so that only the program's text is dark;
// `probe` is the benchmark's own connection.
class XServer {
public:
    XServer();
    ~XServer();
    const std::string& display() const { return server_.display(); }
    Display* probe() const { return probe_; }

private:
    e2e::XServer server_{e2e::WindowManager::NoWm, {"-wr", "-noreset"}};
    Display* probe_ = nullptr;
};

// Ends the benchmark with a message unless the server offers XTEST, by
// which the benchmarks move the pointer.
void requireXTest(Display* d);

// fork + exec of `path` on `display`; its output goes to /dev/null.
pid_t spawn(const std::string& path, const std::string& display);
// SIGKILL and reap.
void kill(pid_t pid);
// SIGTERM, as a session ends a program (and lets a profiler write what it
// found), SIGKILL if it is still there 10 s later; reaped.
void stop(pid_t pid);

// Pixels darker than mid-grey in a rectangle of the screen.
int darkPixels(Display* d, int x, int y, int w, int h);
// Waits until the question is drawn: seconds since `start`, or < 0 after
// `timeout` or if the program died.
double waitVisible(Display* d, pid_t pid, double start, double timeout = 10);
// The same, also noting when the program's window was mapped (seen on the
// root, which must have SubstructureNotify selected on `d` before the
// program starts) and when the first dark pixel of the question showed:
// seconds since `start`, < 0 for what did not happen.
struct Appearance {
    double mapped = -1, ink = -1, visible = -1;
};
Appearance waitAppearance(Display* d, pid_t pid, double start, double timeout = 10);
// Waits until nothing dark is left where the question was.
void waitCleared(Display* d);

// One start of the program at `path`: seconds from fork to the question
// on the screen, from its map to the question's first ink (where the root's
// SubstructureNotify is selected, as for waitAppearance), and VmHWM once it
// is up and idle; it is killed after, and its question gone. A program that
// shows nothing ends the benchmark.
struct Start {
    double visible;  // seconds from fork to the question on the screen
    double ink;      // from the window's map to the question's first dark pixel; < 0 if the map was not seen
    long peakKb;     // VmHWM once it is up
};
Start startOnce(const XServer& x, const std::string& path);

// The number on a "Name:   123 kB" line of /proc/<pid>/status (kB for the
// Vm* lines); -1 if absent.
long status(pid_t pid, const char* name);
// utime + stime, in clock ticks.
long cpuTicks(pid_t pid);
// Time on a CPU so far, in seconds, from the scheduler: finer than ticks.
double onCpu(pid_t pid);

struct Stats {
    double median, min, max;
};
Stats stats(std::vector<double> v);

// One figure of a run for bench/run --runs, which gathers them over its
// runs: a line "= what: value" when BENCH_FIGURES is set, nothing else.
void figure(const std::string& what, double value, int decimals = 2);

}  // namespace bench
