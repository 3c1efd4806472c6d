/*
 * Finds a form's button by its geometry, then times hovers over it by keeping a replay of the
 * program's draws in step with the program. Each hover takes one draw, moves the pointer onto the
 * button and reads its ConfigureNotify events until it stands at the drawn place, where the next
 * hover starts. A Hover must therefore be the first to move the pointer over its form.
 */
#include "hovering.h"

#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "harness.h"

namespace bench {

namespace {

std::vector<::Window> children(Display* d, ::Window w) {
    ::Window root, parent, *kids = nullptr;
    unsigned n = 0;
    std::vector<::Window> result;
    if (XQueryTree(d, w, &root, &parent, &kids, &n) && kids) result.assign(kids, kids + n);
    if (kids) XFree(kids);
    return result;
}

bool isButton2(Display* d, ::Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.x == kButton2.x && a.y == kButton2.y &&
           a.width == kButton2.width && a.height == kButton2.height;
}

}  // namespace

::Window buttonOf(Display* d, ::Window form) {
    for (::Window c : children(d, form))
        if (isButton2(d, c)) return c;
    return 0;
}

std::vector<::Window> formsWithButton(Display* d, const std::vector<::Window>& except) {
    std::vector<::Window> found;
    for (::Window w : children(d, DefaultRootWindow(d))) {
        if (std::find(except.begin(), except.end(), w) != except.end()) continue;
        XWindowAttributes a;
        // The size is tested before buttonOf, which asks the server for the tree and for
        // children's attributes.
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == kFormWidth &&
            a.height == kFormHeight && buttonOf(d, w))
            found.push_back(w);
    }
    return found;
}

Hover::Hover(Display* d, ::Window form, std::string name) : d_(d), button_(buttonOf(d, form)), name_(std::move(name)) {
    ::Window child;
    // Read once, so the form must stay where it is on the screen for as long as it is hovered
    // over.
    XTranslateCoordinates(d, form, DefaultRootWindow(d), 0, 0, &originX_, &originY_, &child);
    XSelectInput(d, button_, StructureNotifyMask);
    XSync(d, False);
}

double Hover::once(double timeout) {
    ++hovers_;
    // Drawn even when the button turns out to stay: the program draws too, and a skipped draw
    // would put the replay behind for good.
    testkit::Rect next = draws_.next(kFormWidth, kFormHeight, kButton2.width, kButton2.height);
    // A point of the button that its next place leaves free, so that the
    // pointer never ends on it and every hover is a fresh motion onto it.
    const testkit::Point spots[] = {{37, 12}, {0, 0}, {74, 0}, {0, 24}, {74, 24}};
    testkit::Point at = spots[0];
    // With next 20 right and 5 down of place_, 37,12 is still covered and 0,0 is taken. If all
    // five are covered, the last one stays.
    for (testkit::Point s : spots) {
        at = s;
        if (!next.contains({place_.x + s.x, place_.y + s.y})) break;
    }
    XTestFakeMotionEvent(d_, -1, originX_ + place_.x + at.x, originY_ + place_.y + at.y, CurrentTime);
    double start = now();
    XFlush(d_);
    if (next == place_) {  // no move, so nothing is reported
        sleepFor(0.05);
        return 0;
    }
    pollfd p{ConnectionNumber(d_), POLLIN, 0};
    for (;;) {
        // Xlib's queue is emptied before poll, which sees only the socket and would sleep over
        // events already read from it.
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type != ConfigureNotify || e.xconfigure.window != button_) continue;
            testkit::Rect r{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height};
            // From 10,20 to 50,60 the reports are 50,20 and then 50,60; with an unchanged top the
            // first is already the last.
            if (r == next) {
                place_ = next;
                return now() - start;
            }
            // Left is set first, and a setting may be reported that changed nothing.
            if (r == testkit::Rect{next.x, place_.y, next.width, next.height} || r == place_) continue;
            std::fprintf(stderr, "bench: hover #%ld of %s: \"Нет\" went to %dx%d+%d+%d, not to %dx%d+%d+%d\n",
                         hovers_, name_.c_str(), r.width, r.height, r.x, r.y, next.width, next.height, next.x,
                         next.y);
            std::exit(1);
        }
        double left = timeout - (now() - start);
        if (left <= 0) {
            std::fprintf(stderr, "bench: hover #%ld of %s: \"Нет\" did not move to %dx%d+%d+%d in %.0f s\n", hovers_,
                         name_.c_str(), next.width, next.height, next.x, next.y, timeout);
            std::exit(1);
        }
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on a zero timeout.
        poll(&p, 1, int(left * 1000) + 1);
    }
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Five values at q 0.5 give 2.5, so rank 3 and v[2]; q 0 gives rank 0, raised to 1 for the
    // smallest.
    auto rank = std::size_t(std::ceil(q * double(v.size())));
    return v[std::min(v.size(), std::max<std::size_t>(rank, 1)) - 1];
}

}  // namespace bench
