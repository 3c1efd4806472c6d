#include "drw.h"

namespace x11::drw {

void fill(XftDraw* d, Colour c, int x, int y, int w, int h) {
    if (w > 0 && h > 0) XftDrawRect(d, &conn().palette[c], x, y, unsigned(w), unsigned(h));
}

void outline(XftDraw* d, Colour c, int x, int y, int w, int h, int t) {
    fill(d, c, x, y, w, t);
    fill(d, c, x, y + h - t, w, t);
    fill(d, c, x, y + t, t, h - 2 * t);
    fill(d, c, x + w - t, y + t, t, h - 2 * t);
}

void dotted(::Window win, Colour c, int x, int y, int w, int h) {
    Connection& cn = conn();
    static const char dash[] = {1, 1};
    XSetForeground(cn.dpy, cn.gc, cn.palette[c].pixel);
    XSetLineAttributes(cn.dpy, cn.gc, 0, LineOnOffDash, CapButt, JoinMiter);
    XSetDashes(cn.dpy, cn.gc, 0, dash, 2);
    if (w > 1 && h > 1) XDrawRectangle(cn.dpy, win, cn.gc, x, y, unsigned(w - 1), unsigned(h - 1));
}

int textWidth(XftFont* f, StrView s) {
    if (s.empty()) return 0;
    XGlyphInfo g;
    XftTextExtentsUtf8(conn().dpy, f, reinterpret_cast<const FcChar8*>(s.data()), int(s.size()), &g);
    return g.xOff;
}

void text(XftDraw* d, XftFont* f, Colour c, int x, int y, StrView s) {
    if (s.empty()) return;
    XftDrawStringUtf8(d, &conn().palette[c], f, x, y + f->ascent, reinterpret_cast<const FcChar8*>(s.data()),
                      int(s.size()));
}

}  // namespace x11::drw
