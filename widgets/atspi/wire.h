#pragma once
// Text that comes from the desktop or goes onto the bus, checked: bus
// addresses and UTF-8. Nothing here needs libdbus.
//
// Addresses come from the root window's AT_SPI_BUS, the session bus's
// variable and org.a11y.Bus's answer, any of which another program may set.
// Only a socket on this machine is connected to: a unix socket, or TCP on
// the loopback. Every other transport makes libdbus run a program, start a
// bus or look a name up, and is refused.

#include "../core/text.h"

namespace atspi {

struct BusAddress {
    enum Kind { UnixPath, UnixAbstract, Tcp };
    Kind kind = UnixPath;
    String path;   // unix: the socket's name, unescaped (abstract: without its leading NUL)
    String host;   // tcp: a numeric loopback address
    bool ipv6 = false;
    int port = 0;
    String canonical;  // what libdbus is given: the keys above and the guid, escaped afresh
};

// Parses the first of the `;`-separated addresses in `text`, each of which
// must be one the bridge would use. False, with `error` saying what is
// refused in a line of printable characters, for anything else.
bool parseAddress(StrView text, BusAddress& out, String& error);

// `s` with invalid UTF-8 (and noncharacters) replaced by U+FFFD: what may be
// put on the bus.
String validUtf8(StrView s);
bool isValidUtf8(StrView s);

}  // namespace atspi
