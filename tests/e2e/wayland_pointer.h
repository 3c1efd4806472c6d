#pragma once
// The pointer of a wlroots compositor, driven as a device would drive it,
// through the virtual pointer protocol (zwlr_virtual_pointer_v1). Xwayland
// sends X clients pointer events, XTEST's too, only while the compositor's
// pointer is over one of its windows; a headless compositor has no pointer
// until a client makes one, and keeps it while that client is connected.

#include <string>

struct wl_display;
struct wl_proxy;

namespace e2e {

class WaylandPointer {
public:
    // Connects to the compositor's socket (a path) and makes the pointer;
    // ok() tells whether it could.
    explicit WaylandPointer(const std::string& socket);
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Puts it at a point of an output of width x height, from the top left;
    // returns once the compositor has it.
    bool moveTo(int x, int y, int width, int height);

private:
    wl_display* display_ = nullptr;
    wl_proxy* manager_ = nullptr;
    wl_proxy* pointer_ = nullptr;
    std::string error_;
};

}  // namespace e2e
