/*
 * Draws filled rectangles, frames and text in device pixels. Solid shapes and text go through Xft;
 * dotted frames are plain Xlib requests on the connection's one graphics context, which therefore
 * needs its own colour, dashes and clip each time. The platform functions at the end turn logical
 * rectangles into device pixels and look up the colour first.
 */
#include "drw.h"

namespace x11::drw {

void fill(XftDraw* d, const XftColor& c, int x, int y, int w, int h) {
    if (w > 0 && h > 0) XftDrawRect(d, &c, x, y, unsigned(w), unsigned(h));
}

// The sides run only between the top and bottom bars: with h = 6 and t = 1 they are 4 high. At h
// <= 2 * t nothing is left for them and fill skips them.
void outline(XftDraw* d, const XftColor& c, int x, int y, int w, int h, int t) {
    fill(d, c, x, y, w, t);
    fill(d, c, x, y + h - t, w, t);
    fill(d, c, x, y + t, t, h - 2 * t);
    fill(d, c, x + w - t, y + t, t, h - 2 * t);
}

void dotted(const platform::Canvas& canvas, const XftColor& c, int x, int y, int w, int h, int t) {
    Connection& cn = conn();
    // X refuses a dash of length 0, and w - t and h - t must stay positive to be passed as
    // unsigned.
    if (t < 1 || w <= t || h <= t) return;
    const char dash[] = {char(t), char(t)};
    XSetForeground(cn.dpy, cn.gc, c.pixel);
    // Width 0 is X's one-pixel line, drawn by the server's fastest path.
    XSetLineAttributes(cn.dpy, cn.gc, t == 1 ? 0 : unsigned(t), LineOnOffDash, CapButt, JoinMiter);
    XSetDashes(cn.dpy, cn.gc, 0, dash, 2);
    if (canvas.clip) XSetClipRectangles(cn.dpy, cn.gc, 0, 0, const_cast<XRectangle*>(canvas.clip), canvas.clipCount,
                                        Unsorted);
    // A wide line is centred on its path: the path runs half a width in.
    XDrawRectangle(cn.dpy, canvas.xid, cn.gc, x + t / 2, y + t / 2, unsigned(w - t), unsigned(h - t));
    // The context is shared, so a clip left on it would cut off later drawing elsewhere.
    if (canvas.clip) XSetClipMask(cn.dpy, cn.gc, None);
}

// The advance, not the width of the ink, so trailing spaces count.
int textWidth(XftFont* f, StrView s) {
    if (s.empty()) return 0;
    XGlyphInfo g;
    XftTextExtentsUtf8(conn().dpy, f, reinterpret_cast<const FcChar8*>(s.data()), int(s.size()), &g);
    return g.xOff;
}

// y is the top of the line, while Xft wants the baseline: y = 20 with an ascent of 12 draws at 32.
void text(XftDraw* d, XftFont* f, const XftColor& c, int x, int y, StrView s) {
    if (s.empty()) return;
    XftDrawStringUtf8(d, &c, f, x, y + f->ascent, reinterpret_cast<const FcChar8*>(s.data()), int(s.size()));
}

}  // namespace x11::drw

void platform::fillRect(Canvas& canvas, const TRect& logical, TColor color) {
    TRect r = x11::toDevice(logical);
    x11::drw::fill(canvas.draw, x11::colour(color), r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void platform::frameRect(Canvas& canvas, const TRect& logical, int logicalWidth, TColor color, TLineStyle style) {
    // The reference points into the colour table, which can move when a new colour is added, so
    // use it before looking up another.
    const XftColor& c = x11::colour(color);
    TRect r = x11::toDevice(logical);
    int width = x11::lineToDevice(logicalWidth);
    int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (style == TLineStyle::Dotted) x11::drw::dotted(canvas, c, r.Left, r.Top, w, h, width);
    else x11::drw::outline(canvas.draw, c, r.Left, r.Top, w, h, width);
}
