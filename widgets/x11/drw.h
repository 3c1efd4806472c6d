#pragma once
// The thin drawing layer over Xft and the core protocol: what the drawing
// primitives of platform.h come down to, in pixels of the window.

#include "x11.h"

namespace x11::drw {

void fill(XftDraw* d, const XftColor& c, int x, int y, int w, int h);
// A rectangle's outline, `thickness` pixels wide, inside x, y, w, h.
void outline(XftDraw* d, const XftColor& c, int x, int y, int w, int h, int thickness);
// The same, dotted: every other run of `thickness` pixels, with the GC.
void dotted(const platform::Canvas& canvas, const XftColor& c, int x, int y, int w, int h, int thickness);

int textWidth(XftFont* f, StrView s);
// Text with the top of its line at y.
void text(XftDraw* d, XftFont* f, const XftColor& c, int x, int y, StrView s);

}  // namespace x11::drw
