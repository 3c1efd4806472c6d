// Painting: text of the graphic controls (labels) that a windowed control
// draws on itself. The buttons paint themselves.

#include "utf16.h"
#include "win32.h"

platform::Canvas::Canvas(HDC d) : dc(d) {
    // Labels have no background of their own: the form shows through.
    if (!SetBkMode(dc, TRANSPARENT)) win32::fail("cannot set the background mode");
    if (SetTextColor(dc, GetSysColor(COLOR_BTNTEXT)) == CLR_INVALID) win32::fail("cannot set the text colour");
}

platform::Canvas::~Canvas() {
    if (oldFont) SelectObject(dc, oldFont);
}

void platform::drawText(Canvas& canvas, Font* f, int x, int y, StrView text) {
    HGDIOBJ previous = SelectObject(canvas.dc, f->handle);
    if (!previous || previous == HGDI_ERROR) win32::fail("cannot select a font");
    if (!canvas.oldFont) canvas.oldFont = previous;
    win32::WideString wide(text);
    if (!TextOutW(canvas.dc, x, y, wide.c_str(), wide.size())) win32::fail("cannot draw a text");
}
