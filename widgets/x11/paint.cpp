// Painting, once the event queue is drained: a form's graphic controls in
// the areas exposed or invalidated since, and the controls whose look
// changed. What comes and goes between two drains costs nothing.

#include <time.h>

#include "../upcalls.h"
#include "drw.h"
#include "x11.h"

using namespace x11;

void Damage::add(const XRectangle& r, bool cleared) {
    if (r.width == 0 || r.height == 0) return;
    if (!cleared) uncleared_ = true;
    if (count_ < kMax) {
        rects_[count_++] = r;
        return;
    }
    TRect b = bounds();
    int x1 = b.Right > r.x + r.width ? b.Right : r.x + r.width;
    int y1 = b.Bottom > r.y + r.height ? b.Bottom : r.y + r.height;
    int x0 = b.Left < r.x ? b.Left : r.x;
    int y0 = b.Top < r.y ? b.Top : r.y;
    rects_[0] = {short(x0), short(y0), static_cast<unsigned short>(x1 - x0), static_cast<unsigned short>(y1 - y0)};
    count_ = 1;
    uncleared_ = true;  // parts of the box were never cleared by the server
}

TRect Damage::bounds() const {
    if (count_ == 0) return {};
    TRect b{rects_[0].x, rects_[0].y, rects_[0].x + rects_[0].width, rects_[0].y + rects_[0].height};
    for (int i = 1; i < count_; ++i) {
        const XRectangle& r = rects_[i];
        if (r.x < b.Left) b.Left = r.x;
        if (r.y < b.Top) b.Top = r.y;
        if (r.x + r.width > b.Right) b.Right = r.x + r.width;
        if (r.y + r.height > b.Bottom) b.Bottom = r.y + r.height;
    }
    return b;
}

namespace {

bool paintsSomething(const TWinControl& form, const Damage& damage) {
    for (int i = 0; i < damage.count(); ++i) {
        const XRectangle& r = damage.rects()[i];
        TRect rect{r.x, r.y, r.x + r.width, r.y + r.height};
        for (TControl* c = form.FirstChild(); c; c = c->NextSibling())
            if (!As<TWinControl>(c) && toDevice(c->BoundsRect()).Intersects(rect)) return true;
    }
    return false;
}

void paintForm(platform::Window& w) {
    Connection& c = conn();
    Damage& damage = w.damage;
    if (damage.empty()) return;
    // Text drawn twice over itself darkens its edges: what the server has
    // not cleared is cleared first, and the text is drawn within the
    // damaged areas alone.
    if (damage.uncleared())
        for (int i = 0; i < damage.count(); ++i) {
            const XRectangle& r = damage.rects()[i];
            XClearArea(c.dpy, w.xid, r.x, r.y, r.width, r.height, False);
        }
    if (paintsSomething(*w.control, damage)) {
        XftDrawSetClipRectangles(w.surface.get(), 0, 0, damage.rects(), damage.count());
        platform::Canvas canvas{w.surface.get(), w.xid, damage.rects(), damage.count()};
        upcall::paint(*w.control, canvas, coverToLogical(damage.bounds()));
    }
    damage.reset();
}

// How long a changed look must hold before it is painted: less than a
// frame of the screen.
constexpr long kLookSettles = 8;

// On its pixmap, from the background up where it holds no paint of it;
// shown by the server from there. The protocol leaves it open whether the
// server copies a background pixmap, so it is set again after each paint.
void paintControl(platform::Window& w) {
    Connection& c = conn();
    const TWinControl& control = *w.control;
    int width = toDevice(control.Width()), height = toDevice(control.Height());
    if (!w.surface.fits(width, height)) w.surface.createPixmap(w.xid, width, height);
    if (w.lost) drw::fill(w.surface.get(), colour(control.BackgroundColor()), 0, 0, width, height);
    w.lost = false;
    platform::Canvas canvas{w.surface.get(), w.surface.pixmap(), nullptr, 0};
    upcall::paint(*w.control, canvas, {0, 0, control.Width(), control.Height()});
    XSetWindowBackgroundPixmap(c.dpy, w.xid, w.surface.pixmap());
    XClearWindow(c.dpy, w.xid);
}

}  // namespace

long x11::nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int x11::paintDirty() {
    Connection& c = conn();
    // The forms first; a form's first paint out at once, as its controls'
    // first paint opens their font, which the question need not wait for.
    // Nothing shows before a window's first exposure.
    bool first = false;
    for (platform::Window* w = c.windows; w; w = w->next) {
        if (!w->form || !w->dirty || !w->exposed) continue;
        w->dirty = false;
        paintForm(*w);
        if (!w->painted) {
            // Its controls were mapped with it, and show now: each is
            // painted once, right after it.
            w->painted = first = true;
            for (platform::Window* k = c.windows; k; k = k->next)
                if (formWindow(k) == w && k != w) k->dirty = true;
        }
    }
    if (first) XFlush(c.dpy);
    int due = -1;
    for (platform::Window* w = c.windows; w; w = w->next) {
        if (w->form || !w->dirty) continue;
        platform::Window* form = formWindow(w);
        if (!form || !form->painted) continue;
        if (!w->lost && upcall::looksAsPainted(*w->control)) {
            w->dirty = false;
            continue;
        }
        long wait = w->lost ? 0 : w->invalidatedAt + kLookSettles - nowMs();
        if (wait > 0) {
            if (due < 0 || wait < due) due = int(wait);
            continue;
        }
        w->dirty = false;
        paintControl(*w);
    }
    return due;
}
