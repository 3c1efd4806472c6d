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
#include "../posix/signals.h"
#include "../upcalls.h"
#include "screenreader.h"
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
// property naming a window that is gone; any client can make the root name
// itself, which no window manager's check window is.
bool windowManagerRunning() {
    Connection& c = conn();
    Atom check = c.atoms[_NET_SUPPORTING_WM_CHECK];
    ::Window named = windowProperty(c.root, check);
    return named != None && named != c.root && windowProperty(named, check) == named;
}

// Forms' alone: the server repaints a control from its background.
void onExpose(platform::Window& w, const XExposeEvent& e) {
    if (!w.form) return;
    // Made up to a rescale, which repaints all of it once it shows.
    if (e.serial <= w.rescaledAt) {
        if (!w.exposed) {
            w.exposed = true;
            platform::invalidate(&w);
        }
        return;
    }
    w.exposed = true;
    w.damage.add({short(e.x), short(e.y), static_cast<unsigned short>(e.width), static_cast<unsigned short>(e.height)},
                 true);
    w.dirty = true;
}

// Where the pointer is, as far as the controls' look goes, is told by
// motion alone (the core's rule, upcalls.h): a control's motion, the form's
// (a hint, once each time the pointer comes onto it), the form's leaving.
// Crossing events would cost the server two more events for every jump of a
// button away from the pointer.
void onMotion(platform::Window& w, XEvent& e) {
    Connection& c = conn();
    // Motion already queued for the same window is folded into the latest,
    // as Windows does: a busy handler never falls behind the pointer.
    while (QLength(c.dpy) > 0) {
        XEvent next;
        XPeekEvent(c.dpy, &next);
        if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
        XNextEvent(c.dpy, &e);
    }
    const XMotionEvent& m = e.xmotion;
    int x = m.x, y = m.y;
    // Sent before the control's last move was made, it tells of the pointer
    // over its old place. Over the new one it is motion there, as a motion
    // sent now would be; elsewhere it is no motion over the control.
    if (!w.form && m.serial < w.movedAt) {
        x = m.x_root;
        y = m.y_root;
        for (const TControl* k = w.control; k; k = k->Parent()) {
            x -= toDevice(k->Left());
            y -= toDevice(k->Top());
        }
        if (x < 0 || y < 0 || x >= toDevice(w.control->Width()) || y >= toDevice(w.control->Height())) return;
    }
    upcall::pointerMoved(*w.control, shiftOf(m.state), pointToLogical(x), pointToLogical(y));
}

void onLeave(platform::Window& w, const XCrossingEvent& e) {
    // Into one of its controls is no leaving.
    if (e.detail != NotifyInferior) upcall::pointerLeft(*w.control);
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
    int x = pointToLogical(e.x), y = pointToLogical(e.y);
    if (press) upcall::pointerPressed(*w.control, buttonOf(e.button), x, y);
    else upcall::pointerReleased(*w.control, buttonOf(e.button), x, y);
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
    if (!w.form) return;
    KeySym sym = XLookupKeysym(&e, 0);
    TShiftState shift = shiftOf(e.state);
    // Some keyboard maps give Shift+Tab a key of its own.
    if (XLookupKeysym(&e, 1) == XK_ISO_Left_Tab && (e.state & ShiftMask)) sym = XK_ISO_Left_Tab;
    if (sym == XK_ISO_Left_Tab) shift << ssShift;
    if (press) upcall::keyPressed(*w.form, keyOf(sym), shift);
    else upcall::keyReleased(*w.form, keyOf(sym), shift);
}

void onFocus(platform::Window& w, const XFocusChangeEvent& e, bool in) {
    // Grabs (a window manager's Alt+Tab) and the focus moving within the
    // window are no change of the active window.
    if (!w.form || e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyPointer ||
        e.detail == NotifyInferior)
        return;
    upcall::activated(*w.form, in);
}

void onConfigure(platform::Window& w, const XConfigureEvent& e) {
    // One made before a rescale tells a size of the scale before.
    if (!w.form || e.serial < w.rescaledAt) return;
    TControl& c = *w.control;
    // The size only from the server itself: any client may send a
    // ConfigureNotify. A window manager sends one with the place on the
    // screen; the server's own give it in the parent, which is the screen
    // until a window manager puts a frame around the window.
    bool onScreen = e.send_event || !w.reparented;
    int width = e.send_event ? c.Width() : toLogical(e.width);
    int height = e.send_event ? c.Height() : toLogical(e.height);
    upcall::boundsChanged(c, onScreen ? toLogical(e.x) : c.Left(), onScreen ? toLogical(e.y) : c.Top(), width, height);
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
    if (!w.form || w.mapped == mapped) return;
    w.mapped = mapped;
    w.wantsFocus = mapped;
}

// A form shown fully covered gets no exposure: what follows the first paint
// need not wait for it.
void onVisibility(platform::Window& w, const XVisibilityEvent& e) {
    if (w.form) w.covered = e.state == VisibilityFullyObscured;
}

// What need not stand before the first paint: the round trips of taking
// the focus and of the keyboard's repeat, the icon, the screen reader
// bridge. They follow a form's first paint, its controls' included.
void afterPaint() {
    Connection& c = conn();
    for (platform::Window* w = c.windows; w && !c.formShown; w = w->next)
        c.formShown = w->form && (w->painted || w->covered);
    if (!c.formShown) return;
    if (!c.keyRepeatSet) {
        c.keyRepeatSet = true;
        // One press and one release for a held key, so that holding the
        // space bar clicks once.
        XkbSetDetectableAutoRepeat(c.dpy, True, nullptr);
    }
    for (platform::Window* w = c.windows; w; w = w->next) {
        if (!w->form || !(w->painted || w->covered)) continue;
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
    if (w.form && e.message_type == c.atoms[WM_PROTOCOLS] && e.format == 32 &&
        Atom(e.data.l[0]) == c.atoms[WM_DELETE_WINDOW])
        upcall::closeRequested(*w.form);
}

// A key back from the screen reader bridge.
void deliverKey(const atspi::Key& k) {
    XKeyEvent e = keyEvent(conn().dpy, conn().root, k);
    if (platform::Window* w = findWindow(e.window)) onKey(*w, e, k.pressed);
}

void dispatch(XEvent& e) {
    if (settingsEvent(e)) return;
    platform::Window* w = findWindow(e.xany.window);
    if (!w) return;
    switch (e.type) {
        case Expose: onExpose(*w, e.xexpose); break;
        case VisibilityNotify: onVisibility(*w, e.xvisibility); break;
        case MotionNotify: onMotion(*w, e); break;
        case LeaveNotify: onLeave(*w, e.xcrossing); break;
        case ButtonPress: onButton(*w, e.xbutton, true); break;
        case ButtonRelease: onButton(*w, e.xbutton, false); break;
        case KeyPress:
        case KeyRelease:
            // A screen reader may take it first.
            if (!atspi::takeKey(keyRecord(e.xkey), deliverKey)) onKey(*w, e.xkey, e.type == KeyPress);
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
    if (!posix::takeSignals()) return;
    if (TForm* f = app.MainForm()) upcall::closeRequested(*f);
}

// Handles the events already read, without asking the server for more,
// until a key waits for the screen reader.
void dispatchQueued(TApplication& app) {
    Connection& c = conn();
    while (!app.Terminated() && !atspi::holdsInput() && QLength(c.dpy) > 0) {
        XEvent e;
        XNextEvent(c.dpy, &e);
        dispatch(e);
    }
}

}  // namespace

void platform::run(TApplication& app) {
    Connection& c = conn();
    posix::setLooping(true);
    pollfd fds[2 + atspi::kMaxFds] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {posix::signalFd(), POLLIN, 0}};
    // The connection is read once when poll says the server has spoken, and
    // once more by each flush (Xlib's XFlush reads what has come too): one
    // flush a turn, after the handlers and the painting, and only if they
    // asked for anything.
    unsigned long flushed = 0;  // the request number next after the last flush
    while (!app.Terminated()) {
        // While a key waits for the screen reader, the events after it wait
        // behind it, unread: they keep their order.
        bool held = atspi::holdsInput();
        if (!held) {
            dispatchQueued(app);
            if (app.Terminated() || atspi::holdsInput()) continue;
        }
        int due = paintDirty();
        afterPaint();
        // Screen readers: once the window is painted and all is quiet.
        if (c.formShown && !c.bridgeStarted) {
            c.bridgeStarted = true;
            String address = accessibilityBusOnRoot(c.dpy, c.root);
            atspi::start(address.empty() ? nullptr : address.c_str());
        }
        if (NextRequest(c.dpy) != flushed) {
            XFlush(c.dpy);
            flushed = NextRequest(c.dpy);
        }
        // Come while the handlers ran, or read by a round trip of painting.
        if (!held && QLength(c.dpy) > 0) continue;
        int bridgeFds = atspi::prepare(fds + 2, due);
        fds[0].fd = held ? -1 : ConnectionNumber(c.dpy);
        // Nothing to do: sleep until the server, a signal or the bridge
        // speaks, or a paint is due.
        if (poll(fds, nfds_t(2 + bridgeFds), due) < 0 && errno != EINTR) fatal("cannot wait for events");
        atspi::handle(fds + 2, bridgeFds);
        if (!held && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) XEventsQueued(c.dpy, QueuedAfterReading);
        if (fds[1].revents & POLLIN) onSignal(app);
    }
    // What is queued already is still handled; nothing new is waited for,
    // and nothing is sent: the server may not be reading (see
    // Connection::close).
    for (int n = XEventsQueued(c.dpy, QueuedAfterReading); n > 0; --n) {
        XEvent e;
        XNextEvent(c.dpy, &e);
        dispatch(e);
    }
    atspi::stop();
    posix::setLooping(false);
}

// Handlers run only from this loop, which looks at the flag after each.
void platform::wake() {}
