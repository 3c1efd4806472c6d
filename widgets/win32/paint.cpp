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

void platform::drawText(Canvas& canvas, Font* f, int x, int y, StrView text) {
    HGDIOBJ previous = SelectObject(canvas.dc, win32::fontAt(*f, canvas.dpi));
    if (!previous || previous == HGDI_ERROR) win32::fail("cannot select a font");
    if (!canvas.oldFont) canvas.oldFont = previous;
    win32::WideString wide(text);
    TScale scale = TScale::FromDpi(double(canvas.dpi));
    if (!TextOutW(canvas.dc, scale.ToDevice(x), scale.ToDevice(y), wide.c_str(), wide.size()))
        win32::fail("cannot draw a text");
}
