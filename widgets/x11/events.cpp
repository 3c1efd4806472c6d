// The event loop: one switch over X event types, each case decoding its
// event for the component it concerns.

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "../atspi/atspi.h"
#include "../core/forms.h"
#include "../core/stdctrls.h"
#include "x11.h"

using namespace x11;

namespace {

TShiftState shiftOf(unsigned state) {
    TShiftState s;
    if (state & ShiftMask) s << ssShift;
    if (state & ControlMask) s << ssCtrl;
    if (state & Mod1Mask) s << ssAlt;
    if (state & Button1Mask) s << ssLeft;
    if (state & Button2Mask) s << ssMiddle;
    if (state & Button3Mask) s << ssRight;
    return s;
}

TForm& formOf(platform::Window& w) { return static_cast<TForm&>(*w.control); }

bool windowManagerRunning() {
    Connection& c = conn();
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(c.dpy, c.root, c.atoms[_NET_SUPPORTING_WM_CHECK], 0, 1, False, XA_WINDOW,
                                    &type, &format, &items, &after, &data);
    bool found = status == Success && items == 1;
    if (data) XFree(data);
    return found;
}

bool firstPaintDone = false;

void onExpose(platform::Window& w, const XExposeEvent& e) {
    if (w.isForm) {
        int x1 = e.x + e.width, y1 = e.y + e.height;
        if (w.damageX1 <= w.damageX0) {
            w.damageX0 = e.x;
            w.damageY0 = e.y;
            w.damageX1 = x1;
            w.damageY1 = y1;
        } else {
            if (e.x < w.damageX0) w.damageX0 = e.x;
            if (e.y < w.damageY0) w.damageY0 = e.y;
            if (x1 > w.damageX1) w.damageX1 = x1;
            if (y1 > w.damageY1) w.damageY1 = y1;
        }
        if (e.count == 0) {
            paintForm(w);
            firstPaintDone = true;
        }
    } else if (e.count == 0) {
        paintButton(w);
    }
}

void onMotion(platform::Window& w, XEvent& e) {
    Connection& c = conn();
    // Motion already queued for the same window is folded into the latest,
    // as Windows does: a busy handler never falls behind the pointer.
    while (XEventsQueued(c.dpy, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(c.dpy, &next);
        if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
        XNextEvent(c.dpy, &e);
    }
    w.control->MouseMove(shiftOf(e.xmotion.state), e.xmotion.x, e.xmotion.y);
}

void onCrossing(platform::Window& w, bool inside) {
    if (w.isForm || w.hover == inside) return;
    w.hover = inside;
    platform::invalidate(&w);
}

void onButton(platform::Window& w, const XButtonEvent& e, bool press) {
    if (w.isForm || e.button != Button1) return;
    if (press) {
        w.mouseDown = true;
        w.control->SetFocus();
        platform::invalidate(&w);
        return;
    }
    if (!w.mouseDown) return;
    w.mouseDown = false;
    platform::invalidate(&w);
    // A click is a press and a release over the same button.
    if (e.x >= 0 && e.y >= 0 && e.x < w.control->Width() && e.y < w.control->Height()) w.control->Click();
}

void onKey(platform::Window& w, XKeyEvent& e, bool press) {
    if (!w.isForm) return;
    TForm& form = formOf(w);
    TWinControl* active = form.ActiveControl();
    platform::Window* focused = active ? active->Handle() : nullptr;
    KeySym key = XLookupKeysym(&e, 0);
    if (key == XK_Tab || key == XK_ISO_Left_Tab) {
        if (!press) return;
        bool back = (e.state & ShiftMask) || key == XK_ISO_Left_Tab;
        TWinControl* next = form.FindNextControl(active, !back);
        if (focused && focused->keyDown) focused->keyDown = false;
        if (next) form.SetActiveControl(next);
    } else if (key == XK_space && focused) {
        // Space clicks when it is let go, as on other desktops.
        if (press) {
            focused->keyDown = true;
            platform::invalidate(focused);
        } else if (focused->keyDown) {
            focused->keyDown = false;
            platform::invalidate(focused);
            active->Click();
        }
    } else if ((key == XK_Return || key == XK_KP_Enter) && press && active) {
        active->Click();
    }
}

void onConfigure(platform::Window& w, const XConfigureEvent& e) {
    if (!w.isForm) return;
    TControl& c = *w.control;
    // Real events from inside a window manager's frame give the place in the
    // frame; the synthetic ones it sends give it on the screen.
    bool onScreen = e.send_event || !w.reparented;
    c.BoundsChanged(onScreen ? e.x : c.Left(), onScreen ? e.y : c.Top(), e.width, e.height);
}

void onMap(platform::Window& w) {
    if (!w.isForm || w.mapped) return;
    w.mapped = true;
    // Without a window manager no one else gives the new window the keyboard.
    if (!windowManagerRunning()) XSetInputFocus(conn().dpy, w.xid, RevertToParent, CurrentTime);
}

// The window manager (or, without one, onMap) gave the form the keyboard,
// or took it away; focus moving within the form changes nothing.
void onFocus(platform::Window& w, const XFocusChangeEvent& e, bool in) {
    if (!w.isForm || e.mode == NotifyGrab || e.mode == NotifyUngrab) return;
    if (e.detail == NotifyInferior || e.detail == NotifyPointer) return;
    formOf(w).Activated(in);
}

void onClientMessage(platform::Window& w, const XClientMessageEvent& e) {
    Connection& c = conn();
    if (w.isForm && e.message_type == c.atoms[WM_PROTOCOLS] && e.format == 32 &&
        Atom(e.data.l[0]) == c.atoms[WM_DELETE_WINDOW])
        formOf(w).Close();
}

void deliverKey(XKeyEvent& e) {
    if (platform::Window* w = findWindow(e.window)) onKey(*w, e, e.type == KeyPress);
}

void dispatch(XEvent& e) {
    platform::Window* w = findWindow(e.xany.window);
    if (!w) return;
    switch (e.type) {
        case Expose: onExpose(*w, e.xexpose); break;
        case MotionNotify: onMotion(*w, e); break;
        case EnterNotify: onCrossing(*w, true); break;
        case LeaveNotify: onCrossing(*w, false); break;
        case ButtonPress: onButton(*w, e.xbutton, true); break;
        case ButtonRelease: onButton(*w, e.xbutton, false); break;
        case KeyPress:
        case KeyRelease:
            // A screen reader may take it first.
            if (!atspi::takeKey(e.xkey, deliverKey)) deliverKey(e.xkey);
            break;
        case FocusIn: onFocus(*w, e.xfocus, true); break;
        case FocusOut: onFocus(*w, e.xfocus, false); break;
        case ConfigureNotify: onConfigure(*w, e.xconfigure); break;
        case ReparentNotify: w->reparented = e.xreparent.parent != conn().root; break;
        case MapNotify: onMap(*w); break;
        case UnmapNotify: w->mapped = false; break;
        case ClientMessage: onClientMessage(*w, e.xclient); break;
        default: break;
    }
}

// A signal arrived: close the main form, as a window manager's close does.
void onWake(TApplication& app) {
    char buf[64];
    while (read(conn().wakeFd, buf, sizeof buf) > 0) {
    }
    if (TForm* f = app.MainForm()) f->Close();
}

}  // namespace

void platform::run(TApplication& app) {
    Connection& c = conn();
    pollfd fds[2 + atspi::kMaxFds] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {c.wakeFd, POLLIN, 0}};
    bool bridgeStarted = false;
    while (!app.Terminated()) {
        if (XPending(c.dpy) > 0) {  // flushes what the handlers asked for
            XEvent e;
            XNextEvent(c.dpy, &e);
            dispatch(e);
            continue;
        }
        // Screen readers: once the window is painted and all is quiet.
        if (firstPaintDone && !bridgeStarted) {
            bridgeStarted = true;
            atspi::start(c.dpy);
        }
        int timeout = -1;
        int bridgeFds = atspi::prepare(fds + 2, timeout);
        // Nothing to do: sleep until the server, a signal or the bridge speaks.
        if (poll(fds, nfds_t(2 + bridgeFds), timeout) < 0 && errno != EINTR) fatal("cannot wait for events");
        atspi::handle(fds + 2, bridgeFds);
        if (fds[1].revents & POLLIN) onWake(app);
    }
    // What is queued already is still handled; nothing new is waited for.
    for (int n = XEventsQueued(c.dpy, QueuedAfterReading); n > 0; --n) {
        XEvent e;
        XNextEvent(c.dpy, &e);
        dispatch(e);
    }
    atspi::stop();
    XFlush(c.dpy);
}
