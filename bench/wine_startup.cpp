// The Windows program's start-up under Wine: time to visible, resident
// memory and CPU time once its window is up, and what a screen reader's
// first request adds (the MSAA libraries are loaded only then). Another
// build of the program may be given to compare with, run in turn with it.
//
//   wine-startup <opros.exe> <accessible-probe.exe> [runs] [other opros.exe]

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/wine/prefix.h"
#include "harness.h"

using namespace bench;

namespace {

struct Figures {
    double visibleMs, cpuMs;
    long rssKb, peakKb;
};

// Wine's own processes (the server, the desktop) are up already; only the
// program's one is measured.
class Runner {
public:
    Runner() : prefix_({"-wr"}) {
        if (!prefix_.ok()) {
            std::fprintf(stderr, "bench: no Wine prefix: %s\n", prefix_.error().c_str());
            std::exit(1);
        }
        display_ = XOpenDisplay(prefix_.server().display().c_str());
        if (!display_) {
            std::fprintf(stderr, "bench: cannot open the prefix's display\n");
            std::exit(1);
        }
    }
    ~Runner() { XCloseDisplay(display_); }

    std::unique_ptr<e2e::Process> start(const std::string& exe, Figures& f) {
        double t0 = now();
        std::unique_ptr<e2e::Process> p = prefix_.start({exe});
        while (darkPixels(display_, kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight) < 300) {
            bool ended = !p->running();
            if (ended || now() - t0 > 60) {
                std::fprintf(stderr, "bench: %s did not show its window (%s)\n%s", exe.c_str(),
                             ended ? p->status()->describe().c_str() : "still running after 60 s",
                             p->stderrText().c_str());
                std::exit(1);
            }
            sleepFor(0.0005);
        }
        f.visibleMs = (now() - t0) * 1000;
        sleepFor(0.5);  // settled: up and waiting for messages
        read(p->pid(), f);
        return p;
    }

    void stop(std::unique_ptr<e2e::Process> p) {
        p->stop();
        waitCleared(display_);
    }

    static void read(pid_t pid, Figures& f) {
        f.cpuMs = onCpu(pid) * 1000;
        f.rssKb = status(pid, "VmRSS");
        f.peakKb = status(pid, "VmHWM");
    }

    bool run(const std::vector<std::string>& argv) {
        std::optional<wine::Run> r = prefix_.run(argv);
        return r && r->status.success();
    }

private:
    wine::Prefix prefix_;
    Display* display_ = nullptr;
};

struct Series {
    std::string name;
    std::vector<double> visible, cpu, rss, peak;
    void add(const Figures& f) {
        visible.push_back(f.visibleMs);
        cpu.push_back(f.cpuMs);
        rss.push_back(double(f.rssKb));
        peak.push_back(double(f.peakKb));
    }
};

void line(const char* what, const char* unit, const std::vector<double>& v) {
    Stats s = stats(v);
    std::printf("  %-34s median %9.1f  min %9.1f  max %9.1f %s\n", what, s.median, s.min, s.max, unit);
}

void print(const Series& s, bool figures) {
    std::printf("%s\n", s.name.c_str());
    line("time to visible (start to pixels)", "ms", s.visible);
    line("CPU time once up", "ms", s.cpu);
    line("resident memory once up (VmRSS)", "kB", s.rss);
    line("peak resident memory (VmHWM)", "kB", s.peak);
    if (!figures) return;
    figure("Wine: time to visible (ms)", stats(s.visible).median, 1);
    figure("Wine: CPU time once up (ms)", stats(s.cpu).median, 1);
    figure("Wine: resident memory once up (kB)", stats(s.rss).median, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wine-startup <opros.exe> <accessible-probe.exe> [runs] [other opros.exe]\n");
        return 2;
    }
    std::vector<Series> series = {{argv[1], {}, {}, {}, {}}};
    const std::string probe = argv[2];
    int runs = argc > 3 ? std::atoi(argv[3]) : 21;
    if (argc > 4) series.push_back({argv[4], {}, {}, {}, {}});
    Runner r;

    Figures f;
    for (const Series& s : series) r.stop(r.start(s.name, f));  // warm-up: the prefix's caches
    for (int i = 0; i < runs; ++i)
        for (Series& s : series) {
            r.stop(r.start(s.name, f));
            s.add(f);
        }
    std::printf("Wine start-up, %d runs each%s, after a warm-up run\n\n", runs, series.size() > 1 ? " in turn" : "");
    for (const Series& s : series) print(s, &s == &series[0]);
    if (series.size() > 1) {
        // Single runs vary more than the difference: pair by pair.
        auto minus = [](const std::vector<double>& a, const std::vector<double>& b) {
            std::vector<double> d;
            for (std::size_t i = 0; i < a.size(); ++i) d.push_back(a[i] - b[i]);
            return d;
        };
        std::printf("The second less the first, pair by pair\n");
        line("time to visible", "ms", minus(series[1].visible, series[0].visible));
        line("CPU time once up", "ms", minus(series[1].cpu, series[0].cpu));
        line("resident memory once up", "kB", minus(series[1].rss, series[0].rss));
    }

    // The first request of a screen reader: what loading the MSAA libraries
    // and serving the tree costs, once.
    std::vector<double> rss, cpu;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<e2e::Process> p = r.start(series[0].name, f);
        if (!r.run({probe, "tree"})) {
            std::fprintf(stderr, "bench: the probe could not read the window\n");
            return 1;
        }
        Figures after;
        Runner::read(p->pid(), after);
        rss.push_back(double(after.rssKb - f.rssKb));
        cpu.push_back(after.cpuMs - f.cpuMs);
        r.stop(std::move(p));
    }
    std::printf("\nA screen reader's first request (%s tree), added to %s\n", probe.c_str(), series[0].name.c_str());
    line("resident memory (VmRSS)", "kB", rss);
    line("CPU time", "ms", cpu);
    figure("Wine: a screen reader's first request adds, resident memory (kB)", stats(rss).median, 0);
    figure("Wine: a screen reader's first request adds, CPU time (ms)", stats(cpu).median, 1);
    return 0;
}
