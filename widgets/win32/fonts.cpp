// Fonts: a TFont as a LOGFONT in logical pixels, made at the DPI of each
// window that shows it, and the size of a text in it, in logical pixels.

#include "../core/controls.h"
#include "utf16.h"
#include "win32.h"

namespace {

// fpDefault shares the final return with a value outside the enumeration, so the result is valid
// in either case.
BYTE pitchOf(TFontPitch p) {
    switch (p) {
        case fpVariable: return VARIABLE_PITCH;
        case fpFixed: return FIXED_PITCH;
        case fpDefault: break;
    }
    return DEFAULT_PITCH;
}

BYTE qualityOf(TFontQuality q) {
    switch (q) {
        case fqDraft: return DRAFT_QUALITY;
        case fqProof: return PROOF_QUALITY;
        case fqNonAntialiased: return NONANTIALIASED_QUALITY;
        case fqAntialiased: return ANTIALIASED_QUALITY;
        case fqClearType: return CLEARTYPE_QUALITY;
        case fqClearTypeNatural: return CLEARTYPE_NATURAL_QUALITY;
        case fqDefault: break;
    }
    return DEFAULT_QUALITY;
}

// The system's message font, with what the TFont asks for on top: all of
// it when it names a face, the rest of what it sets otherwise.
LOGFONTW logFontOf(const TFont& f) {
    LOGFONTW base = win32::logicalMessageFont();
    // base is kept apart because a named face clears lf below and still needs the system's height.
    LOGFONTW lf = base;
    if (!f.Name().empty()) {
        win32::WideString face(f.Name());
        // Counted in UTF-16 units; LF_FACESIZE includes the terminator, so 31 units fit and 32 do
        // not.
        if (face.size() >= LF_FACESIZE)
            platform::fatal(String::format("the font name \"%s\" is longer than the %d characters Windows allows",
                                           f.Name().c_str(), LF_FACESIZE - 1));
        // Drops the message font's weight, slant, width and family, so that none of them leaks
        // into a face chosen by name.
        lf = LOGFONTW{};
        lf.lfHeight = base.lfHeight;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = f.CharSet();
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        // Runs through size() to copy the terminator too; the length check above keeps i within
        // lfFaceName.
        for (int i = 0; i <= face.size(); ++i) lf.lfFaceName[i] = face.c_str()[i];
    } else if (f.CharSet() != DEFAULT_CHARSET) {
        lf.lfCharSet = f.CharSet();
    }
    // Zero means not set. The sign is kept: to GDI a negative height is that of the characters, a
    // positive one that of the whole cell.
    if (f.Height() != 0) lf.lfHeight = f.Height();
    if (f.Pitch() != fpDefault || !f.Name().empty())
        lf.lfPitchAndFamily = BYTE((lf.lfPitchAndFamily & 0xF0) | pitchOf(f.Pitch()));
    if (f.Quality() != fqDefault || !f.Name().empty()) lf.lfQuality = qualityOf(f.Quality());
    return lf;
}

// The screen's DC with a font selected, for measuring.
class Measure {
public:
    // The font stays the caller's and must outlive this object.
    explicit Measure(HFONT font) {
        dc_ = GetDC(nullptr);
        if (!dc_) win32::fail("cannot get the screen's device context");
        old_ = SelectObject(dc_, font);
        if (!old_ || old_ == HGDI_ERROR) win32::fail("cannot select a font");
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    ~Measure() {
        // The old font goes back first: GDI does not delete a font still selected into a DC.
        SelectObject(dc_, old_);
        ReleaseDC(nullptr, dc_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

HFONT make(const LOGFONTW& lf) {
    HFONT handle = CreateFontIndirectW(&lf);
    if (!handle) {
        String face = win32::narrow(lf.lfFaceName, lstrlenW(lf.lfFaceName));
        win32::fail(String::format("cannot create a font for \"%s\" of %ld pixels", face.c_str(),
                                   static_cast<long>(lf.lfHeight)));
    }
    return handle;
}

}  // namespace

// The caller owns the result and ends it with closeFont.
platform::Font* platform::openFont(const TFont& f) {
    LOGFONTW lf = logFontOf(f);
    HFONT handle = make(lf);
    TEXTMETRICW tm;
    {
        Measure m(handle);
        if (!GetTextMetricsW(m.dc(), &tm)) win32::fail("cannot read the metrics of a font");
    }
    auto* font = new Font;
    font->logical = lf;
    font->handle = handle;
    font->height = int(tm.tmHeight);
    return font;
}

// Made on first use at each DPI and kept in the font's list; the handle stays the font's, good
// until closeFont.
HFONT win32::fontAt(platform::Font& f, UINT dpi) {
    if (dpi == USER_DEFAULT_SCREEN_DPI) return f.handle;
    for (platform::Font::AtDpi* a = f.others; a; a = a->next)
        if (a->dpi == dpi) return a->handle;
    // Heights and widths in pixels, as the core's sizes are.
    TScale scale = TScale::FromDpi(double(dpi));
    LOGFONTW lf = f.logical;
    // At 192 dpi, twice the logical 96, a height of -12 becomes -24. A width of 0 stays 0, which
    // lets GDI choose it.
    lf.lfHeight = LONG(scale.ToDevice(int(lf.lfHeight)));
    lf.lfWidth = LONG(scale.ToDevice(int(lf.lfWidth)));
    f.others = new platform::Font::AtDpi{dpi, make(lf), f.others};
    return f.others->handle;
}

// Every handle that fontAt gave out for this font ends here too.
void platform::closeFont(Font* f) {
    while (Font::AtDpi* a = f->others) {
        f->others = a->next;
        if (!DeleteObject(a->handle)) win32::fail("cannot free a font");
        delete a;
    }
    if (!DeleteObject(f->handle)) win32::fail("cannot free a font");
    delete f;
}

// Measured with the 96 dpi handle, so the width is already logical. The height is the font's own,
// so an empty text is still one line high.
platform::Size platform::textExtent(Font* f, StrView text) {
    win32::WideString wide(text);
    SIZE size = {0, 0};
    Measure m(f->handle);
    if (!GetTextExtentPoint32W(m.dc(), wide.c_str(), wide.size(), &size)) win32::fail("cannot measure a text");
    return {int(size.cx), f->height};
}
