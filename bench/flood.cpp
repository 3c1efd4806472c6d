// A flood of pointer motion over "Нет": how fast opros absorbs it, how soon
// it has caught up once the flood stops, and whether its memory grows.
//
//   flood <opros> [motions per round] [rounds]
//
// The benchmark follows the button: it selects StructureNotify on the
// button's window on its own connection, so the server tells it of every
// move opros makes, and aims each motion (XTEST) inside the place last
// reported. Motions the server delivers to the button are counted through
// PointerMotion selected on the same window. opros's handler calls are
// found by replaying its generator: the button's last place is the place
// the k-th call gives, for one k only among the calls it could have made.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draws.h"
#include "harness.h"
#include "layout.h"

using namespace bench;

namespace {

::Window findForm(Display* d, pid_t pid) {
    Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], netPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success && items == 1 && *reinterpret_cast<long*>(data) == pid)
            found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// The child window at the designed place of "Нет".
::Window findButton2(Display* d, ::Window form) {
    ::Window root, parent, *children = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(d, form, &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.x == 393 && a.y == 120) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// opros's handler calls, replayed from its generator: each call sets Left,
// then Top, and each setting that changes the place moves the window once,
// which the server reports. The reports must follow the replay exactly.
class Replay {
public:
    // Takes the next reported place; false if it is not the one expected.
    bool take(int x, int y) {
        if (head_ == count_) next();
        const Move& m = moves_[head_ % 2];
        if (m.x != x || m.y != y) return false;
        if (++head_ == count_) done_ = calls_;
        return true;
    }
    long calls() const { return done_; }  // calls whose moves were all seen

private:
    struct Move {
        int x, y;
    };
    void next() {  // the moves of the next call that moves it at all
        head_ = count_ = 0;
        while (count_ == 0) {
            ++calls_;
            testkit::Rect r = draws_.next(testkit::kForm.width, testkit::kForm.height, testkit::kNo.width,
                                          testkit::kNo.height);
            if (r.x != left_) moves_[count_++] = {r.x, top_};
            if (r.y != top_) moves_[count_++] = {r.x, r.y};
            left_ = r.x;
            top_ = r.y;
        }
    }
    testkit::Draws draws_;
    int left_ = testkit::kNo.x, top_ = testkit::kNo.y;
    Move moves_[2] = {};
    int head_ = 0, count_ = 0;
    long calls_ = 0, done_ = 0;
};

struct Round {
    long sent = 0, delivered = 0, moves = 0;
    bool inStep = true;
    double start = 0, lastSent = 0, lastMove = 0;
};

struct Flood {
    Display* d;
    ::Window button;
    Replay& replay;
    int x = 393, y = 120;  // the button's place as last reported

    void take(Round& r) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ConfigureNotify && e.xconfigure.window == button) {
                x = e.xconfigure.x;
                y = e.xconfigure.y;
                ++r.moves;
                r.lastMove = now();
                if (!replay.take(x, y)) r.inStep = false;
            } else if (e.type == MotionNotify && e.xmotion.window == button) {
                ++r.delivered;
            }
        }
    }

    Round run(long motions) {
        Round r;
        r.start = now();
        while (r.sent < motions) {
            take(r);
            for (int i = 0; i < 4 && r.sent < motions; ++i, ++r.sent)  // two points 60 px apart, inside
                XTestFakeMotionEvent(d, -1, kFormLeft + x + 5 + int(r.sent % 2) * 60, kFormTop + y + 12, CurrentTime);
            XFlush(d);
        }
        XSync(d, False);  // the server has taken every motion
        r.lastSent = now();
        // Caught up once nothing has moved for half a second.
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        for (;;) {
            take(r);
            double quietSince = r.lastMove > r.lastSent ? r.lastMove : r.lastSent;
            double left = 0.5 - (now() - quietSince);
            if (left <= 0) break;
            poll(&p, 1, int(left * 1000) + 1);
        }
        return r;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: flood <opros> [motions per round] [rounds]\n");
        return 2;
    }
    long motions = argc > 2 ? std::atol(argv[2]) : 20000;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    XServer x;
    Display* d = x.probe();
    requireXTest(d);
    pid_t pid = spawn(argv[1], x.display());
    if (waitVisible(d, pid, now()) < 0) return 1;
    ::Window form = findForm(d, pid), button = form ? findButton2(d, form) : 0;
    if (!button) {
        std::fprintf(stderr, "bench: cannot find the window of \"Нет\"\n");
        kill(pid);
        return 1;
    }
    XSelectInput(d, button, StructureNotifyMask | PointerMotionMask);
    XTestFakeMotionEvent(d, -1, 0, 0, CurrentTime);  // start outside the window
    XSync(d, False);
    sleepFor(0.2);

    Replay replay;
    Flood f{d, button, replay};
    std::printf("Motion flood over \"Нет\": %d rounds of %ld XTEST motions, sent as fast as possible\n", rounds,
                motions);
    std::printf("  round  delivered  handled  handled/s   lag ms   VmRSS kB (before: %ld)\n", status(pid, "VmRSS"));
    bool inStep = true;
    long before = 0;
    std::vector<double> lags, rates;
    long rssBefore = status(pid, "VmRSS");
    for (int i = 1; i <= rounds; ++i) {
        Round r = f.run(motions);
        inStep = inStep && r.inStep;
        long handled = replay.calls() - before;
        before = replay.calls();
        double busy = (r.lastMove > r.start ? r.lastMove : r.lastSent) - r.start;
        double lag = r.lastMove > r.lastSent ? r.lastMove - r.lastSent : 0;
        lags.push_back(lag);
        rates.push_back(double(handled) / busy);
        std::printf("  %5d  %9ld  %7ld  %9.0f  %7.1f   %ld\n", i, r.delivered, handled, double(handled) / busy,
                    lag * 1000, status(pid, "VmRSS"));
    }
    std::printf("  delivered: motions the server gave the button; handled: handler calls, replayed\n");
    std::printf("  from the generator (%s); lag: from the last motion taken by the server\n",
                inStep ? "every move reported matched the replay" : "REPLAY LOST STEP: counts are wrong");
    std::printf("  to the last move; VmHWM after the flood: %ld kB\n", status(pid, "VmHWM"));
    Stats lag = stats(lags);
    std::printf("Lag after the flood of %ld motions: %.1f ms at most over %d rounds (median %.1f ms), target 2 ms\n",
                motions, lag.max * 1000, rounds, lag.median * 1000);
    figure("flood: lag after it, the most of the rounds (ms)", lag.max * 1000, 1);
    figure("flood: handler calls a second, median of the rounds", stats(rates).median, 0);
    figure("flood: resident memory it added (kB)", double(status(pid, "VmRSS") - rssBefore), 0);
    figure("flood: replay in step (1 yes, 0 no)", inStep ? 1 : 0, 0);
    kill(pid);
    return 0;
}
