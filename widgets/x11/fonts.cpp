// Fonts: a TFont as a fontconfig pattern, opened with Xft.

#include <fontconfig/fontconfig.h>

#include "../core/controls.h"
#include "drw.h"

namespace {

// The default UI font: 9 points at 96 dots per inch.
constexpr const char* kDefaultFace = "Liberation Sans";
constexpr double kDefaultPixels = 12;

XftFont* openMatch(const platform::Font& f, double pixels) {
    x11::Connection& c = x11::conn();
    FcPattern* p = FcPatternCreate();
    if (!p) return nullptr;
    if (f.name.empty()) {
        // The default UI face: a compact one first (a large face costs
        // start-up time and memory for glyphs a button never shows), any
        // sans-serif where it is missing.
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(kDefaultFace));
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    } else {
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.name.c_str()));
    }
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels);
    // The dpi of the scale, whatever the resources say: fontconfig's rules
    // go by points, and a face then looks the same live as at start-up.
    FcPatternAddDouble(p, FC_DPI, 96 * x11::conn().scale.Factor());
    if (f.pitch == fpFixed) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    if (f.pitch == fpVariable) FcPatternAddInteger(p, FC_SPACING, FC_PROPORTIONAL);
    // Draft, proof and default leave the rendering to the user's settings.
    if (f.quality == fqNonAntialiased) FcPatternAddBool(p, FC_ANTIALIAS, FcFalse);
    if (f.quality == fqAntialiased || f.quality == fqClearType || f.quality == fqClearTypeNatural)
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

// The font as asked for, at the connection's scale: heights are logical
// pixels.
void open(platform::Font& f) {
    int h = f.height;
    double pixels = (h < 0 ? -h : h > 0 ? h : kDefaultPixels) * x11::conn().scale.Factor();
    XftFont* xft = openMatch(f, pixels);
    // A positive height is the whole cell: scale the character height to fit.
    int cell = x11::toDevice(h);
    if (xft && h > 0 && xft->ascent + xft->descent != cell && xft->ascent + xft->descent > 0) {
        double scaled = pixels * cell / (xft->ascent + xft->descent);
        XftFontClose(x11::conn().dpy, xft);
        xft = openMatch(f, scaled);
    }
    if (!xft)
        platform::fatal(String::format("cannot open a font for \"%s\"",
                                       f.name.empty() ? kDefaultFace : x11::escaped(f.name).c_str()));
    f.xft = xft;
}

}  // namespace

platform::Font::~Font() {
    x11::Connection& c = x11::conn();
    for (Font** link = &c.fonts; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    if (xft && c.dpy) XftFontClose(c.dpy, xft);
}

platform::Font* platform::openFont(const TFont& f) {
    auto* font = new platform::Font;
    font->name = f.Name();
    font->height = f.Height();
    font->pitch = f.Pitch();
    font->quality = f.Quality();
    open(*font);
    x11::Connection& c = x11::conn();
    font->next = c.fonts;
    c.fonts = font;
    return font;
}

void x11::reopenFonts() {
    for (platform::Font* f = conn().fonts; f; f = f->next) {
        XftFontClose(conn().dpy, f->xft);
        open(*f);
    }
}

void platform::closeFont(Font* f) { delete f; }

platform::Size platform::textExtent(Font* f, StrView text) {
    return {x11::toLogical(x11::drw::textWidth(f->xft, text)), x11::toLogical(f->xft->ascent + f->xft->descent)};
}

void platform::drawText(Canvas& canvas, Font* f, int x, int y, StrView text, TColor color) {
    x11::drw::text(canvas.draw, f->xft, x11::colour(color), x11::toDevice(x), x11::toDevice(y), text);
}
