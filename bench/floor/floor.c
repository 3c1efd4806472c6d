/* The yardstick: the least Xlib + Xft program that shows what opros shows,
 * the same borderless window, question and face, with plain rectangles for
 * the buttons. Nothing it does is closed to opros. */
#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>
#include <string.h>

static const char question[] = "Довольны ли Вы современной системой образования?";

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

    XftFont *f = XftFontOpen(d, s, XFT_FAMILY, XftTypeString, "Arial Narrow", XFT_PIXEL_SIZE, XftTypeDouble,
                             21.0, NULL);
    XftDraw *draw = XftDrawCreate(d, w, v, cm);
    if (!f || !draw) return 1;
    XMapWindow(d, w);

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != Expose || e.xexpose.count) continue;
        XftDrawStringUtf8(draw, &fg, f, 114, 32 + f->ascent, (const FcChar8 *)question, (int)strlen(question));
        XftDrawRect(draw, &btn, 217, 120, 75, 25);
        XftDrawRect(draw, &btn, 393, 120, 75, 25);
    }
}
