// What following the desktop's settings costs at start-up: opros on a
// server with an XSETTINGS manager (xsettingsd, at scale 1 and the default
// theme, so that only the reading differs) against one with none, run in
// turn; and the server's round trip, the unit that reading is paid in (the
// manager's selection owner, then its settings).
//
//   settings <opros> [pairs]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "process.h"

using namespace bench;

namespace {

// The median of 1001 round trips of a client of the server (XSync).
double roundTrip(Display* d) {
    std::vector<double> t;
    for (int i = 0; i < 1001; ++i) {
        double s = now();
        XSync(d, False);
        t.push_back(now() - s);
    }
    return stats(t).median;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings <opros> [pairs]\n");
        return 2;
    }
    std::string opros = argv[1];
    int pairs = argc > 2 ? std::atoi(argv[2]) : 21;
    XServer plain, managed;

    std::string config = "/tmp/opros-bench-xsettingsd-" + std::to_string(getpid());
    std::ofstream(config) << "Xft/DPI 98304\nNet/ThemeName \"Adwaita\"\n";
    e2e::Process manager({"/usr/bin/xsettingsd", "-c", config},
                         e2e::environmentWith({"DISPLAY=" + managed.display()}));
    Atom selection = XInternAtom(managed.probe(), "_XSETTINGS_S0", False);
    double until = now() + 10;
    while (XGetSelectionOwner(managed.probe(), selection) == None && now() < until) sleepFor(0.01);
    std::remove(config.c_str());
    if (XGetSelectionOwner(managed.probe(), selection) == None) {
        std::fprintf(stderr, "bench: xsettingsd did not take the selection; %s\n", manager.stderrText().c_str());
        return 1;
    }

    for (int i = 0; i < 3; ++i) {
        startOnce(plain, opros);
        startOnce(managed, opros);
    }
    std::vector<double> visA, visB, memA, memB, diff;
    for (int i = 0; i < pairs; ++i) {
        Start a = startOnce(managed, opros), b = startOnce(plain, opros);
        visA.push_back(a.visible * 1000);
        visB.push_back(b.visible * 1000);
        memA.push_back(double(a.peakKb));
        memB.push_back(double(b.peakKb));
        diff.push_back((a.visible - b.visible) * 1000);
    }
    Stats va = stats(visA), vb = stats(visB), ma = stats(memA), mb = stats(memB), d = stats(diff);
    std::printf("The desktop's settings at start-up: %d runs each, in turn, after 3 warm-up runs each\n", pairs);
    std::printf("  time to visible, with xsettingsd  median %8.2f  min %8.2f  max %8.2f ms\n", va.median, va.min,
                va.max);
    std::printf("  time to visible, no manager       median %8.2f  min %8.2f  max %8.2f ms\n", vb.median, vb.min,
                vb.max);
    std::printf("  difference, pair by pair          median %8.3f  min %8.3f  max %8.3f ms\n", d.median, d.min, d.max);
    std::printf("  a round trip to the server        median %8.3f ms (reading the settings takes 2)\n",
                roundTrip(managed.probe()) * 1000);
    std::printf("  peak resident memory              %ld kB with xsettingsd, %ld kB without\n", long(ma.median),
                long(mb.median));
    figure("start-up with an XSETTINGS manager, time to visible (ms)", va.median, 2);
    figure("start-up with an XSETTINGS manager, more than without, pair by pair (ms)", d.median, 3);
    return 0;
}
