// Time to visible, time from the map to the question's first ink, peak
// memory and idle cost of opros against the floor, run in turn on one
// private X server.
//
//   startup <opros> <floor> [pairs]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

using namespace bench;

namespace {

struct Idle {
    long ticks, switches;
};

// Both counters run from the start of the process, so they are read after half a second of
// settling and again 3 s later, and only the difference is returned. The window must be gone
// before returning, or its pixels could pass for those of the next program.
Idle idle(const XServer& x, const std::string& path) {
    pid_t pid = spawn(path, x.display());
    if (waitVisible(x.probe(), pid, now()) < 0) std::exit(1);
    sleepFor(0.5);
    // The two kinds are added, so a switch counts whether the program gave up the CPU or was
    // preempted.
    auto switches = [pid] { return status(pid, "voluntary_ctxt_switches") + status(pid, "nonvoluntary_ctxt_switches"); };
    long t0 = cpuTicks(pid), s0 = switches();
    sleepFor(3);
    Idle r{cpuTicks(pid) - t0, switches() - s0};
    kill(pid);
    waitCleared(x.probe());
    return r;
}

// `figure` names the figures for bench/run --runs.
void print(const char* what, const char* figure, const char* unit, double scale, int decimals,
           const std::vector<double>& a, const std::vector<double>& b) {
    Stats sa = stats(a), sb = stats(b);
    std::vector<double> ratios;
    // Each ratio is taken within one turn, so a slow spell that hits both programs cancels out:
    // 30/20 and 60/40 both give 1.5. The median of these is not in general the ratio of the two
    // medians printed above.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
    Stats sr = stats(ratios);
    std::printf("%s\n", what);
    std::printf("  opros   median %8.2f  min %8.2f  max %8.2f %s\n", sa.median * scale, sa.min * scale,
                sa.max * scale, unit);
    std::printf("  floor   median %8.2f  min %8.2f  max %8.2f %s\n", sb.median * scale, sb.min * scale,
                sb.max * scale, unit);
    std::printf("  ratio opros/floor, pair by pair: median %.3f  min %.3f  max %.3f\n", sr.median, sr.min, sr.max);
    std::string f = figure;
    // Qualified because the parameter `figure` hides the function of that name.
    bench::figure(f + ", opros (" + unit + ")", sa.median * scale, decimals);
    bench::figure(f + ", floor (" + unit + ")", sb.median * scale, decimals);
    // Three decimals whatever the unit: with the 0 used for kB, a ratio of 1.24 would be reported
    // as 1.
    bench::figure(f + ", ratio opros/floor", sr.median, 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup <opros> <floor> [pairs]\n");
        return 2;
    }
    std::string opros = argv[1], floor = argv[2];
    int pairs = argc > 3 ? std::atoi(argv[3]) : 21;
    XServer x;
    // Selected before the first run, since the server does not report maps that happened earlier.
    XSelectInput(x.probe(), DefaultRootWindow(x.probe()), SubstructureNotifyMask);  // the programs' maps

    for (int i = 0; i < 3; ++i) {  // warm-up: caches of the kernel, fontconfig, the server
        startOnce(x, opros);
        startOnce(x, floor);
    }
    std::vector<double> visA, visB, inkA, inkB, memA, memB;
    for (int i = 0; i < pairs; ++i) {
        Start a = startOnce(x, opros);
        Start b = startOnce(x, floor);
        visA.push_back(a.visible);
        visB.push_back(b.visible);
        // print matches the two series by index. If only one value of turn 4 were dropped, that
        // program's turn 5 would be divided by the other's turn 4.
        if (a.ink >= 0 && b.ink >= 0) {  // in pairs, for the ratios
            inkA.push_back(a.ink);
            inkB.push_back(b.ink);
        }
        memA.push_back(double(a.peakKb));
        memB.push_back(double(b.peakKb));
    }
    std::printf("%d runs each, in turn (opros, floor, opros, ...), after 3 warm-up runs each\n\n", pairs);
    // The times are held in seconds and scaled to ms for output only; the ratios are taken
    // unscaled.
    print("Time to visible (fork to the question's pixels on the screen)", "time to visible", "ms", 1000, 2, visA,
          visB);
    // Empty when no turn gave an ink time for both programs; the section is then left out.
    if (!inkA.empty())
        print("Time to first ink (the window's map to the question's first dark pixel)",
              "time from the map to the question's first ink", "ms", 1000, 2, inkA, inkB);
    print("Peak resident memory (VmHWM once up)", "peak resident memory", "kB", 1, 0, memA, memB);

    // The first call ends before the second begins, so neither program is measured while the other
    // runs.
    Idle ia = idle(x, opros), ib = idle(x, floor);
    std::printf("Idle, window shown, over 3 s\n");
    std::printf("  opros   CPU ticks %ld  context switches %ld\n", ia.ticks, ia.switches);
    std::printf("  floor   CPU ticks %ld  context switches %ld\n", ib.ticks, ib.switches);
    figure("idle for 3 s, CPU ticks, opros", double(ia.ticks), 0);
    figure("idle for 3 s, context switches, opros", double(ia.switches), 0);
    return 0;
}
