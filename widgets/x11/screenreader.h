#pragma once
// What the X11 loop hands the screen reader bridge, which knows no X: the
// accessibility bus's address as the root window names it, and keys as the
// bridge's records, and back.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>

#include "../atspi/atspi.h"
#include "../core/text.h"
#include "x11.h"

namespace x11 {

// AT_SPI_BUS on the root window, as the bus launcher sets it; empty when it
// is not there. Any client may set it: the bridge judges what it says. A NUL
// inside is kept as "%00", which no address may hold.
inline String accessibilityBusOnRoot(Display* dpy, ::Window root) {
    String address;
    Atom prop = XInternAtom(dpy, "AT_SPI_BUS", True);
    if (prop != None)
        readProperty(root, prop, AnyPropertyType, [&](const unsigned char* data, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i)
                address.append(data[i] ? StrView(reinterpret_cast<const char*>(data + i), 1) : StrView("%00"));
        });
    return address;
}

// The text a keysym types, as UTF-8; false when it types none.
inline bool keysymText(KeySym keysym, char (&out)[sizeof atspi::Key::text]) {
    std::uint32_t u = 0;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) u = std::uint32_t(keysym);
    else if ((keysym & 0xFF000000u) == 0x01000000u) u = keysym & 0x00FFFFFFu;  // Unicode keysyms
    if (u < 0x20 || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0x7F && u < 0xA0)) return false;
    int n = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    for (int i = n - 1; i > 0; --i, u >>= 6) out[i] = char(0x80 | (u & 0x3F));
    out[0] = char(n == 1 ? u : (0xF00u >> n) | u);
    out[n] = '\0';
    return true;
}

inline atspi::Key keyRecord(const XKeyEvent& e) {
    atspi::Key k{};
    XKeyEvent copy = e;
    char buf[16];
    KeySym keysym = NoSymbol;
    XLookupString(&copy, buf, sizeof buf, &keysym, nullptr);
    k.keysym = std::uint32_t(keysym);
    k.typed = keysymText(keysym, k.text);
    const char* name = k.typed ? nullptr : XKeysymToString(keysym);
    for (std::size_t i = 0; name && name[i] && i + 1 < sizeof k.text; ++i) k.text[i] = name[i];
    k.pressed = e.type == KeyPress;
    k.code = e.keycode;
    k.modifiers = e.state;
    k.time = std::uint32_t(e.time);
    k.window = e.window;
    return k;
}

inline XKeyEvent keyEvent(Display* dpy, ::Window root, const atspi::Key& k) {
    XKeyEvent e{};
    e.type = k.pressed ? KeyPress : KeyRelease;
    e.display = dpy;
    e.window = ::Window(k.window);
    e.root = root;
    e.time = k.time;
    e.state = k.modifiers;
    e.keycode = k.code;
    e.same_screen = True;
    return e;
}

}  // namespace x11
