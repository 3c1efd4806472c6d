// Native windows: a top-level window per form, a child window per windowed
// control of any class.

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <cstdint>

#include "../core/forms.h"
#include "x11.h"

using x11::conn;

namespace {

// A press on the form is seen (it gives up a press held on a button), but
// the grab it starts must not keep motion from the buttons: with
// OwnerGrabButtonMask the pointer's events still go where they would. Its
// motion comes as a hint, once each time the pointer comes back onto it:
// all that is wanted of it is that the pointer is over no button. Its
// visibility tells whether an exposure is to be waited for at all.
constexpr long kFormEvents = ExposureMask | VisibilityChangeMask | StructureNotifyMask | KeyPressMask |
                             KeyReleaseMask | FocusChangeMask |
                             ButtonPressMask | OwnerGrabButtonMask | PointerMotionMask | PointerMotionHintMask |
                             LeaveWindowMask;
// A control's pixels are its background's (paint.cpp): no exposure of it
// needs an answer.
constexpr long kControlEvents = PointerMotionMask | ButtonPressMask | ButtonReleaseMask;

// The part of the Motif hints that says which decorations a window wants.
struct MotifHints {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
};
constexpr unsigned long kMotifDecorations = 1ul << 1;

unsigned dim(int v) { return v > 0 ? unsigned(v) : 1u; }  // X has no empty windows

platform::Window* newWindow(::Window xid, TWinControl& control, TForm* form, platform::Window* parent) {
    x11::Connection& c = conn();
    auto* w = new platform::Window;
    w->xid = xid;
    w->control = &control;
    w->form = form;
    w->parent = parent;
    if (form) w->surface.create(xid);  // a control's comes with its first paint
    w->next = c.windows;
    c.windows = w;
    return w;
}

// WM_NAME is STRING (Latin-1) where the caption allows it; otherwise UTF-8,
// which window managers read from _NET_WM_NAME in any case.
void setTitle(::Window xid, StrView text) {
    x11::Connection& c = conn();
    String latin1;
    bool fits = true;
    for (std::size_t i = 0; i < text.size() && fits; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            latin1.push_back(char(b));
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
            latin1.push_back(char(((b & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        } else {
            fits = false;
        }
    }
    const String& name = fits ? latin1 : String(text);
    XChangeProperty(c.dpy, xid, XA_WM_NAME, fits ? XA_STRING : c.atoms[x11::UTF8_STRING], 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name.c_str()), int(name.size()));
    XChangeProperty(c.dpy, xid, c.atoms[x11::_NET_WM_NAME], c.atoms[x11::UTF8_STRING], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

// A window's place and size on the screen, in device pixels.
TRect deviceBounds(const TControl& c) { return x11::toDevice(c.BoundsRect()); }

void setSizeHints(::Window xid, const TForm& form) {
    bool sizeable = form.BorderStyle() == bsSizeable || form.BorderStyle() == bsSizeToolWin;
    TRect r = deviceBounds(form);
    XSizeHints size = {};
    size.flags = PPosition | PSize;
    size.x = r.Left;
    size.y = r.Top;
    size.width = int(dim(r.Right - r.Left));
    size.height = int(dim(r.Bottom - r.Top));
    if (!sizeable) {
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = size.width;
        size.min_height = size.max_height = size.height;
    }
    XSetWMNormalHints(conn().dpy, xid, &size);
}

void setFormProperties(::Window xid, const TForm& form) {
    x11::Connection& c = conn();
    setTitle(xid, form.Caption());

    setSizeHints(xid, form);

    XWMHints hints = {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(c.dpy, xid, &hints);

    XClassHint cls;
    String resClass(program_invocation_short_name);
    if (!resClass.empty() && resClass.c_str()[0] >= 'a' && resClass.c_str()[0] <= 'z')
        const_cast<char*>(resClass.c_str())[0] = char(resClass.c_str()[0] - 'a' + 'A');
    cls.res_name = program_invocation_short_name;
    cls.res_class = const_cast<char*>(resClass.c_str());
    XSetClassHint(c.dpy, xid, &cls);

    Atom protocols[] = {c.atoms[x11::WM_DELETE_WINDOW]};
    XSetWMProtocols(c.dpy, xid, protocols, 1);

    // _NET_WM_PID goes with WM_CLIENT_MACHINE, so that the pid can be trusted.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty tp;
        tp.value = reinterpret_cast<unsigned char*>(host);
        tp.encoding = XA_STRING;
        tp.format = 8;
        tp.nitems = std::strlen(host);
        XSetWMClientMachine(c.dpy, xid, &tp);
        long pid = long(getpid());
        XChangeProperty(c.dpy, xid, c.atoms[x11::_NET_WM_PID], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
    }

    long type = long(c.atoms[x11::_NET_WM_WINDOW_TYPE_NORMAL]);
    XChangeProperty(c.dpy, xid, c.atoms[x11::_NET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);

    if (form.BorderStyle() == bsNone) {
        MotifHints mwm = {kMotifDecorations, 0, 0, 0, 0};
        XChangeProperty(c.dpy, xid, c.atoms[x11::_MOTIF_WM_HINTS], c.atoms[x11::_MOTIF_WM_HINTS], 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&mwm), 5);
    }
}

}  // namespace

void x11::Surface::create(::Window xid) {
    Connection& c = conn();
    release();
    draw_ = XftDrawCreate(c.dpy, xid, c.visual, c.colormap);
    if (!draw_) platform::fatal("cannot create a drawing surface for a window");
}

void x11::Surface::createPixmap(::Window of, int width, int height) {
    Connection& c = conn();
    release();
    pixmap_ = XCreatePixmap(c.dpy, of, dim(width), dim(height), unsigned(DefaultDepth(c.dpy, c.screen)));
    width_ = width;
    height_ = height;
    draw_ = XftDrawCreate(c.dpy, pixmap_, c.visual, c.colormap);
    if (!draw_) platform::fatal("cannot create a drawing surface for a window");
}

void x11::Surface::release() {
    Display* dpy = conn().dpy;
    if (draw_ && dpy) XftDrawDestroy(draw_);
    if (pixmap_ && dpy) XFreePixmap(dpy, pixmap_);
    draw_ = nullptr;
    pixmap_ = 0;
}

platform::Window* x11::findWindow(::Window xid) {
    for (platform::Window* w = conn().windows; w; w = w->next)
        if (w->xid == xid) return w;
    return nullptr;
}

platform::Window* x11::formWindow(platform::Window* w) {
    while (w && !w->form) w = w->parent;
    return w;
}

// The library draws its controls here, and the core routes their input.
const platform::Controls platform::controls = platform::Controls::Drawn;

platform::Size platform::frameSize(const TForm&) {
    // The window manager's frame stands outside the client window.
    return {0, 0};
}

platform::Window* platform::createForm(TForm& form) {
    x11::Connection& c = conn();
    XSetWindowAttributes a = {};
    a.background_pixel = x11::colour(form.BackgroundColor()).pixel;
    a.bit_gravity = NorthWestGravity;
    a.event_mask = kFormEvents;
    TRect r = deviceBounds(form);
    ::Window xid = XCreateWindow(c.dpy, c.root, r.Left, r.Top, dim(r.Right - r.Left), dim(r.Bottom - r.Top), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWBitGravity | CWEventMask,
                                 &a);
    setFormProperties(xid, form);
    return newWindow(xid, form, &form, nullptr);
}

platform::Window* platform::createControl(TWinControl& control, Window* parent) {
    if (!parent) fatal(String::format("%s has no parent window", control.Name().c_str()));
    x11::Connection& c = conn();
    XSetWindowAttributes a = {};
    a.background_pixel = x11::colour(control.BackgroundColor()).pixel;
    a.event_mask = kControlEvents;
    TRect r = deviceBounds(control);
    ::Window xid = XCreateWindow(c.dpy, parent->xid, r.Left, r.Top, dim(r.Right - r.Left), dim(r.Bottom - r.Top), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    XMapWindow(c.dpy, xid);  // shown with its form
    return newWindow(xid, control, nullptr, parent);
}

void platform::destroyWindow(Window* w) {
    x11::Connection& c = conn();
    for (Window** link = &c.windows; *link; link = &(*link)->next) {
        if (*link == w) {
            *link = w->next;
            break;
        }
    }
    w->surface.release();
    if (c.dpy) XDestroyWindow(c.dpy, w->xid);
    delete w;
}

void platform::setBounds(Window* w, int left, int top, int width, int height) {
    Display* dpy = conn().dpy;
    TRect r = x11::toDevice(TRect{left, top, left + width, top + height});
    int deviceWidth = r.Right - r.Left, deviceHeight = r.Bottom - r.Top;
    w->movedAt = NextRequest(dpy);
    if (!w->form && !w->surface.fits(deviceWidth, deviceHeight)) w->lost = true;
    XMoveResizeWindow(dpy, w->xid, r.Left, r.Top, dim(deviceWidth), dim(deviceHeight));
}

void platform::setText(Window* w, StrView text) {
    // A control's caption is drawn by the core, which repaints it.
    if (w->form) setTitle(w->xid, text);
}

// Painting takes the control's font as it is then.
void platform::setFont(Window*, Font*) {}

void platform::showWindow(Window* w) { XMapWindow(conn().dpy, w->xid); }

void platform::hideWindow(Window* w) { XUnmapWindow(conn().dpy, w->xid); }

// The form's window has the keyboard, and the core routes keys to its
// active control.
void platform::focusControl(Window*) {}

// The core takes no input for a control that is not enabled, and draws it so.
void platform::setEnabled(Window*, bool) {}

void platform::setBackground(Window* w, TColor color) {
    // What the server clears from now on shows the new colour; the rest
    // is painted again. A control painted once has its pixmap instead,
    // painted again on the new colour.
    if (w->form || !w->surface.get()) XSetWindowBackground(conn().dpy, w->xid, x11::colour(color).pixel);
    if (!w->form) w->lost = true;
    invalidate(w);
}

void platform::invalidate(Window* w) {
    if (w->form) {
        // Nothing is shown before the first exposure, which repaints it all.
        if (!w->exposed) return;
        TRect r = deviceBounds(*w->control);
        w->damage.add({0, 0, static_cast<unsigned short>(dim(r.Right - r.Left)),
                       static_cast<unsigned short>(dim(r.Bottom - r.Top))},
                      false);
    } else {
        w->invalidatedAt = x11::nowMs();
    }
    w->dirty = true;
}

void x11::rescaleWindows() {
    Connection& c = conn();
    for (platform::Window* w = c.windows; w; w = w->next) {
        TRect r = deviceBounds(*w->control);
        if (w->form) {
            // The hints first: a window manager holds the window to them.
            setSizeHints(w->xid, *w->form);
            w->rescaledAt = NextRequest(c.dpy);
        }
        w->movedAt = NextRequest(c.dpy);
        XMoveResizeWindow(c.dpy, w->xid, r.Left, r.Top, dim(r.Right - r.Left), dim(r.Bottom - r.Top));
        // Everything is drawn again, at the new size.
        if (w->form) {
            w->damage.reset();
        } else {
            w->lost = true;
            w->dirty = true;
        }
        platform::invalidate(w);
        // Screen readers are told places in device pixels: each has moved.
        if (TAccessibilityBridge* b = accessibility::bridge()) {
            b->BoundsChanged(*w->control);
            for (TControl* k = w->control->FirstChild(); k; k = k->NextSibling())
                if (!As<TWinControl>(k)) b->BoundsChanged(*k);
        }
    }
}
