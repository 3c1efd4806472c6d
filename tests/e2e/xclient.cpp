/*
 * Looks at and acts on an X display from outside the program that owns the windows. Queries on a
 * window that may vanish go through one guard that turns X errors into empty results, and the
 * readers of names, classes and atoms build on the single property reader. Input is faked through
 * XTEST, while requests to close a window go out as client messages. Those actions end in an
 * XSync, so the server has processed them when the call returns, though the program under test may
 * not have reacted yet.
 */
#include "xclient.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <functional>

namespace e2e {

namespace {

// A window may go at any moment: its errors are expected, not fatal.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Queries that may meet a vanished window: their errors are absorbed, and a
// failed call reports false.
template <class F>
bool guarded(Display* dpy, F&& call) {
    // Syncs on both sides keep errors of earlier requests out of the call and bring in its own
    // before the result is used.
    XSync(dpy, False);
    bool ok = call();
    XSync(dpy, False);
    return ok;
}

// Counts the zero bits below a channel's mask: 0xFF0000 gives 16, 0xFF gives 0. An empty mask
// gives 0 rather than looping for ever.
int shiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

XClient::XClient(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) {
        error_ = "cannot connect to " + display;
        return;
    }
    // Xlib's default handler ends the process on an error. The handler is process-wide, so it
    // serves other connections too.
    XSetErrorHandler(ignoreErrors);
    root_ = DefaultRootWindow(dpy_);
    int event, error, major, minor;
    // Without XTEST the connection stays open, but error_ is set, since no input could be faked.
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) error_ = display + " has no XTEST extension";
}

XClient::~XClient() {
    if (dpy_) XCloseDisplay(dpy_);
}

Atom XClient::atom(const char* name) const { return XInternAtom(dpy_, name, False); }

std::string XClient::atomName(Atom a) const {
    if (a == None) return "";
    char* n = XGetAtomName(dpy_, a);
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
}

void XClient::sync() const { XSync(dpy_, False); }

// ---- windows

Window XClient::findClient(pid_t pid, const std::string& instance) const {
    // Walks the tree depth first from the root. A matching _NET_WM_PID ends the search at once;
    // the first window of the right class is only kept as a fallback, for when no window bears the
    // pid. A pid of 0 or less searches by class alone.
    Window byClass = None, byPid = None;
    std::function<void(Window)> visit = [&](Window w) {
        if (byPid) return;
        if (pid > 0) {
            Property p = property(w, "_NET_WM_PID");
            if (p.format == 32 && p.items.size() == 1 && pid_t(p.items[0]) == pid) {
                byPid = w;
                return;
            }
        }
        if (!byClass) {
            auto cls = wmClass(w);
            if (!cls.empty() && cls[0] == instance) byClass = w;
        }
        for (Window c : children(w)) visit(c);
    };
    visit(root_);
    return byPid ? byPid : byClass;
}

Window XClient::parent(Window w) const {
    Window rootReturn = None, parentReturn = None, *kids = nullptr;
    unsigned n = 0;
    if (!guarded(dpy_, [&] { return XQueryTree(dpy_, w, &rootReturn, &parentReturn, &kids, &n) != 0; }))
        return None;
    if (kids) XFree(kids);
    return parentReturn;
}

std::vector<Window> XClient::children(Window w) const {
    Window rootReturn = None, parentReturn = None, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> result;
    if (!guarded(dpy_, [&] { return XQueryTree(dpy_, w, &rootReturn, &parentReturn, &kids, &n) != 0; }))
        return result;
    // A window without children yields null and 0, which makes an empty list.
    result.assign(kids, kids + n);
    if (kids) XFree(kids);
    return result;
}

std::optional<Rect> XClient::geometry(Window w) const {
    Window r;
    int x, y;
    unsigned width, height, border, depth;
    if (!guarded(dpy_, [&] { return XGetGeometry(dpy_, w, &r, &x, &y, &width, &height, &border, &depth) != 0; }))
        return std::nullopt;
    return Rect{x, y, int(width), int(height)};
}

std::optional<Rect> XClient::onScreen(Window w) const {
    auto g = geometry(w);
    int x = 0, y = 0;
    Window child;
    // Translating the window's own origin to the root gives its place on screen whatever frames it
    // sits in; geometry() is relative to the parent.
    if (!g || !guarded(dpy_, [&] { return XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child) != 0; }))
        return std::nullopt;
    return Rect{x, y, g->width, g->height};
}

int XClient::borderWidth(Window w) const {
    XWindowAttributes a;
    // -1 stands for a window that is gone, as 0 is a real width.
    if (!guarded(dpy_, [&] { return XGetWindowAttributes(dpy_, w, &a) != 0; })) return -1;
    return a.border_width;
}

bool XClient::viewable(Window w) const {
    XWindowAttributes a;
    return guarded(dpy_, [&] { return XGetWindowAttributes(dpy_, w, &a) != 0; }) && a.map_state == IsViewable;
}

Window XClient::inputFocus() const {
    Window w = None;
    int revert;
    XGetInputFocus(dpy_, &w, &revert);
    return w;
}

Point XClient::pointer() const {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(dpy_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

// ---- properties

Property XClient::property(Window w, const char* name) const {
    // Stays empty, with format 0, when the window or the property is missing.
    Property p;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = guarded(dpy_, [&] {
        // The length counts 32-bit units, so up to 4 MiB are read in one go, enough for large
        // icons.
        return XGetWindowProperty(dpy_, w, atom(name), 0, 1 << 20, False, AnyPropertyType, &type, &format, &n,
                                  &after, &data) == Success;
    });
    if (ok && type != None) {
        p.type = atomName(type);
        p.format = format;
        if (format == 32) {
            // Xlib hands over format 32 as an array of long, 8 bytes each on 64-bit systems, not
            // as 32-bit words.
            auto* items = reinterpret_cast<unsigned long*>(data);
            p.items.assign(items, items + n);
        } else if (format == 8) {
            p.bytes.assign(reinterpret_cast<char*>(data), n);
        } else if (format == 16) {
            auto* items = reinterpret_cast<unsigned short*>(data);
            p.items.assign(items, items + n);
        }
    }
    if (data) XFree(data);
    return p;
}

std::string XClient::text(Window w, const char* name) const { return property(w, name).bytes; }

void XClient::setText(Window w, const char* name, const std::string& value) {
    XChangeProperty(dpy_, w, atom(name), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
    XSync(dpy_, False);
}

Window XClient::selectionOwner(const char* selection) const { return XGetSelectionOwner(dpy_, atom(selection)); }

std::vector<std::string> XClient::atoms(Window w, const char* name) const {
    std::vector<std::string> names;
    Property p = property(w, name);
    if (p.type == "ATOM")
        for (unsigned long a : p.items) names.push_back(atomName(Atom(a)));
    return names;
}

std::optional<XSizeHints> XClient::normalHints(Window w) const {
    XSizeHints h = {};
    long supplied = 0;
    if (!guarded(dpy_, [&] { return XGetWMNormalHints(dpy_, w, &h, &supplied) != 0; })) return std::nullopt;
    return h;
}

std::optional<XWMHints> XClient::wmHints(Window w) const {
    XWMHints* h = nullptr;
    // The result is judged by the pointer, which is null both for a vanished window and for one
    // without hints.
    guarded(dpy_, [&] { return (h = XGetWMHints(dpy_, w)) != nullptr; });
    if (!h) return std::nullopt;
    XWMHints copy = *h;
    XFree(h);
    return copy;
}

std::vector<std::string> XClient::wmClass(Window w) const {
    std::vector<std::string> parts;
    std::string raw = text(w, "WM_CLASS");
    size_t start = 0;
    // WM_CLASS holds NUL-terminated strings: "opros\0Opros\0" splits into two parts, and the final
    // NUL adds no empty third. A last part without its NUL is still taken.
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        parts.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// ---- pixels

Image XClient::image(Window w, Rect area) const {
    Image img;
    XImage* x = nullptr;
    // Fails, and leaves the image empty, when the window is gone or not viewable, or when the area
    // reaches beyond it.
    guarded(dpy_, [&] {
        x = XGetImage(dpy_, w, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
        return x != nullptr;
    });
    if (!x) return img;
    // Channels are shifted down but not scaled, so they span 0 to 255 where the visual's masks are
    // 8 bits wide: 0x0078D7 becomes 0, 0x78, 0xD7.
    int rs = shiftOf(x->red_mask), gs = shiftOf(x->green_mask), bs = shiftOf(x->blue_mask);
    img.width = area.width;
    img.height = area.height;
    img.pixels.reserve(std::size_t(area.width) * std::size_t(area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int xx = 0; xx < area.width; ++xx) {
            unsigned long p = XGetPixel(x, xx, y);
            img.pixels.push_back({std::uint8_t((p & x->red_mask) >> rs), std::uint8_t((p & x->green_mask) >> gs),
                                  std::uint8_t((p & x->blue_mask) >> bs)});
        }
    }
    XDestroyImage(x);
    return img;
}

Image XClient::image(Window w) const {
    auto g = geometry(w);
    return g ? image(w, Rect{0, 0, g->width, g->height}) : Image{};
}

// ---- input

void XClient::moveTo(Point p) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), p.x, p.y, CurrentTime);
    XSync(dpy_, False);
}

void XClient::moveAlong(const std::vector<Point>& screen) {
    // The whole path is queued before the one sync, so the points follow each other without a
    // round trip between them.
    for (Point p : screen) XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), p.x, p.y, CurrentTime);
    XSync(dpy_, False);
}

void XClient::buttonDown(unsigned button) {
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    XSync(dpy_, False);
}

void XClient::buttonUp(unsigned button) {
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    XSync(dpy_, False);
}

void XClient::click(unsigned button) {
    buttonDown(button);
    buttonUp(button);
}

void XClient::keyDown(KeySym key) {
    // XTEST presses a key, not a symbol: the keysym is mapped to its keycode, and a shifted symbol
    // needs its modifier held as well.
    XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, key), True, CurrentTime);
    XSync(dpy_, False);
}

void XClient::keyUp(KeySym key) {
    XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, key), False, CurrentTime);
    XSync(dpy_, False);
}

void XClient::tap(KeySym key, std::initializer_list<KeySym> modifiers) {
    for (KeySym m : modifiers) keyDown(m);
    keyDown(key);
    keyUp(key);
    // Modifiers are released in reverse order, as a hand would: Ctrl, Shift down, then Shift, Ctrl
    // up.
    for (auto m = modifiers.end(); m != modifiers.begin();) keyUp(*--m);
}

// ---- as a window manager or a tool

void XClient::sendDeleteWindow(Window w) {
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    sendMessage(w, w, "WM_PROTOCOLS", NoEventMask, {long(atom("WM_DELETE_WINDOW")), CurrentTime});
}

void XClient::requestClose(Window w) {
    // From a pager: a direct request of the user.
    sendMessage(root_, w, "_NET_CLOSE_WINDOW", SubstructureRedirectMask | SubstructureNotifyMask,
                {CurrentTime, 2});
}

void XClient::sendMessage(Window to, Window about, const char* type, long mask, std::initializer_list<long> data) {
    // The message is addressed to one window and may speak of another: a close request goes to the
    // root but names the client. Its body has room for five longs, so data must hold no more; the
    // unused ones stay 0.
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = about;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    int i = 0;
    for (long d : data) e.xclient.data.l[i++] = d;
    XSendEvent(dpy_, to, False, mask, &e);
    XSync(dpy_, False);
}

void XClient::resize(Window w, int width, int height) {
    // A window manager that redirects the window's configuration may alter or refuse this, so the
    // new size is not certain on return.
    XResizeWindow(dpy_, w, unsigned(width), unsigned(height));
    XSync(dpy_, False);
}

}  // namespace e2e
