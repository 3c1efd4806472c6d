// The hot path: one pointer motion over "Нет", from the XTEST motion onto
// the button to the ConfigureNotify that reports it at the place the draws
// give, for opros and the floor, hover by hover in turn on one server.
//
//   hover <opros> <floor> [hovers each] [name]
//
// `name` (by default "hover") names the figures for bench/run --runs.
// The floor's window is moved below opros's, so that both are in sight.
// Between hovers each program is given a few milliseconds to finish what
// the move left it to do (a repaint), so that neither is timed while the
// other keeps the server busy.

#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "hovering.h"

using namespace bench;

namespace {

constexpr double kGap = 0.004;
constexpr int kWarmUp = 20;

::Window waitForForm(Display* d, pid_t pid, const std::vector<::Window>& except, const char* what) {
    if (waitVisible(d, pid, now()) < 0) {
        std::fprintf(stderr, "bench: %s did not show its window\n", what);
        std::exit(1);
    }
    double start = now();
    for (;;) {
        std::vector<::Window> forms = formsWithButton(d, except);
        if (forms.size() == 1) return forms[0];
        if (now() - start > 10) {
            std::fprintf(stderr, "bench: cannot find the window of %s with its \"Нет\"\n", what);
            std::exit(1);
        }
        sleepFor(0.01);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hover <opros> <floor> [hovers each]\n");
        return 2;
    }
    int hovers = argc > 3 ? std::atoi(argv[3]) : 1000;
    std::string name = argc > 4 ? argv[4] : "hover";
    XServer x;
    Display* d = x.probe();
    requireXTest(d);
    XTestFakeMotionEvent(d, -1, 0, 0, CurrentTime);  // off both windows
    XSync(d, False);

    pid_t floorPid = spawn(argv[2], x.display());
    ::Window floorForm = waitForForm(d, floorPid, {}, "the floor");
    XMoveWindow(d, floorForm, kFormLeft, kFormTop + kFormHeight + 100);
    XSync(d, False);
    waitCleared(d);
    pid_t oprosPid = spawn(argv[1], x.display());
    ::Window oprosForm = waitForForm(d, oprosPid, {floorForm}, "opros");
    sleepFor(0.2);

    Hover programs[2] = {{d, oprosForm, "opros"}, {d, floorForm, "floor"}};
    std::vector<double> times[2];
    long still[2] = {0, 0};
    pid_t pids[2] = {oprosPid, floorPid};
    double cpu[2] = {0, 0};  // on a CPU over the timed hovers, with their gaps
    for (int i = 0; i < kWarmUp + hovers; ++i) {
        if (i == kWarmUp)
            for (int k = 0; k < 2; ++k) cpu[k] = -onCpu(pids[k]);
        for (int k = 0; k < 2; ++k) {
            int which = (i + k) % 2;  // each goes first every other round
            double t = programs[which].once();
            if (t == 0) ++still[which];
            else if (i >= kWarmUp) times[which].push_back(t);
            sleepFor(kGap);
        }
    }
    for (int k = 0; k < 2; ++k) cpu[k] += onCpu(pids[k]);
    stop(oprosPid);
    stop(floorPid);

    double p50[2], p99[2];
    std::printf("Hover over \"Нет\" (%s): %d hovers each after %d warm-up ones, opros and the floor in turn\n",
                name.c_str(), hovers, kWarmUp);
    std::printf("  from the XTEST motion onto it to the ConfigureNotify of its last move\n");
    std::printf("           p50 ms   p99 ms   max ms   CPU µs a hover\n");
    for (int k = 0; k < 2; ++k) {
        p50[k] = percentile(times[k], 0.50);
        p99[k] = percentile(times[k], 0.99);
        std::printf("  %-6s  %7.3f  %7.3f  %7.3f   %6.1f\n", programs[k].name().c_str(), p50[k] * 1000, p99[k] * 1000,
                    percentile(times[k], 1) * 1000, cpu[k] * 1e6 / hovers);
    }
    std::printf("  ratio opros/floor: p50 %.2f, p99 %.2f, CPU %.2f\n", p50[0] / p50[1], p99[0] / p99[1],
                cpu[0] / cpu[1]);
    const char* who[2] = {"opros", "floor"};
    for (int k = 0; k < 2; ++k) {
        figure(name + ", p50, " + who[k] + " (ms)", p50[k] * 1000, 3);
        figure(name + ", p99, " + who[k] + " (ms)", p99[k] * 1000, 3);
        figure(name + ", CPU a hover, " + who[k] + " (µs)", cpu[k] * 1e6 / hovers, 1);
    }
    figure(name + ", p50, ratio opros/floor", p50[0] / p50[1]);
    figure(name + ", p99, ratio opros/floor", p99[0] / p99[1]);
    figure(name + ", CPU a hover, ratio opros/floor", cpu[0] / cpu[1]);
    if (still[0] + still[1])
        std::printf("  (%ld hovers left \"Нет\" where it was and were not timed)\n", still[0] + still[1]);
    return 0;
}
