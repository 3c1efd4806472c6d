#pragma once
// The AT-SPI2 bridge: what screen readers on Linux see of the program.
//
// A backend drives it from its event loop: start() once the first paint is
// out, prepare() and handle() around each poll, takeKey() for every key
// before the form sees it, holdsInput() before taking the next event, stop()
// when the loop ends. It knows no windowing system: the backend finds the
// accessibility bus where its desktop names it, and turns keys into Key
// records and back. While no bus is found each call returns at once, and
// libdbus is never loaded.

#include <poll.h>

#include <cstdint>

#include "../core/scale.h"

namespace atspi {

// The backend's logical pixels to its screen's: screen readers are told
// places in device pixels. Any time, before start() too.
void setScale(const TScale& scale);

// Registers the application with the accessibility registry, unless
// NO_AT_BRIDGE=1. `address` is the accessibility bus the backend found
// (X11: AT_SPI_BUS on the root window), or null: then the session bus is
// asked for it. With a session bus, registration waits until org.a11y.Status
// there says assistive technology is on.
void start(const char* address);

// The descriptors to watch, at most kMaxFds, written to `fds`; their count
// is returned. `timeoutMs` is lowered to the bridge's next deadline.
constexpr int kMaxFds = 6;
int prepare(pollfd* fds, int& timeoutMs);
// After poll: serves what came in (fds as prepare wrote them, revents set).
void handle(const pollfd* fds, int count);

// A key as the screen reader hears it.
struct Key {
    std::uint32_t keysym;
    char text[32];   // UTF-8: what it types when `typed`, else its keysym's name; may be cut short
    bool typed;
    bool pressed;    // or released
    std::uint32_t code;       // the hardware's
    std::uint32_t modifiers;  // the backend's mask, as the desktop's screen readers know it
    std::uint32_t time;       // ms, the backend's clock
    std::uintptr_t window;    // the backend's own, handed back as it came
};

// A key for the form. While a screen reader is listening the bridge takes
// it (true), asks the registry whether the screen reader consumes it, and
// later hands it to `deliver` unless it was consumed. False: deliver it now.
using KeyDelivery = void (*)(const Key&);
bool takeKey(const Key& key, KeyDelivery deliver);

// True while a key waits for the registry's answer: input after it must
// wait too, so that it keeps its order. Not for longer than a short deadline.
bool holdsInput();

// Sends what can go without waiting and lets go of the bus.
void stop();

}  // namespace atspi
