#pragma once
// The AT-SPI2 bridge: what screen readers on Linux see of the program.
//
// The X11 backend drives it from its event loop: start() once the first
// paint is out, prepare() and handle() around each poll, takeKey() for every
// key before the form sees it, stop() when the loop ends. While no
// accessibility bus has been found each of these returns at once, and
// libdbus is never loaded.

#include <X11/Xlib.h>
#include <poll.h>

namespace atspi {

// Looks for the accessibility bus (AT_SPI_BUS on the root window, else
// org.a11y.Bus on the session bus, if there is one) unless NO_AT_BRIDGE=1,
// and registers the application with the registry there.
void start(Display* dpy);

// The descriptors to watch, at most kMaxFds, written to `fds`; their count
// is returned. `timeoutMs` is lowered to the bridge's next deadline.
constexpr int kMaxFds = 4;
int prepare(pollfd* fds, int& timeoutMs);
// After poll: serves what came in (fds as prepare wrote them, revents set).
void handle(const pollfd* fds, int count);

// A key for the form. While a screen reader is listening the bridge takes
// it (true), asks the registry whether the screen reader consumes it, and
// later hands it to `deliver` unless it was consumed. False: deliver it now.
using KeyDelivery = void (*)(XKeyEvent&);
bool takeKey(const XKeyEvent& key, KeyDelivery deliver);

// Sends what is still queued and lets go of the bus.
void stop();

}  // namespace atspi
