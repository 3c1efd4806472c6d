// Painting: text of the graphic controls (labels) that a windowed control
// draws on itself, at the window's DPI. The buttons paint themselves.

#include "utf16.h"
#include "win32.h"

platform::Canvas::Canvas(HDC d, UINT at) : dc(d), dpi(at) {
    // Labels have no background of their own: the form shows through.
    if (!SetBkMode(dc, TRANSPARENT)) win32::fail("cannot set the background mode");
    // Read at each paint: it follows the system's colours.
    if (SetTextColor(dc, GetSysColor(COLOR_BTNTEXT)) == CLR_INVALID) win32::fail("cannot set the text colour");
}

platform::Canvas::~Canvas() {
    if (oldFont) SelectObject(dc, oldFont);
}

namespace {

COLORREF colorRef(TColor c) { return RGB(c.Red(), c.Green(), c.Blue()); }

void fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
    RECT r = {left, top, right, bottom};
    if (r.right > r.left && r.bottom > r.top && !FillRect(dc, &r, brush)) win32::fail("cannot fill a rectangle");
}

}  // namespace

void platform::fillRect(Canvas& canvas, const TRect& logical, TColor color) {
    TRect r = TScale::FromDpi(double(canvas.dpi)).ToDevice(logical);
    HBRUSH brush = CreateSolidBrush(colorRef(color));
    if (!brush) win32::fail("cannot make a brush");
    fill(canvas.dc, r.Left, r.Top, r.Right, r.Bottom, brush);
    DeleteObject(brush);
}

void platform::frameRect(Canvas& canvas, const TRect& logical, int logicalWidth, TColor color, TLineStyle style) {
    TScale scale = TScale::FromDpi(double(canvas.dpi));
    TRect r = scale.ToDevice(logical);
    int width = scale.LineToDevice(logicalWidth);
    HDC dc = canvas.dc;
    if (style == TLineStyle::Solid) {
        HBRUSH brush = CreateSolidBrush(colorRef(color));
        if (!brush) win32::fail("cannot make a brush");
        fill(dc, r.Left, r.Top, r.Right, r.Top + width, brush);
        fill(dc, r.Left, r.Bottom - width, r.Right, r.Bottom, brush);
        fill(dc, r.Left, r.Top + width, r.Left + width, r.Bottom - width, brush);
        fill(dc, r.Right - width, r.Top + width, r.Right, r.Bottom - width, brush);
        DeleteObject(brush);
        return;
    }
    // Dotted: every other pixel, in rings `width` deep.
    COLORREF c = colorRef(color);
    for (int i = 0; i < width; ++i) {
        int left = r.Left + i, top = r.Top + i, right = r.Right - 1 - i, bottom = r.Bottom - 1 - i;
        for (int x = left; x <= right; x += 2) {
            SetPixel(dc, x, top, c);
            SetPixel(dc, x, bottom, c);
        }
        for (int y = top; y <= bottom; y += 2) {
            SetPixel(dc, left, y, c);
            SetPixel(dc, right, y, c);
        }
    }
}

// Native controls follow the system's colours, and the text beside them
// too: the colour the core asks for gives way to the system's text colour.
void platform::drawText(Canvas& canvas, Font* f, int x, int y, StrView text, TColor /*color*/) {
    HGDIOBJ previous = SelectObject(canvas.dc, win32::fontAt(*f, canvas.dpi));
    if (!previous || previous == HGDI_ERROR) win32::fail("cannot select a font");
    if (!canvas.oldFont) canvas.oldFont = previous;
    win32::WideString wide(text);
    TScale scale = TScale::FromDpi(double(canvas.dpi));
    if (!TextOutW(canvas.dc, scale.ToDevice(x), scale.ToDevice(y), wide.c_str(), wide.size()))
        win32::fail("cannot draw a text");
}
