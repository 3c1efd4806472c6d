#pragma once
// An X client that inspects the program's windows from outside and sends it
// real input through the XTEST extension, as a user's devices would.
//
// Windows that vanish while being looked at (the program may end at any
// time) give empty answers rather than X errors.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry.h"

namespace e2e {

using testkit::Image;
using testkit::Point;
using testkit::Rect;
using testkit::Rgb;

// A window property as stored: its type, format (8, 16 or 32) and items.
struct Property {
    std::string type;                 // atom name; empty when the property is absent
    int format = 0;
    std::vector<unsigned long> items;  // format 32 (Xlib hands them as longs)
    std::string bytes;                 // format 8
};

class XClient {
public:
    // Connects to `display` (":N"); ok() tells whether it could, and whether
    // the server offers XTEST.
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    Display* display() const { return dpy_; }
    Window root() const { return root_; }
    Atom atom(const char* name) const;
    std::string atomName(Atom a) const;
    // Waits until the server has handled every request made so far.
    void sync() const;

    // ---- windows

    // The client window that belongs to `pid` (by _NET_WM_PID) or, with no
    // pid given or found, whose WM_CLASS instance is `instance`. Searched
    // below the root, at any depth (a window manager puts a frame between).
    // None when there is none.
    Window findClient(pid_t pid, const std::string& instance) const;
    Window parent(Window w) const;
    // Bottom to top: for windows never restacked, the order of creation.
    std::vector<Window> children(Window w) const;
    // The place in the parent, the size inside the border.
    std::optional<Rect> geometry(Window w) const;
    // The place on the screen of the window's inside, the size as above.
    std::optional<Rect> onScreen(Window w) const;
    int borderWidth(Window w) const;
    bool viewable(Window w) const;
    Window inputFocus() const;
    Point pointer() const;  // on the screen

    // ---- properties

    Property property(Window w, const char* name) const;
    std::string text(Window w, const char* name) const;  // 8-bit data as stored
    std::vector<std::string> atoms(Window w, const char* name) const;
    std::optional<XSizeHints> normalHints(Window w) const;
    // Sets a property of type STRING, as xrdb sets RESOURCE_MANAGER.
    void setText(Window w, const char* name, const std::string& value);
    Window selectionOwner(const char* selection) const;
    std::optional<XWMHints> wmHints(Window w) const;
    // WM_CLASS: instance and class.
    std::vector<std::string> wmClass(Window w) const;

    // ---- pixels

    // The window's content within `area`, in the window's coordinates.
    Image image(Window w, Rect area) const;
    Image image(Window w) const;

    // ---- real input, through XTEST; each call returns once the server has it

    void moveTo(Point screen);
    // One motion to each point in turn, all sent at once.
    void moveAlong(const std::vector<Point>& screen);
    void buttonDown(unsigned button = 1);
    void buttonUp(unsigned button = 1);
    void click(unsigned button = 1);
    void keyDown(KeySym key);
    void keyUp(KeySym key);
    // Presses `key` with `modifiers` held, and lets all go.
    void tap(KeySym key, std::initializer_list<KeySym> modifiers = {});

    // ---- what a window manager or a tool sends

    // The WM_DELETE_WINDOW message of WM_PROTOCOLS, sent to the client.
    void sendDeleteWindow(Window w);
    // A pager's request to the window manager to close w (_NET_CLOSE_WINDOW).
    void requestClose(Window w);
    void resize(Window w, int width, int height);

private:
    // A ClientMessage about a window, of format 32, sent to `to`.
    void sendMessage(Window to, Window about, const char* type, long mask, std::initializer_list<long> data);

    Display* dpy_ = nullptr;
    Window root_ = None;
    std::string error_;
};

}  // namespace e2e
