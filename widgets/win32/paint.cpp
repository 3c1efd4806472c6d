// Painting: the graphic controls (labels) that a windowed control draws on
// itself. The buttons paint themselves.

#include "../core/stdctrls.h"
#include "utf16.h"
#include "win32.h"

void win32::paintGraphicChildren(HDC dc, const RECT& dirty, const TWinControl& parent) {
    // Labels have no background of their own: the form shows through.
    if (!SetBkMode(dc, TRANSPARENT)) fail("cannot set the background mode");
    if (SetTextColor(dc, GetSysColor(COLOR_BTNTEXT)) == CLR_INVALID) fail("cannot set the text colour");
    HGDIOBJ old = nullptr;
    for (TControl* child = parent.FirstChild(); child; child = child->NextSibling()) {
        auto* label = As<TLabel>(child);
        if (!label) continue;
        RECT r = {label->Left(), label->Top(), label->Left() + label->Width(), label->Top() + label->Height()};
        RECT visible;
        if (!IntersectRect(&visible, &r, &dirty)) continue;
        HGDIOBJ previous = SelectObject(dc, label->DrawingFont().Handle()->handle);
        if (!previous || previous == HGDI_ERROR) fail("cannot select a font");
        if (!old) old = previous;
        WideString text(label->Caption());
        if (!TextOutW(dc, label->Left(), label->Top(), text.c_str(), text.size())) fail("cannot draw a text");
    }
    if (old) SelectObject(dc, old);
}
