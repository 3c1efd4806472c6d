// The event loop: one switch over X event types, each case decoding its
// event for the core (see upcalls.h). Painting waits until the queue is
// drained, so that nothing is drawn that the next event would undo.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "../atspi/atspi.h"
#include "../core/forms.h"
#include "../upcalls.h"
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

// The window a property of type WINDOW names; None when it has none.
::Window windowProperty(::Window of, Atom property) {
    Connection& c = conn();
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = None;
    int error = trap([&] {
        if (XGetWindowProperty(c.dpy, of, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                               &data) == Success &&
            type == XA_WINDOW && format == 32 && items == 1)
            named = ::Window(reinterpret_cast<unsigned long*>(data)[0]);
    });
    if (data) XFree(data);
    return error ? None : named;
}

// As EWMH has it: the root names a window, and that window, which must
// exist, names itself. A window manager that died leaves the root's
// property naming a window that is gone.
bool windowManagerRunning() {
    Atom check = conn().atoms[_NET_SUPPORTING_WM_CHECK];
    ::Window named = windowProperty(conn().root, check);
    return named != None && windowProperty(named, check) == named;
}

void onExpose(platform::Window& w, const XExposeEvent& e) {
    if (w.isForm)
        w.damage.add({short(e.x), short(e.y), static_cast<unsigned short>(e.width),
                      static_cast<unsigned short>(e.height)},
                     true);
    else
        w.drawn = false;  // its pixels are lost, whatever its look
    w.dirty = true;
}

// Where the pointer is, as far as the buttons' look goes, is told by motion
// alone: a button's motion says the pointer is over it (or, while it holds
// the pointer grabbed, whether it is), the form's that it is over no button,
// the form's leaving that it is gone. Crossing events would cost the server
// two more events for every jump of a button away from the pointer.
void pointerOver(const platform::Window* button) {
    for (platform::Window* w = conn().windows; w; w = w->next)
        if (!w->isForm && w != button) upcall::pointerLeft(*w->control);
    if (button) upcall::pointerEntered(*button->control);
}

void onMotion(platform::Window& w, XEvent& e) {
    if (w.isForm) {
        pointerOver(nullptr);
        return;
    }
    Connection& c = conn();
    // Motion already queued for the same window is folded into the latest,
    // as Windows does: a busy handler never falls behind the pointer.
    while (XEventsQueued(c.dpy, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(c.dpy, &next);
        if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
        XNextEvent(c.dpy, &e);
    }
    const XMotionEvent& m = e.xmotion;
    TWinControl& control = *w.control;
    if (m.x >= 0 && m.y >= 0 && m.x < control.Width() && m.y < control.Height()) pointerOver(&w);
    else upcall::pointerLeft(control);
    upcall::pointerMoved(control, shiftOf(m.state), m.x, m.y);
}

void onLeave(platform::Window& w, const XCrossingEvent& e) {
    // Into one of its buttons is no leaving.
    if (w.isForm && e.detail != NotifyInferior) pointerOver(nullptr);
}

TMouseButton buttonOf(unsigned b) {
    switch (b) {
        case Button1: return TMouseButton::Left;
        case Button2: return TMouseButton::Middle;
        case Button3: return TMouseButton::Right;
        default: return TMouseButton::Other;
    }
}

void onButton(platform::Window& w, const XButtonEvent& e, bool press) {
    if (press) upcall::pointerPressed(*w.control, buttonOf(e.button), e.x, e.y);
    else upcall::pointerReleased(*w.control, buttonOf(e.button), e.x, e.y);
}

TKey keyOf(KeySym sym) {
    switch (sym) {
        case XK_Tab:
        case XK_ISO_Left_Tab: return TKey::Tab;
        case XK_space: return TKey::Space;
        case XK_Return: return TKey::Enter;
        case XK_KP_Enter: return TKey::KeypadEnter;
        default: return TKey::Other;
    }
}

void onKey(platform::Window& w, XKeyEvent& e, bool press) {
    if (!w.isForm) return;
    KeySym sym = XLookupKeysym(&e, 0);
    TShiftState shift = shiftOf(e.state);
    // Some keyboard maps give Shift+Tab a key of its own.
    if (XLookupKeysym(&e, 1) == XK_ISO_Left_Tab && (e.state & ShiftMask)) sym = XK_ISO_Left_Tab;
    if (sym == XK_ISO_Left_Tab) shift << ssShift;
    if (press) upcall::keyPressed(formOf(w), keyOf(sym), shift);
    else upcall::keyReleased(formOf(w), keyOf(sym), shift);
}

void onFocus(platform::Window& w, const XFocusChangeEvent& e, bool in) {
    // Grabs (a window manager's Alt+Tab) and the focus moving within the
    // window are no change of the active window.
    if (!w.isForm || e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyPointer ||
        e.detail == NotifyInferior)
        return;
    upcall::activated(formOf(w), in);
}

void onConfigure(platform::Window& w, const XConfigureEvent& e) {
    if (!w.isForm) return;
    TControl& c = *w.control;
    // The size only from the server itself: any client may send a
    // ConfigureNotify. A window manager sends one with the place on the
    // screen; the server's own give it in the parent, which is the screen
    // until a window manager puts a frame around the window.
    bool onScreen = e.send_event || !w.reparented;
    int width = e.send_event ? c.Width() : e.width;
    int height = e.send_event ? c.Height() : e.height;
    upcall::boundsChanged(c, onScreen ? e.x : c.Left(), onScreen ? e.y : c.Top(), width, height);
}

// Whether the server shows the window now: another client may have
// unmapped it since it was mapped.
bool viewable(::Window xid) {
    XWindowAttributes a;
    a.map_state = IsUnmapped;
    int error = trap([&] { XGetWindowAttributes(conn().dpy, xid, &a); });
    return !error && a.map_state == IsViewable;
}

// Without a window manager no one else gives the new window the keyboard.
// It can still be unmapped between the question and the request: the
// refusal that brings is expected, and passed over.
void takeFocus(platform::Window& w) {
    if (windowManagerRunning() || !viewable(w.xid)) return;
    trap([&] { XSetInputFocus(conn().dpy, w.xid, RevertToParent, CurrentTime); });
}

void onMap(platform::Window& w, bool mapped) {
    if (!w.isForm || w.mapped == mapped) return;
    w.mapped = mapped;
    w.wantsFocus = mapped;
}

// What need not stand before the first paint: the round trips of taking
// the focus and of the keyboard's repeat, the icon.
void afterPaint() {
    Connection& c = conn();
    if (!c.keyRepeatSet) {
        c.keyRepeatSet = true;
        // One press and one release for a held key, so that holding the
        // space bar clicks once.
        XkbSetDetectableAutoRepeat(c.dpy, True, nullptr);
    }
    for (platform::Window* w = c.windows; w; w = w->next) {
        if (!w->isForm) continue;
        if (!w->iconSet) {
            w->iconSet = true;
            setIcon(w->xid);
        }
        if (w->wantsFocus) {
            w->wantsFocus = false;
            takeFocus(*w);
        }
    }
}

void onClientMessage(platform::Window& w, const XClientMessageEvent& e) {
    Connection& c = conn();
    if (w.isForm && e.message_type == c.atoms[WM_PROTOCOLS] && e.format == 32 &&
        Atom(e.data.l[0]) == c.atoms[WM_DELETE_WINDOW])
        upcall::closeRequested(formOf(w));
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
        case LeaveNotify: onLeave(*w, e.xcrossing); break;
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
        case MapNotify: onMap(*w, true); break;
        case UnmapNotify: onMap(*w, false); break;
        case ClientMessage: onClientMessage(*w, e.xclient); break;
        default: break;
    }
}

// A signal arrived: close the main form, as a window manager's close does.
void onSignal(TApplication& app) {
    if (!takeSignals()) return;
    if (TForm* f = app.MainForm()) upcall::closeRequested(*f);
}

// Handles the events already read, without asking the server for more.
void dispatchQueued(TApplication& app) {
    Connection& c = conn();
    while (!app.Terminated() && XEventsQueued(c.dpy, QueuedAlready) > 0) {
        XEvent e;
        XNextEvent(c.dpy, &e);
        dispatch(e);
    }
}

}  // namespace

void platform::run(TApplication& app) {
    Connection& c = conn();
    c.looping = true;
    pollfd fds[2 + atspi::kMaxFds] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {c.wakeRead, POLLIN, 0}};
    while (!app.Terminated()) {
        dispatchQueued(app);
        // What the handlers asked for goes out; what came meanwhile comes in.
        if (app.Terminated() || XEventsQueued(c.dpy, QueuedAfterFlush) > 0) continue;
        int due = paintDirty();
        afterPaint();
        // Screen readers: once the window is painted and all is quiet.
        if (c.formPainted && !c.bridgeStarted) {
            c.bridgeStarted = true;
            atspi::start(c.dpy);
        }
        XFlush(c.dpy);
        // Painting may have read events while it waited for a reply.
        if (XEventsQueued(c.dpy, QueuedAlready) > 0) continue;
        int bridgeFds = atspi::prepare(fds + 2, due);
        // Nothing to do: sleep until the server, a signal or the bridge
        // speaks, or a paint is due.
        if (poll(fds, nfds_t(2 + bridgeFds), due) < 0 && errno != EINTR) fatal("cannot wait for events");
        atspi::handle(fds + 2, bridgeFds);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) XEventsQueued(c.dpy, QueuedAfterReading);
        if (fds[1].revents & POLLIN) onSignal(app);
    }
    // What is queued already is still handled; nothing new is waited for.
    for (int n = XEventsQueued(c.dpy, QueuedAfterReading); n > 0; --n) {
        XEvent e;
        XNextEvent(c.dpy, &e);
        dispatch(e);
    }
    atspi::stop();
    XFlush(c.dpy);
    c.looping = false;
}

// Handlers run only from this loop, which looks at the flag after each.
void platform::wake() {}
