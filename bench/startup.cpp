// Time to visible, peak memory and idle cost of opros against the floor,
// run in turn on one private X server.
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

Idle idle(const XServer& x, const std::string& path) {
    pid_t pid = spawn(path, x.display());
    if (waitVisible(x.probe(), pid, now()) < 0) std::exit(1);
    sleepFor(0.5);
    auto switches = [pid] { return status(pid, "voluntary_ctxt_switches") + status(pid, "nonvoluntary_ctxt_switches"); };
    long t0 = cpuTicks(pid), s0 = switches();
    sleepFor(3);
    Idle r{cpuTicks(pid) - t0, switches() - s0};
    kill(pid);
    waitCleared(x.probe());
    return r;
}

void print(const char* what, const char* unit, double scale, const std::vector<double>& a,
           const std::vector<double>& b) {
    Stats sa = stats(a), sb = stats(b);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i) ratios.push_back(a[i] / b[i]);
    Stats sr = stats(ratios);
    std::printf("%s\n", what);
    std::printf("  opros   median %8.2f  min %8.2f  max %8.2f %s\n", sa.median * scale, sa.min * scale,
                sa.max * scale, unit);
    std::printf("  floor   median %8.2f  min %8.2f  max %8.2f %s\n", sb.median * scale, sb.min * scale,
                sb.max * scale, unit);
    std::printf("  ratio opros/floor, pair by pair: median %.3f  min %.3f  max %.3f\n", sr.median, sr.min, sr.max);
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

    for (int i = 0; i < 3; ++i) {  // warm-up: caches of the kernel, fontconfig, the server
        startOnce(x, opros);
        startOnce(x, floor);
    }
    std::vector<double> visA, visB, memA, memB;
    for (int i = 0; i < pairs; ++i) {
        Start a = startOnce(x, opros);
        Start b = startOnce(x, floor);
        visA.push_back(a.visible);
        visB.push_back(b.visible);
        memA.push_back(double(a.peakKb));
        memB.push_back(double(b.peakKb));
    }
    std::printf("%d runs each, in turn (opros, floor, opros, ...), after 3 warm-up runs each\n\n", pairs);
    print("Time to visible (fork to the question's pixels on the screen)", "ms", 1000, visA, visB);
    print("Peak resident memory (VmHWM once up)", "kB", 1, memA, memB);

    Idle ia = idle(x, opros), ib = idle(x, floor);
    std::printf("Idle, window shown, over 3 s\n");
    std::printf("  opros   CPU ticks %ld  context switches %ld\n", ia.ticks, ia.switches);
    std::printf("  floor   CPU ticks %ld  context switches %ld\n", ib.ticks, ib.switches);
    return 0;
}
