#pragma once
// The thin drawing layer: colours, fonts, rectangles and text, over Xft.

#include "x11.h"

class TFont;

struct platform::Font {
    XftFont* xft = nullptr;
};

namespace x11::drw {

enum Colour {
    Text,
    Face,  // the form's background
    ButtonFill,
    ButtonBorder,
    HoverFill,
    HoverBorder,
    PressedFill,
    PressedBorder,
    Focus,
    ColourCount
};

bool init(String& error);
void done();

const XftColor& colour(Colour c);

void fill(XftDraw* d, Colour c, int x, int y, int w, int h);
// A rectangle's outline, `thickness` pixels wide, inside x, y, w, h.
void outline(XftDraw* d, Colour c, int x, int y, int w, int h, int thickness);
// A one-pixel dotted outline, the usual focus mark.
void dotted(::Window win, Colour c, int x, int y, int w, int h);

XftFont* font(const TFont& f);
int textWidth(XftFont* f, StrView s);
void text(XftDraw* d, XftFont* f, Colour c, int x, int baseline, StrView s);

}  // namespace x11::drw
