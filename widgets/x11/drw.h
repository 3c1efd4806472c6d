#pragma once
// The thin drawing layer: rectangles and text in the theme's colours, over
// Xft.

#include "x11.h"

namespace x11::drw {

void fill(XftDraw* d, Colour c, int x, int y, int w, int h);
// A rectangle's outline, `thickness` pixels wide, inside x, y, w, h.
void outline(XftDraw* d, Colour c, int x, int y, int w, int h, int thickness);
// A one-pixel dotted outline, the usual focus mark.
void dotted(::Window win, Colour c, int x, int y, int w, int h);

int textWidth(XftFont* f, StrView s);
// Text with the top of its line at y.
void text(XftDraw* d, XftFont* f, Colour c, int x, int y, StrView s);

}  // namespace x11::drw
