// The X requests one hover over "Нет" costs each program: the program runs
// behind xtrace, a proxy display that logs every request it forwards; the
// requests logged after start-up, over the hovers, are counted by type.
// The benchmark's own connection (motions, the button's reports) goes to
// the server directly and is not counted.
//
//   requests <opros> <floor> [hovers]

#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "hovering.h"
#include "process.h"

using namespace bench;

namespace {

constexpr double kGap = 0.004;
const char* const kXtrace = "/usr/bin/xtrace";

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// A display number no server uses, held by its lock file as an X server
// holds it, so that no Xvfb started meanwhile takes it.
struct ProxyDisplay {
    int number = -1;
    ProxyDisplay() {
        for (int n = 200; n < 1000 && number < 0; ++n) {
            struct stat st;
            if (stat(socketPath(n).c_str(), &st) == 0) continue;
            int fd = open(lockPath(n).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0) continue;
            char pid[16];
            int len = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
            bool ok = write(fd, pid, size_t(len)) == len;
            close(fd);
            if (ok) number = n;
        }
        if (number < 0) die("no free display number for xtrace");
    }
    ~ProxyDisplay() {
        unlink(socketPath(number).c_str());
        unlink(lockPath(number).c_str());
    }
    std::string name() const { return ":" + std::to_string(number); }
    static std::string socketPath(int n) { return "/tmp/.X11-unix/X" + std::to_string(n); }
    static std::string lockPath(int n) { return "/tmp/.X" + std::to_string(n) + "-lock"; }
};

long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Until the log has not grown for a while: the program has done all it had to.
void waitQuiet(const std::string& log) {
    long size = fileSize(log);
    double since = now();
    while (now() - since < 0.5) {
        sleepFor(0.02);
        long s = fileSize(log);
        if (s != size) {
            size = s;
            since = now();
        }
    }
}

// The requests of the log, by type, from the request numbered `from` on;
// `total` is set to the number of requests in the whole log.
std::map<std::string, long> requests(const std::string& log, long from, long& total) {
    // "000:<:0014: 12: RENDER-Request(139,0): QueryVersion ..."
    static const std::regex line(R"(^\d+:<:[0-9a-f]+: *\d+: (?:([A-Za-z0-9_-]+)-)?Request\([0-9,]+\): (\S+))");
    std::ifstream in(log);
    std::string text;
    std::map<std::string, long> byType;
    total = 0;
    std::smatch m;
    while (std::getline(in, text)) {
        if (!std::regex_search(text, m, line)) continue;
        if (total++ < from) continue;
        ++byType[m[1].matched ? m[1].str() + " " + m[2].str() : m[2].str()];
    }
    return byType;
}

struct Count {
    long hovers = 0, requests = 0;
    std::map<std::string, long> byType;
};

Count count(const XServer& x, const std::string& path, const char* name, int hovers) {
    Display* d = x.probe();
    ProxyDisplay proxy;
    char tmpl[] = "/tmp/bench-xtrace-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) die("cannot create a file for xtrace's log");
    close(fd);
    std::string log = tmpl;
    Count c;
    {
        e2e::Process trace({kXtrace, "-n", "-d", x.display(), "-D", proxy.name(), "-o", log, "--", path},
                           e2e::environmentWith({}));
        if (!trace.started()) die(trace.error());
        if (waitVisible(d, trace.pid(), now()) < 0)
            die(std::string(name) + " did not show its window behind xtrace: " + trace.stderrText());
        std::vector<::Window> forms = formsWithButton(d);
        if (forms.size() != 1) die(std::string("cannot find the window of ") + name);
        Hover hover(d, forms[0], name);
        waitQuiet(log);
        long before = 0, total = 0;
        requests(log, 0, before);
        for (int i = 0; i < hovers; ++i) {
            if (hover.once() > 0) ++c.hovers;
            sleepFor(kGap);
        }
        waitQuiet(log);
        c.byType = requests(log, before, total);
        c.requests = total - before;
        if (c.hovers != hovers) die(std::string("a hover of ") + name + " left \"Нет\" where it was");
    }
    std::remove(log.c_str());
    waitCleared(d);
    return c;
}

void print(const char* name, const Count& c) {
    double hovers = double(c.hovers);
    std::printf("  %-6s %6.2f per hover\n", name, double(c.requests) / hovers);
    std::vector<std::pair<long, std::string>> types;
    for (const auto& [type, n] : c.byType) types.push_back({n, type});
    std::sort(types.rbegin(), types.rend());
    for (const auto& [n, type] : types) std::printf("           %6.2f  %s\n", double(n) / hovers, type.c_str());
    // While hovering, the only text drawn is the question, and the only
    // rectangles filled are "Да"'s.
    auto of = [&](const char* type) { return c.byType.count(type) ? double(c.byType.at(type)) / hovers : 0.0; };
    std::string who = std::string(", ") + name;
    figure("X requests a hover" + who, double(c.requests) / hovers);
    figure("the question's repaints a hover (glyph runs)" + who, of("RENDER CompositeGlyphs16"));
    figure("«Да»'s repaints a hover (fills)" + who, of("RENDER FillRectangles"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: requests <opros> <floor> [hovers]\n");
        return 2;
    }
    int hovers = argc > 3 ? std::atoi(argv[3]) : 200;
    if (access(kXtrace, X_OK) != 0)
        die(std::string(kXtrace) + " is missing (Debian package xtrace: scripts/deps bench)");
    XServer x;
    Display* d = x.probe();
    requireXTest(d);
    XTestFakeMotionEvent(d, -1, 0, 0, CurrentTime);
    XSync(d, False);

    Count opros = count(x, argv[1], "opros", hovers);
    Count floor = count(x, argv[2], "floor", hovers);
    std::printf("X requests per hover over \"Нет\" (xtrace; %d hovers each after start-up, the same places for both)\n",
                hovers);
    print("opros", opros);
    print("floor", floor);
    std::printf("  target: no more than the two moves and one repaint of what they uncover\n");
    return 0;
}
