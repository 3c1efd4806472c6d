// Fonts: a TFont as a fontconfig pattern, opened with Xft.

#include <fontconfig/fontconfig.h>

#include "../core/controls.h"
#include "drw.h"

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
    // On a screen of colour cells (an 8-bit PseudoColor one, say) Render
    // blends a glyph run's whole box through the cells and paints it over in
    // a near colour: such screens get the core protocol's plain text.
    if (c.visual->c_class != TrueColor && c.visual->c_class != DirectColor) FcPatternAddBool(p, XFT_RENDER, FcFalse);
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

platform::Font::~Font() {
    if (xft && x11::conn().dpy) XftFontClose(x11::conn().dpy, xft);
}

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
        fatal(String::format("cannot open a font for \"%s\"",
                             f.Name().empty() ? kDefaultFace : x11::escaped(f.Name()).c_str()));
    auto* font = new platform::Font;
    font->xft = xft;
    return font;
}

void platform::closeFont(Font* f) { delete f; }

platform::Size platform::textExtent(Font* f, StrView text) {
    return {x11::drw::textWidth(f->xft, text), f->xft->ascent + f->xft->descent};
}

void platform::drawText(Canvas& canvas, Font* f, int x, int y, StrView text, TColor color) {
    x11::drw::text(canvas.draw, f->xft, x11::colour(color), x, y, text);
}
