// Painting: the graphic controls of a form, and the buttons.

#include "../core/forms.h"
#include "../core/stdctrls.h"
#include "drw.h"
#include "x11.h"

using namespace x11;

void x11::paintForm(platform::Window& w) {
    Connection& c = conn();
    int x0 = w.damageX0, y0 = w.damageY0, x1 = w.damageX1, y1 = w.damageY1;
    w.damageX0 = w.damageY0 = w.damageX1 = w.damageY1 = 0;
    if (x1 <= x0 || y1 <= y0) return;

    // Text drawn twice over itself darkens its edges, so the damaged area is
    // cleared and drawn afresh within its bounds.
    XRectangle clip = {short(x0), short(y0), static_cast<unsigned short>(x1 - x0),
                       static_cast<unsigned short>(y1 - y0)};
    XClearArea(c.dpy, w.xid, clip.x, clip.y, clip.width, clip.height, False);
    XftDrawSetClipRectangles(w.draw, 0, 0, &clip, 1);
    for (TControl* child = w.control->FirstChild(); child; child = child->NextSibling()) {
        auto* label = As<TLabel>(child);
        if (!label) continue;
        if (label->Left() >= x1 || label->Left() + label->Width() <= x0 || label->Top() >= y1 ||
            label->Top() + label->Height() <= y0)
            continue;
        XftFont* f = drw::font(label->DrawingFont());
        drw::text(w.draw, f, drw::Text, label->Left(), label->Top() + f->ascent, label->Caption());
    }
    XftDrawSetClip(w.draw, nullptr);
    // Out at once: the loop flushes only once the queue is empty, and the
    // buttons' first paint opens their font.
    XFlush(c.dpy);
}

void x11::paintButton(platform::Window& w) {
    TWinControl& b = *w.control;
    int width = b.Width(), height = b.Height();
    bool pressed = (w.mouseDown && w.hover) || w.keyDown;
    bool focused = b.Focused();

    drw::fill(w.draw, pressed ? drw::PressedFill : w.hover ? drw::HoverFill : drw::ButtonFill, 0, 0, width,
              height);
    drw::Colour border = pressed ? drw::PressedBorder
                         : w.hover ? drw::HoverBorder
                         : focused ? drw::Focus
                                   : drw::ButtonBorder;
    drw::outline(w.draw, border, 0, 0, width, height, focused ? 2 : 1);
    if (focused) drw::dotted(w.xid, drw::Text, 3, 3, width - 6, height - 6);

    XftFont* f = drw::font(b.DrawingFont());
    int tw = drw::textWidth(f, b.Caption());
    int baseline = (height - (f->ascent + f->descent)) / 2 + f->ascent;
    drw::text(w.draw, f, drw::Text, (width - tw) / 2, baseline, b.Caption());
}
