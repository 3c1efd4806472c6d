#include "drw.h"

#include <fontconfig/fontconfig.h>

#include "../core/controls.h"
#include "../core/memory.h"

namespace x11::drw {

namespace {

// A light theme in the manner of current desktops.
const unsigned short kPalette[ColourCount][3] = {
    {0x00, 0x00, 0x00},  // Text
    {0xF0, 0xF0, 0xF0},  // Face
    {0xE1, 0xE1, 0xE1},  // ButtonFill
    {0xAD, 0xAD, 0xAD},  // ButtonBorder
    {0xE5, 0xF1, 0xFB},  // HoverFill
    {0x00, 0x78, 0xD7},  // HoverBorder
    {0xCC, 0xE4, 0xF7},  // PressedFill
    {0x00, 0x54, 0x99},  // PressedBorder
    {0x00, 0x78, 0xD7},  // Focus
};

XftColor colours[ColourCount];
int allocated = 0;

}  // namespace

bool init(String& error) {
    Connection& c = conn();
    for (allocated = 0; allocated < ColourCount; ++allocated) {
        XRenderColor rc;
        rc.red = static_cast<unsigned short>(kPalette[allocated][0] * 0x101);
        rc.green = static_cast<unsigned short>(kPalette[allocated][1] * 0x101);
        rc.blue = static_cast<unsigned short>(kPalette[allocated][2] * 0x101);
        rc.alpha = 0xFFFF;
        if (!XftColorAllocValue(c.dpy, c.visual, c.colormap, &rc, &colours[allocated])) {
            error = "cannot allocate the colours of the theme";
            return false;
        }
    }
    return true;
}

void done() {
    Connection& c = conn();
    while (allocated > 0) XftColorFree(c.dpy, c.visual, c.colormap, &colours[--allocated]);
}

const XftColor& colour(Colour c) { return colours[c]; }

void fill(XftDraw* d, Colour c, int x, int y, int w, int h) {
    if (w > 0 && h > 0) XftDrawRect(d, &colours[c], x, y, unsigned(w), unsigned(h));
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
    XSetForeground(cn.dpy, cn.gc, colours[c].pixel);
    XSetLineAttributes(cn.dpy, cn.gc, 0, LineOnOffDash, CapButt, JoinMiter);
    XSetDashes(cn.dpy, cn.gc, 0, dash, 2);
    if (w > 1 && h > 1) XDrawRectangle(cn.dpy, win, cn.gc, x, y, unsigned(w - 1), unsigned(h - 1));
}

XftFont* font(const TFont& f) { return f.Handle()->xft; }

int textWidth(XftFont* f, StrView s) {
    if (s.empty()) return 0;
    XGlyphInfo g;
    XftTextExtentsUtf8(conn().dpy, f, reinterpret_cast<const FcChar8*>(s.data()), int(s.size()), &g);
    return g.xOff;
}

void text(XftDraw* d, XftFont* f, Colour c, int x, int baseline, StrView s) {
    if (s.empty()) return;
    XftDrawStringUtf8(d, &colours[c], f, x, baseline, reinterpret_cast<const FcChar8*>(s.data()),
                      int(s.size()));
}

}  // namespace x11::drw

// ---- fonts of the seam

namespace {

// The default UI font: 9 points at 96 dots per inch.
constexpr const char* kDefaultFace = "Liberation Sans";
constexpr double kDefaultPixels = 12;

XftFont* openMatch(const TFont& f, double pixels) {
    x11::Connection& c = x11::conn();
    FcPattern* p = FcPatternCreate();
    if (!p) return nullptr;
    if (f.Name().empty()) {
        // The default UI face: a compact one first (a large face costs
        // start-up time and memory for glyphs a button never shows), any
        // sans-serif where it is missing.
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFace));
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    } else {
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.Name().c_str()));
    }
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels);
    if (f.Pitch() == fpFixed) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    if (f.Pitch() == fpVariable) FcPatternAddInteger(p, FC_SPACING, FC_PROPORTIONAL);
    // Draft, proof and default leave the rendering to the user's settings.
    if (f.Quality() == fqNonAntialiased) FcPatternAddBool(p, FC_ANTIALIAS, FcFalse);
    if (f.Quality() == fqAntialiased || f.Quality() == fqClearType || f.Quality() == fqClearTypeNatural)
        FcPatternAddBool(p, FC_ANTIALIAS, FcTrue);
    // CharSet is not asked for: text here is Unicode, and fontconfig picks a
    // face that covers it.
    FcResult result;
    FcPattern* match = XftFontMatch(c.dpy, c.screen, p, &result);
    FcPatternDestroy(p);
    if (!match) return nullptr;
    XftFont* xft = XftFontOpenPattern(c.dpy, match);  // takes the pattern
    if (!xft) FcPatternDestroy(match);
    return xft;
}

}  // namespace

platform::Font* platform::openFont(const TFont& f) {
    int h = f.Height();
    double pixels = h < 0 ? -h : h > 0 ? h : kDefaultPixels;
    XftFont* xft = openMatch(f, pixels);
    // A positive height is the whole cell: scale the character height to fit.
    if (xft && h > 0 && xft->ascent + xft->descent != h && xft->ascent + xft->descent > 0) {
        double scaled = pixels * h / (xft->ascent + xft->descent);
        XftFontClose(x11::conn().dpy, xft);
        xft = openMatch(f, scaled);
    }
    if (!xft)
        fatal(String::format("cannot open a font for \"%s\"", f.Name().empty() ? kDefaultFace : f.Name().c_str()));
    auto* font = new platform::Font;
    font->xft = xft;
    return font;
}

void platform::closeFont(Font* f) {
    if (x11::conn().dpy) XftFontClose(x11::conn().dpy, f->xft);
    delete f;
}

platform::Size platform::textExtent(Font* f, StrView text) {
    return {x11::drw::textWidth(f->xft, text), f->xft->ascent + f->xft->descent};
}
