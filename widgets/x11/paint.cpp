// Painting, once the event queue is drained: a form's graphic controls in
// the areas exposed or invalidated since, and the buttons whose look
// changed. What comes and goes between two drains costs nothing.

#include <time.h>

#include "../core/stdctrls.h"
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
            if (!As<TWinControl>(c) && c->BoundsRect().Intersects(rect)) return true;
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
        platform::Canvas canvas{w.surface.get()};
        upcall::paint(*w.control, canvas, damage.bounds());
    }
    damage.reset();
}

// How long a changed look must hold before it is painted: less than a
// frame of the screen.
constexpr long kLookSettles = 8;

ButtonLook lookOf(const TButton& b) { return {b.Hot(), b.Down(), b.Focused()}; }

void paintButton(platform::Window& w, ButtonLook look) {
    auto& b = static_cast<TButton&>(*w.control);
    w.look = look;
    w.drawn = true;

    XftDraw* d = w.surface.get();
    int width = b.Width(), height = b.Height();
    drw::fill(d, look.down ? PressedFill : look.hot ? HoverFill : ButtonFill, 0, 0, width, height);
    Colour border = look.down ? PressedBorder : look.hot ? HoverBorder : look.focused ? Focus : ButtonBorder;
    drw::outline(d, border, 0, 0, width, height, look.focused ? 2 : 1);
    if (look.focused) drw::dotted(w.xid, Text, 3, 3, width - 6, height - 6);

    XftFont* f = b.DrawingFont().Handle()->xft;
    int tw = drw::textWidth(f, b.Caption());
    drw::text(d, f, Text, (width - tw) / 2, (height - (f->ascent + f->descent)) / 2, b.Caption());
}

}  // namespace

long x11::nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int x11::paintDirty() {
    Connection& c = conn();
    // The forms first, and out at once: the buttons' first paint opens
    // their font, which the question need not wait for.
    bool painted = false;
    for (platform::Window* w = c.windows; w; w = w->next) {
        if (!w->isForm || !w->dirty) continue;
        w->dirty = false;
        paintForm(*w);
        painted = true;
    }
    if (painted) {
        XFlush(c.dpy);
        c.formPainted = true;
    }
    int due = -1;
    for (platform::Window* w = c.windows; w; w = w->next) {
        if (w->isForm || !w->dirty) continue;
        ButtonLook look = lookOf(static_cast<TButton&>(*w->control));
        if (w->drawn && look == w->look) {
            w->dirty = false;
            continue;
        }
        long wait = w->drawn ? w->lookChanged + kLookSettles - nowMs() : 0;
        if (wait > 0) {
            if (due < 0 || wait < due) due = int(wait);
            continue;
        }
        w->dirty = false;
        paintButton(*w, look);
    }
    return due;
}
