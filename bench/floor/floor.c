/* The yardstick: the least Xlib + Xft program that shows what opros shows,
 * the same borderless window, question and face, a plain rectangle for "Да"
 * and a plain window for "Нет" that jumps as opros's does. Nothing it does
 * is closed to opros. Built with FLOOR_TWO_STEP, it moves "Нет" as opros
 * does, the left first and then the top, each coordinate that changes its
 * own request; otherwise in one. */
#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>
#include <stdint.h>
#include <string.h>

static const char question[] = "Довольны ли Вы современной системой образования?";

/* opros's draws: a 32-bit Mersenne Twister from the seed 0. */
static uint32_t mt[624];
static int mti;

static void seed(void) {
    for (mti = 1; mti < 624; mti++) mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + (uint32_t)mti;
}

static int random_below(uint32_t n) { /* 0 .. n - 1; the form's size keeps n > 0 */
    if (mti == 624) {
        for (int i = 0; i < 624; i++) {
            uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % 624] & 0x7FFFFFFFu);
            mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ (y & 1 ? 0x9908B0DFu : 0);
        }
        mti = 0;
    }
    uint32_t u = mt[mti++];
    u ^= u >> 11;
    u ^= (u << 7) & 0x9D2C5680u;
    u ^= (u << 15) & 0xEFC60000u;
    u ^= u >> 18;
    return (int)(((uint64_t)u * n) >> 32);
}

int main(void) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    int s = DefaultScreen(d);
    Visual *v = DefaultVisual(d, s);
    Colormap cm = DefaultColormap(d, s);

    XRenderColor face = {0xF0F0, 0xF0F0, 0xF0F0, 0xFFFF}, ink = {0, 0, 0, 0xFFFF};
    XRenderColor fill = {0xE1E1, 0xE1E1, 0xE1E1, 0xFFFF};
    XftColor bg, fg, btn;
    XftColorAllocValue(d, v, cm, &face, &bg);
    XftColorAllocValue(d, v, cm, &ink, &fg);
    XftColorAllocValue(d, v, cm, &fill, &btn);

    XSetWindowAttributes a;
    a.background_pixel = bg.pixel;
    a.event_mask = ExposureMask;
    Window w = XCreateWindow(d, RootWindow(d, s), 353, 281, 684, 176, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel | CWEventMask, &a);
    long mwm[5] = {1L << 1, 0, 0, 0, 0}; /* decorations: none */
    Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, w, hints, hints, 32, PropModeReplace, (unsigned char *)mwm, 5);
    /* "Нет": the server fills it, and moving it is one request. */
    a.background_pixel = btn.pixel;
    a.event_mask = PointerMotionMask;
    int nx = 393, ny = 120;
    Window no = XCreateWindow(d, w, nx, ny, 75, 25, 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixel | CWEventMask, &a);
    XMapWindow(d, no);

    XftFont *f = XftFontOpen(d, s, XFT_FAMILY, XftTypeString, "Arial Narrow", XFT_PIXEL_SIZE, XftTypeDouble,
                             21.0, NULL);
    XftDraw *draw = XftDrawCreate(d, w, v, cm);
    if (!f || !draw) return 1;
    XMapWindow(d, w);
    seed();

    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; /* exposed since the last paint */
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MotionNotify) {
            int x = random_below(684 - 10 - 75) + 5, y = random_below(176 - 10 - 25) + 5;
#ifdef FLOOR_TWO_STEP
            if (x != nx) XMoveWindow(d, no, nx = x, ny);
            if (y != ny) XMoveWindow(d, no, nx, ny = y);
#else
            if (x != nx || y != ny) XMoveWindow(d, no, nx = x, ny = y);
#endif
            continue;
        }
        if (e.type != Expose) continue;
        XExposeEvent *x = &e.xexpose;
        if (x1 <= x0) {
            x0 = x->x, y0 = x->y, x1 = x->x + x->width, y1 = x->y + x->height;
        } else {
            if (x->x < x0) x0 = x->x;
            if (x->y < y0) y0 = x->y;
            if (x->x + x->width > x1) x1 = x->x + x->width;
            if (x->y + x->height > y1) y1 = x->y + x->height;
        }
        if (x->count) continue;
        /* Only what was uncovered, and only where there is something to
         * draw: text drawn over itself would darken its edges. */
        XRectangle clip = {(short)x0, (short)y0, (unsigned short)(x1 - x0), (unsigned short)(y1 - y0)};
        int text = x1 > 114 && y0 < 32 + f->height && y1 > 32;
        int yes = x0 < 217 + 75 && x1 > 217 && y0 < 120 + 25 && y1 > 120;
        x1 = x0;
        if (!text && !yes) continue;
        XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
        if (text)
            XftDrawStringUtf8(draw, &fg, f, 114, 32 + f->ascent, (const FcChar8 *)question,
                              (int)strlen(question));
        if (yes) XftDrawRect(draw, &btn, 217, 120, 75, 25);
    }
}
