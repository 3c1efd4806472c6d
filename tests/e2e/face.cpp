/*
 * Measures text by opening a face through Xft, reading the face's own metrics and the text's
 * extents, and closing it again, so a Face holds plain values that need no display.
 */
#include "face.h"

#include <X11/Xft/Xft.h>

#include "layout.h"

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Face& f) {
    return out << f.family << " (" << f.file << "): " << f.advance << " x " << f.height << ", ink at " << f.ink;
}

std::optional<Face> measure(Display* dpy, const std::string& family, double pixels, const std::string& text) {
    XftFont* font = XftFontOpen(dpy, DefaultScreen(dpy), XFT_FAMILY, XftTypeString, family.c_str(), XFT_PIXEL_SIZE,
                                XftTypeDouble, pixels, XFT_SPACING, XftTypeInteger, XFT_PROPORTIONAL, nullptr);
    if (!font) return std::nullopt;
    Face face;
    FcChar8* s = nullptr;
    // The string belongs to the font's pattern, so it is copied into the Face before XftFontClose.
    if (FcPatternGetString(font->pattern, FC_FAMILY, 0, &s) == FcResultMatch) face.family = reinterpret_cast<char*>(s);
    if (FcPatternGetString(font->pattern, FC_FILE, 0, &s) == FcResultMatch) face.file = reinterpret_cast<char*>(s);
    XGlyphInfo g;
    XftTextExtentsUtf8(dpy, font, reinterpret_cast<const FcChar8*>(text.data()), int(text.size()), &g);
    face.advance = g.xOff;
    face.height = font->ascent + font->descent;
    // XGlyphInfo counts from the ink's corner to the origin on the baseline, hence the signs: with
    // ascent 12 and g.y 9 the ink starts 3 below the box's top.
    face.ink = {-g.x, font->ascent - g.y, g.width, g.height};
    XftFontClose(dpy, font);
    return face;
}

const std::optional<Face>& questionFace(const XClient& x) {
    // A failed measurement is kept too; later calls ignore x.
    static const std::optional<Face> face =
        measure(x.display(), testkit::kQuestionFamily, testkit::kQuestionPixels, testkit::kQuestion);
    return face;
}

testkit::Rect labelBox(const Face& face) {
    return {testkit::kLabelPlace.x, testkit::kLabelPlace.y, face.advance, face.height};
}

}  // namespace e2e
